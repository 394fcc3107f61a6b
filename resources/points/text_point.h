// The text points: TNodRessBasicString_ and the local variable
// TNodRessString (class id 560) whose input comes from its "InLink" pin.
//
// Cycle: ReadInput; the text is the forced text (TrueStr) while forced,
// else the input text; a new text goes to Output and, unless the witness
// is frozen by an out-of-service zone (WHZone), becomes a pulse event of
// the journal; the witness input is "the text is not empty". Witness
// changes themselves write no event and have no delays (option bits 4, 6
// and 7).
#pragma once

#include <string>

#include "resources/points/basic_point.h"
#include "tree/core/prop_table.h"

class TNodPropIOInString;

class TNodRessBasicString_ : public TNodRessBasic {
  BRIXY_NOD_CLASS(TNodRessBasicString_)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void Changed(TNod* node) override;
  void ChildRemoved(TNod* child) override;

  void Cycle() override;
  // The text, "(Manual)" after it while forced.
  std::string ValueText() override;
  bool Forced() const override { return manual_ != 0; }
  const TNodClass* SpriteClass() const override;
  void UpdateSprite(THTMLBuffer& page) override;
  // The text into InLink unless it is linked; nothing in raw mode.
  void WriteOutputText(bool raw, std::string_view text) override;
  // No processing tabs.
  void HtmlPageTabs(TRessPage& page) override { (void)page; }
  // Section 10: status, forcing and the forced text.
  void HtmlPageSection(TRessPage& page) override;

  const std::string& InputText() const { return input_; }
  const std::string& OutputText() const { return output_; }
  const std::string& ForcedText() const { return forced_; }
  int8_t Manual() const { return manual_; }
  TNodPropIOInString* InLink() const { return in_link_; }

 protected:
  TNodRessBasicString_() = default;
  void DeclareInLink(int16_t position);
  // Input text := InLink, read when the pin announced a new text.
  void ReadInLink();
  void StoreInputText(std::string_view text);

 private:
  std::string input_;
  std::string output_;
  std::string forced_;
  int8_t manual_ = 0;
  TNodPropIOInString* in_link_ = nullptr;
  bool in_link_changed_ = true;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodRessBasicString_>& Props();
};

class TNodRessString : public TNodRessBasicString_ {
  BRIXY_NOD_CLASS(TNodRessString)

 public:
  // Boolean, class id 560, icon 2211791, label "String Variable".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void ReadInput() override { ReadInLink(); }
  uint8_t CommandKind() override { return Forced() ? 10 : 1; }
  // "Beginning Value": the InLink pin's edit row.
  void HtmlInputSection(TRessPage& page) override;
  void CreatePTC() override;
  int32_t PTCKind() override;
  bool AcceptsPTClass(int32_t class_id, bool& commandable) const override;

 protected:
  TNodRessString() = default;
  uint32_t RecordPicture() const override;
};
