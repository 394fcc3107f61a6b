// The TAVEL model classes: I/O modules (channel points chosen per channel,
// tavel_points.h), power modules and M-Bus modules, each a TNodRessTAVEL
// (tavel_module.h) with its data sub-frames.
//
// I/O modules keep up to seven channels; each has a kind, up to four
// candidate point classes and the chosen one, and its point child. IOKind
// (37) reads and writes the chosen classes as "[8 hex digits]|" per
// channel. Data requests and replies have the model's fixed lengths; each
// channel's point reads and writes its record at the channel's offset, and
// a reply of any other length is refused.
//
// Power modules (508, 508S, 510 and 522, 523) publish their readings as
// output pins (tavel_power_records.h).
//
// M-Bus modules (524, 525, 528, 529) count their meters; the serial port
// that carries the M-Bus line is not built, so their requests are empty
// and their replies refused, as for a module whose port was deleted.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fieldbus/tavel/tavel_module.h"
#include "fieldbus/tavel/tavel_power_records.h"
#include "tree/core/prop_table.h"

enum : uint8_t {
  kTavelKindDI = 1,
  kTavelKindDO = 2,
  kTavelKindAI = 3,
  kTavelKindAO = 4,  // analog output or pilot wire
  kTavelKindFP = 5,
};

inline constexpr int32_t kTavelIOPropIOKind = 37;
inline constexpr size_t kTavelChannelMax = 7;

// Point class ids.
enum : int32_t {
  kClassIdTavelDI = 225,
  kClassIdTavelDO = 226,
  kClassIdTavelAI = 227,
  kClassIdTavelAO = 228,
  kClassIdTavelDOCP = 229,
  kClassIdTavelPIDSVA = 230,
  kClassIdTavelAVA = 231,
  kClassIdTavelSVA = 232,
  kClassIdTavelFP = 233,
  kClassIdTavelFPDirect = 234,
  kClassIdTavelAlarm = 350,
};

struct TTavelChannel {
  uint8_t Kind = 0;
  std::array<int32_t, 4> Candidates{};
  int32_t Chosen = 0;
  TNodRess* Point = nullptr;
  size_t RequestAt = 0;
  size_t ReplyAt = 0;
};

// The layout of an I/O model: lengths and channels.
struct TTavelIOLayout {
  uint8_t RequestLength = 0;
  uint8_t ReplyLength = 0;
  uint8_t Count = 0;
  std::array<TTavelChannel, kTavelChannelMax> Channels{};
};
// The layout of a type code; Count 0 for codes that are no I/O module.
TTavelIOLayout TavelIOLayout(uint8_t type_code);
// "[000000E1]|" per channel, cut at 255.
std::string TavelIOKindText(const int32_t* ids, size_t count);
// The fields of an IOKind text; a field that is not "[" 8 hex digits "]"
// gives 0.
int32_t TavelIOKindField(std::string_view text, size_t index);

class TNodRessTAVELIO : public TNodRessTAVEL {
  BRIXY_NOD_CLASS(TNodRessTAVELIO)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;
  bool HandleFormAction(TRessPage& page, int32_t argument, uint8_t code) override;

  bool DecodeData(std::string_view sub) override;
  void BuildData(std::string& sub, size_t budget) override;
  void AbsentHook() override;

  size_t ChannelCount() const { return layout_.Count; }
  const TTavelChannel& Channel(size_t n) const { return layout_.Channels[n - 1]; }
  TNodRess* ChannelPoint(size_t n) const;
  void ChooseChannel(size_t n, int32_t class_id);
  void ApplyChannel(size_t n);
  std::string IOKindText() const;
  void ApplyIOKind(std::string_view text);
  // The station's preference "LED on when contact is closed" (the process
  // node's option 26): the 501, 505, 512 and 520 then get command 24.
  bool LedOnClosed() const;

 protected:
  TNodRessTAVELIO() = default;

 private:
  std::string PointName(size_t n, int32_t class_id) const;
  void AdoptOlderOutputNames();
  void FreeClosingChannelPoints();
  void OrderChannels();
  bool IsThreePoint(size_t n) const;

  TTavelIOLayout layout_;

  static const TPropTable<TNodRessTAVELIO>& Props();
};

class TNodRessTAVEL508x : public TNodRessTAVEL {
  BRIXY_NOD_CLASS(TNodRessTAVEL508x)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool DecodeData(std::string_view sub) override;
  void BuildData(std::string& sub, size_t budget) override;
  const TTavel508Reading& Reading() const { return reading_; }

 protected:
  TNodRessTAVEL508x() = default;

 private:
  TTavel508Reading reading_;
  static const TPropTable<TNodRessTAVEL508x>& Props();
};

class TNodRessTAVELPwr2 : public TNodRessTAVEL {
  BRIXY_NOD_CLASS(TNodRessTAVELPwr2)

 public:
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  bool DecodeData(std::string_view sub) override;
  void BuildData(std::string& sub, size_t budget) override;
  const TTavelPwr2Reading& Reading() const { return reading_; }

 protected:
  TNodRessTAVELPwr2() = default;

 private:
  TTavelPwr2Reading reading_;
  // The currents as the module sent them, or as last written.
  int32_t i_batt_ = 0, i_dcout_ = 0, i_dcout2_ = 0, i_5v_ = 0;
  static const TPropTable<TNodRessTAVELPwr2>& Props();
};

// Registers every model class under its class id.
void RegisterTavelModelClasses();
