// Setpoint resources: an operating value that people set (pages, display
// terminals, a remote data center, the "Set" input) and the installation
// reads through the "SetPoint" pin. Each change keeps the previous value
// ("LastSetPoint") and who made it ("UserIdentity": the web request's user,
// "Data-Center" for a remote command, else "une source externe"), and
// pulses the witness for one cycle so that it can be journalled and dialled
// out. Writes that do not change the value do nothing at all.
//
// TNodRessSetPoint_ is the base; TNodRessSetPointDigital (class id 327,
// with texts for its two states), TNodRessSetPointAnalog (328, with unit,
// decimals and limits MinLimit..MaxLimit, unless both are 0) and
// TNodRessSetPointString (329) hold the value.
#pragma once

#include <string>

#include "kernel/lib/text_ops.h"
#include "resources/outputs/outputs_ids.h"
#include "resources/ress_base.h"
#include "tree/core/prop_table.h"

class TNodPropIOInBoolean;
class TNodPropSmall;

class TNodRessSetPoint_ : public TNodRess {
  BRIXY_NOD_CLASS(TNodRessSetPoint_)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;

  // The witness input := a change since the last cycle.
  void Cycle() override;
  // KeyStrEtat with ^1 the user, ^2 the setpoint, ^3 the previous one (and
  // ^4 the analog unit).
  std::string ValueText() override;
  // Kind "Setpoint".
  void IconRecord(TRessIconRecord& out) override {
    TNodRess::IconRecord(out);
    out.KindTextId = kTextOutCategorySetPoint;
  }
  uint8_t CommandKind() override { return 2; }
  bool HasPTC() const override { return true; }
  // Asks the point-exchange object for a remote command; 10 s.
  int32_t PTCKind() override;
  void HtmlPageTabs(TRessPage& page) override;
  void HtmlPageSection(TRessPage& page) override;

  // The tags ^2.. of the value text; nothing here.
  virtual void FillTags(TCaretArgs& tags) { (void)tags; }
  // The user text cut to 63; stored when it differs (letters without case).
  void SetUser(std::string_view text);
  // The next change comes from the data center.
  void MarkFromDataCenter() { from_data_center_ = true; }

  const std::string& UserIdentity() const { return user_; }
  const std::string& KeyStrEtat() const { return key_str_; }
  bool ChangePending() const { return change_pending_; }

 protected:
  TNodRessSetPoint_() = default;
  // The value "Set" applies, written to the setpoint.
  virtual void ApplySetPointSet() {}
  // The current setpoint as a record.
  virtual void SetPointRecord(TVODRecord& rec) { (void)rec; }
  // The rows of the class on sections 10, 13 and 38.
  virtual void HtmlStatusRows(TRessPage& page) { (void)page; }
  virtual void HtmlParameterRows(TRessPage& page) { (void)page; }
  virtual bool HasUnitTag() const { return false; }
  void SetDefaultKeyStr(std::string_view text) { key_str_ = text; }
  // The setpoint's change hook (any source).
  void SetPointChanged();

 private:
  TNodPropIOInBoolean* set_ = nullptr;
  std::string key_str_ = "^2";
  std::string user_;
  bool change_pending_ = false;
  bool from_data_center_ = false;

  static const TPropTable<TNodRessSetPoint_>& Props();
};

class TNodRessSetPointDigital : public TNodRessSetPoint_ {
  BRIXY_NOD_CLASS(TNodRessSetPointDigital)

 public:
  // Boolean, class id 327, label "Logical Setpoint".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;

  void FillTags(TCaretArgs& tags) override;
  bool AcceptsPTClass(int32_t class_id, bool& commandable) const override;
  void CreatePTC() override;
  // The synoptics' Boolean sprite, with both texts.
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;
  char ActiveChar() override { return set_point_ ? 'A' : '.'; }
  std::string StatusLetter(int mode) override;
  // "1=" TrueStr "|0=" FalseStr, "#" before the current one; 1.
  int EditValueText(std::string& out, size_t length) override;
  void ApplyEditValueText(std::string_view text) override;
  void WriteOutputText(bool raw, std::string_view text) override;
  // Inverts the setpoint for a display terminal's user.
  void ToggleFromTerminal(std::string_view user);

  bool SetPoint() const { return set_point_; }
  bool LastSetPoint() const { return last_; }
  const std::string& TrueStr() const { return true_str_; }
  const std::string& FalseStr() const { return false_str_; }

 protected:
  TNodRessSetPointDigital() = default;
  void ApplySetPointSet() override;
  void SetPointRecord(TVODRecord& rec) override { MakeValueBoolean(rec, set_point_); }
  void HtmlStatusRows(TRessPage& page) override;
  void HtmlParameterRows(TRessPage& page) override;

 private:
  bool WriteSetPoint(int32_t index, const TVODRecord& rec);
  const std::string& TextOf(bool value) const { return value ? true_str_ : false_str_; }
  std::string ChoiceText(bool value) const;

  bool set_point_ = false;
  bool last_ = false;
  std::string true_str_;
  std::string false_str_;
  bool set_point_set_ = false;

  static const TPropTable<TNodRessSetPointDigital>& Props();
};

class TNodRessSetPointAnalog : public TNodRessSetPoint_ {
  BRIXY_NOD_CLASS(TNodRessSetPointAnalog)

 public:
  // Boolean, class id 328, label "Analogue Setpoint".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;

  void FillTags(TCaretArgs& tags) override;
  bool AcceptsPTClass(int32_t class_id, bool& commandable) const override;
  void CreatePTC() override;
  // The synoptics' analog sprite, with the unit and the limits.
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;
  char ActiveChar() override { return '='; }
  // ActiveChar, a blank, the unit without accents on 3, ":" and the value
  // on ten characters.
  std::string ValueText16() override;
  // The value without trailing zeros; 2.
  int EditValueText(std::string& out, size_t length) override;
  void ApplyEditValueText(std::string_view text) override;
  void WriteOutputText(bool raw, std::string_view text) override;
  // A text that differs from the setpoint's is set, for the terminal's user.
  void SetFromTerminal(std::string_view value, std::string_view user);

  double SetPoint() const { return set_point_; }
  double LastSetPoint() const { return last_; }
  double MinLimit() const { return min_limit_; }
  double MaxLimit() const { return max_limit_; }
  const std::string& Unit() const { return unit_; }
  int Decimals() const;

 protected:
  TNodRessSetPointAnalog() = default;
  void ApplySetPointSet() override;
  void SetPointRecord(TVODRecord& rec) override { MakeValueDouble(rec, set_point_); }
  void HtmlStatusRows(TRessPage& page) override;
  void HtmlParameterRows(TRessPage& page) override;
  bool HasUnitTag() const override { return true; }

 private:
  double Limited(double value) const;
  bool WriteSetPoint(int32_t index, const TVODRecord& rec);
  void LimitsChanged();
  std::string Number(double value) const;

  double set_point_ = 0;
  double last_ = 0;
  std::string unit_;
  TNodPropSmall* decimal_ = nullptr;
  double min_limit_ = 0;
  double max_limit_ = 0;
  double set_point_set_ = 0;

  static const TPropTable<TNodRessSetPointAnalog>& Props();
};

class TNodRessSetPointString : public TNodRessSetPoint_ {
  BRIXY_NOD_CLASS(TNodRessSetPointString)

 public:
  // Boolean, class id 329, label "Text Setpoint".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;

  void FillTags(TCaretArgs& tags) override;
  bool AcceptsPTClass(int32_t class_id, bool& commandable) const override;
  void CreatePTC() override;
  // The synoptics' text sprite.
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;
  void ApplyEditValueText(std::string_view text) override;
  void WriteOutputText(bool raw, std::string_view text) override;

  const std::string& SetPoint() const { return set_point_; }
  const std::string& LastSetPoint() const { return last_; }

 protected:
  TNodRessSetPointString() = default;
  void ApplySetPointSet() override;
  void SetPointRecord(TVODRecord& rec) override { MakeValueString(rec, set_point_); }
  void HtmlStatusRows(TRessPage& page) override;
  void HtmlParameterRows(TRessPage& page) override;

 private:
  bool WriteSetPoint(int32_t index, const TVODRecord& rec);

  std::string set_point_;
  std::string last_;
  std::string set_point_set_ = "---";

  static const TPropTable<TNodRessSetPointString>& Props();
};
