// The points of a plain module's channels, children of its site:
// TNodRessKelBus_DI (565), TNodRessKelBus_DO (566), TNodRessKelBus_AI (567),
// TNodRessKelBus_AO (568) and the display-mode output TNodRessKelBus_AOAF of
// the "Zorizu Elec" module, which is stored with the AO's class id 568: the
// site makes it again when a structure file brings its channel back.
//
// A point never talks to the bus. The site walks its channels in order and
// hands each point its place in the frame: DecodeChannel reads the point's
// bytes of a read answer and advances the position, EncodeChannel appends
// its bytes of the read request, EncodeOutputWrite its bytes of an output
// write (command 6 for DO, 8 for AO). The point's own cycle (every 100 ms
// while enabled) turns the last decoded value into Input, and Output into
// the byte the next frame carries.
//
// Points are made disabled: a point runs once a user enables it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "resources/points/analog_point.h"
#include "resources/points/digital_point.h"
#include "resources/ress_toolbox.h"
#include "tree/core/prop_table.h"

class TNodPropConvert;
class TNodPropIOInBoolean;
class TNodRessKelBusSite;

inline constexpr int32_t kClassIdKelBusDI = 565;
inline constexpr int32_t kClassIdKelBusDO = 566;
inline constexpr int32_t kClassIdKelBusAI = 567;
inline constexpr int32_t kClassIdKelBusAO = 568;

enum : int32_t {
  kKelBusDIPropIntegration = 45,
  kKelBusDIPropNot = 46,
  kKelBusDIPropMinPulse = 47,
  kKelBusDIPropFall = 48,
  kKelBusDIPropClear = 49,
  kKelBusDIPropCountIndex = 50,
  kKelBusDOPropBackValue = 46,
  kKelBusDOPropNotDO = 47,
  kKelBusDOPropDefDO = 48,
  kKelBusAIPropFilter = 56,
  kKelBusAIPropOffset = 57,
  kKelBusAIPropConvert = 58,
  kKelBusAOPropDefAO = 57,
  kKelBusAOAFPropScreenMode = 58,
};

// What the site asks of a channel's point.
class TKelBusChannel {
 public:
  virtual ~TKelBusChannel() = default;
  // Reads the point's bytes of a read answer from position (which it
  // advances); never past end.
  virtual void DecodeChannel(std::string_view frame, size_t end, size_t& position) = 0;
  virtual void EncodeChannel(std::string& request) = 0;
  virtual void EncodeOutputWrite(std::string& request) { (void)request; }

  uint8_t ModuleVariant() const { return module_variant_; }
  void SetModuleVariant(uint8_t v) { module_variant_ = v; }

 protected:
  TNodRessKelBusSite* SiteOf(TNod* point) const;

 private:
  uint8_t module_variant_ = 5;
};

class TNodRessKelBus_DI : public TNodRessDI_, public TKelBusChannel {
  BRIXY_NOD_CLASS(TNodRessKelBus_DI)

 public:
  // Boolean, class id 565, label "Digital Input (DI)", fixed.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Cycle() override;
  void ReadInput() override;
  // "Input Parameters": integration, minimum pulse, front, rest state.
  void HtmlInputSection(TRessPage& page) override;

  void DecodeChannel(std::string_view frame, size_t end, size_t& position) override;
  void EncodeChannel(std::string& request) override;

  int32_t CountIndex() const { return count_index_; }
  bool AcceptedState() const { return accepted_; }

 protected:
  TNodRessKelBus_DI() = default;

 private:
  int8_t integration_ = 0;
  bool not_ = false;
  int32_t min_pulse_ = 0;
  bool fall_ = false;
  int32_t count_index_ = 0;
  TNodPropIOInBoolean* clear_ = nullptr;
  int32_t pulse_timer_ = 0;
  bool accepted_ = false;
  uint8_t last_counter_ = 0;

  static const TPropTable<TNodRessKelBus_DI>& Props();
};

class TNodRessKelBus_DO : public TNodRessDO_, public TKelBusChannel {
  BRIXY_NOD_CLASS(TNodRessKelBus_DO)

 public:
  // Boolean, class id 566, label "Digital Output (DO)", fixed.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ComputeOutput() override;
  // The command link; "Output Parameters": rest state and safety value.
  void HtmlInputSection(TRessPage& page) override;
  void HtmlOutputSection(TRessPage& page) override;

  void DecodeChannel(std::string_view frame, size_t end, size_t& position) override;
  void EncodeChannel(std::string& request) override;
  void EncodeOutputWrite(std::string& request) override;

  bool Command() const { return command_; }
  bool BackValue() const { return back_value_; }

 protected:
  TNodRessKelBus_DO() = default;

 private:
  bool back_value_ = false;
  bool not_do_ = false;
  bool def_do_ = false;
  bool command_ = false;

  static const TPropTable<TNodRessKelBus_DO>& Props();
};

class TNodRessKelBus_AI : public TNodRessAI_, public TKelBusChannel {
  BRIXY_NOD_CLASS(TNodRessKelBus_AI)

 public:
  // Boolean, class id 567, label "Analogue Input (AI)", fixed.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ChildRemoved(TNod* child) override;
  void ReadInput() override;
  // "Input Parameters": filter, offset, conversion type.
  void HtmlInputSection(TRessPage& page) override;

  void DecodeChannel(std::string_view frame, size_t end, size_t& position) override;
  void EncodeChannel(std::string& request) override;

  int32_t Raw() const { return raw_; }

 protected:
  TNodRessKelBus_AI() = default;

 private:
  bool filter_ = false;
  int32_t offset_ = 0;
  TNodPropConvert* convert_ = nullptr;
  int32_t raw_ = 0;
  Sample5Record samples_{};

  static const TPropTable<TNodRessKelBus_AI>& Props();
};

class TNodRessKelBus_AO : public TNodRessAO_, public TKelBusChannel {
  BRIXY_NOD_CLASS(TNodRessKelBus_AO)

 public:
  // Boolean, class id 568, label "Analogue Output (AO)", fixed.
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ComputeOutput() override;
  // The command link; "Output Parameters": the safety value.
  void HtmlInputSection(TRessPage& page) override;
  void HtmlOutputSection(TRessPage& page) override;

  void DecodeChannel(std::string_view frame, size_t end, size_t& position) override;
  void EncodeChannel(std::string& request) override;
  void EncodeOutputWrite(std::string& request) override;

  uint8_t Command() const { return static_cast<uint8_t>(command_); }

 protected:
  TNodRessKelBus_AO() = default;

  int32_t def_ao_ = 0;
  int16_t command_ = 0;

 private:
  static const TPropTable<TNodRessKelBus_AO>& Props();
};

// The module shows the value on its display in one of four modes
// (ScreenMode): 0 direct 0..255, 1 tenths 0..25.5, 2 signed -99..+99,
// 3 degrees 0..99 (4..9 are sent as 0 is). Input is InLink clamped to the
// mode's range (a value that is not a number takes its lower bound); the
// command byte is Output (times 10 in mode 1, plus 128 in mode 2), truncated
// and kept to 0..255. Its output range, and so DefAO's, is -99..255.
class TNodRessKelBus_AOAF : public TNodRessKelBus_AO {
  BRIXY_NOD_CLASS(TNodRessKelBus_AOAF)

 public:
  // The AO's descriptor: class id 568, label "Analogue Output (AO)".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void ReadInput() override;
  void ComputeOutput() override;
  // "Input Parameters" and the display mode's choice.
  void HtmlInputSection(TRessPage& page) override;
  void HtmlOutputSection(TRessPage& page) override { (void)page; }

  void DecodeChannel(std::string_view frame, size_t end, size_t& position) override;
  void EncodeChannel(std::string& request) override;

  uint8_t ScreenMode() const { return static_cast<uint8_t>(screen_mode_); }

 protected:
  TNodRessKelBus_AOAF() = default;

 private:
  int8_t screen_mode_ = 0;

  static const TPropTable<TNodRessKelBus_AOAF>& Props();
};

// The display-mode command byte of an output value in that mode.
uint8_t KelBusDisplayByte(uint8_t mode, double output);
// The input of a display-mode output: value clamped to the mode's range.
double KelBusDisplayInput(uint8_t mode, double value);

// A percentage as the module's output byte: times 2.55, truncated toward
// zero, 0..255.
uint8_t KelBusPercentByte(double percent);
