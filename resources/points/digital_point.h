// The digital points: TNodRessBasicDigital_ and its abstract input and
// output bases TNodRessDI_ and TNodRessDO_, and the local variable
// TNodRessDigital (class id 558) whose input comes from its "InLink" pin.
//
// Cycle (every 100 ms while the point runs): ReadInput; Value := the
// forcing (Manual 1 true, 2 false) or Input; Output := Value after the
// output delays (OutUpDelay, OutDownDelay, OutMinDelay, OutMaxDelay, see
// OutputDelay in ress_toolbox.h); the witness input is Value;
// ComputeOutput. Each change of Value and Output is announced on its pin.
#pragma once

#include <string>

#include "resources/points/basic_point.h"
#include "resources/ress_toolbox.h"
#include "tree/core/prop_table.h"

class TNodPropIOInBoolean;

class TNodRessBasicDigital_ : public TNodRessBasic {
  BRIXY_NOD_CLASS(TNodRessBasicDigital_)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;

  void Cycle() override;
  // TrueStr or FalseStr, "(Manual)" after it while forced.
  std::string ValueText() override;
  bool Forced() const override { return manual_ != 0; }
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;
  void CreatePTC() override;
  int32_t PTCKind() override;
  // 10 while forced, else 3 (input and output points).
  uint8_t CommandKind() override { return Forced() ? 10 : 3; }
  bool AcceptsPTClass(int32_t class_id, bool& commandable) const override;
  // A forced digital reflection takes commands through this class.
  bool HasPTC() const override { return PTChild() != nullptr; }
  // "#0=Automatic|1=ON|2=OFF" with the current mode marked; 1.
  int EditValueText(std::string& out, size_t length) override;
  // Manual := the text as a number, then the cycle at once.
  void ApplyEditValueText(std::string_view text) override;
  // Digital trace of "Output", 1000 ms.
  bool TraceSettings(TRessTraceSettings& out) override;
  // Into InLink unless it is linked: in raw mode true when the text begins
  // with '1', 'A' or 'a', otherwise the text read as a Boolean word.
  void WriteOutputText(bool raw, std::string_view text) override;

  // Sections 10 (status and forcing), 38 (value texts) and 39 (delays).
  void HtmlPageSection(TRessPage& page) override;

  bool Input() const { return input_; }
  bool Value() const { return val_; }
  bool Output() const { return output_; }
  int8_t Manual() const { return manual_; }
  const std::string& TrueStr() const { return true_str_; }
  const std::string& FalseStr() const { return false_str_; }
  const OutputDelayRecord& Delays() const { return delays_; }
  // The InLink pin of the classes that have one.
  TNodPropIOInBoolean* InLink() const { return in_link_; }

 protected:
  TNodRessBasicDigital_() = default;
  // Declares InLink (property 45) at a position.
  void DeclareInLink(int16_t position);
  // Input := InLink (nothing without InLink).
  void ReadInLink();
  void StoreInput(bool value) { StoreBoolean(kInputIndex, value, input_); }

 private:
  static constexpr int32_t kInputIndex = 35;

  bool input_ = false;
  bool val_ = false;
  bool output_ = false;
  int8_t manual_ = 0;
  std::string true_str_;
  std::string false_str_;
  OutputDelayRecord delays_;
  TNodPropIOInBoolean* in_link_ = nullptr;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodRessBasicDigital_>& Props();
};

// Digital input point of a field device: it acquires Input in ReadInput.
class TNodRessDI_ : public TNodRessBasicDigital_ {
  BRIXY_NOD_CLASS(TNodRessDI_)

 protected:
  TNodRessDI_() = default;
};

// Digital output point: created out of service, pins moved (Output 11,
// Value 14, Input 17), commanded through InLink (position 8).
class TNodRessDO_ : public TNodRessBasicDigital_ {
  BRIXY_NOD_CLASS(TNodRessDO_)

 public:
  void Action(int action) override;
  // Input := InLink: the command an output point follows.
  void ReadInput() override { ReadInLink(); }

 protected:
  TNodRessDO_() = default;
};

// The local digital variable: Input := InLink (position 6).
class TNodRessDigital : public TNodRessBasicDigital_ {
  BRIXY_NOD_CLASS(TNodRessDigital)

 public:
  // Boolean, class id 558, icon 2207167, label "Logical Variable".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void ReadInput() override { ReadInLink(); }
  // 10 while forced, else 1.
  uint8_t CommandKind() override { return Forced() ? 10 : 1; }
  // "Beginning Value": the InLink pin's edit row.
  void HtmlInputSection(TRessPage& page) override;

 protected:
  TNodRessDigital() = default;
  uint32_t RecordPicture() const override;
};
