// Text actors: a text kept in the actor (TNodWebActTxtStat_, with an icon in
// TNodWebActTexteIcon_), or taken from a variable of the tree through the
// string alias of property 14 (TNodWebActTxtEd_): the read-only text that
// follows its variable (TNodWebActStatic, 531), the one-line input that
// writes it (TNodWebActInput, 529: normal, date, duration, colour and
// password) and the text area (TNodWebActInputNote, 530).
//
// An input writes the variable the alias names, and only when the request's
// user reaches that variable's edit level; an input without a variable
// keeps the text in the alias node itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "synoptics/actors/actor_base.h"

class TNodWebActTxtStat_ : public TNodWebActeur {
  BRIXY_NOD_CLASS(TNodWebActTxtStat_)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  uint8_t SizeMode() override { return 1; }
  void EditRows(THTMLBuffer& page) override;
  const std::string& Value() const { return value_; }

 protected:
  TNodWebActTxtStat_() = default;

 private:
  static const TPropTable<TNodWebActTxtStat_>& Props();

  std::string value_;
};

class TNodWebActTexteIcon_ : public TNodWebActTxtStat_ {
  BRIXY_NOD_CLASS(TNodWebActTexteIcon_)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void EditRows(THTMLBuffer& page) override;
  const std::string& Icon() const { return icon_; }

 protected:
  TNodWebActTexteIcon_() = default;

 private:
  static const TPropTable<TNodWebActTexteIcon_>& Props();

  std::string icon_;
};

class TNodWebActTxtEd_ : public TNodWebActeur {
  BRIXY_NOD_CLASS(TNodWebActTxtEd_)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  uint8_t SizeMode() override { return 1; }
  void EditRows(THTMLBuffer& page) override;
  // The variable's text, cut to the maximum length when that is above 0.
  std::string DisplayedText();
  // The variable the alias names: the alias's link target; nil when none.
  TNod* Variable();
  // Replaces the children of the displayed element by the text's lines.
  void WriteTextLines(THTMLBuffer& page, std::string_view text);

 protected:
  TNodWebActTxtEd_() = default;
  // Writes the text into the variable (or the alias without one), for a
  // request whose user may.
  void WriteVariable(const THTMLBuffer& page, std::string_view text);
  // Whether the request's user may change what the actor shows: an input
  // the user may not write is drawn read-only and says why, rather than
  // taking a value that is then dropped.
  bool MayWrite(const THTMLBuffer& page);
  // The attributes of an input the user may not write: read-only, with the
  // reason as its hint.
  static std::string RefusedInputAttrs();

  int16_t len_max_ = 0;

 private:
  static const TPropTable<TNodWebActTxtEd_>& Props();
};

class TNodWebActStatic : public TNodWebActTxtEd_ {
  BRIXY_NOD_CLASS(TNodWebActStatic)

 public:
  // Boolean, class id 531, "Text".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  void RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) override;

 protected:
  TNodWebActStatic() = default;
};

// Input kinds.
enum : uint8_t {
  kInputNormal = 0,
  kInputDate = 1,
  kInputDuration = 2,
  kInputColor = 3,
  kInputPassword = 4,
};

class TNodWebActInput : public TNodWebActTxtEd_ {
  BRIXY_NOD_CLASS(TNodWebActInput)

 public:
  // Boolean, class id 529, "Text Typing".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  void RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) override;
  void ApplyPostedValue(THTMLBuffer& page, uint16_t kind, std::string_view text) override;
  void EditRows(THTMLBuffer& page) override;

  int16_t LenMax() const { return len_max_; }
  int16_t InputSize() const { return input_size_; }
  uint8_t InputType() const { return uint8_t(input_type_); }

 protected:
  TNodWebActInput() = default;
  // maxlength: LenMax, 255 when 0.
  int32_t MaxLength() const { return len_max_ > 0 ? len_max_ : 255; }

  int16_t input_size_ = 30;
  int8_t input_type_ = 0;

 private:
  static const TPropTable<TNodWebActInput>& Props();
  void InputTypeChanged();
};

class TNodWebActInputNote : public TNodWebActInput {
  BRIXY_NOD_CLASS(TNodWebActInputNote)

 public:
  // Boolean, class id 530, "Text Note".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  void RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) override;
  void EditRows(THTMLBuffer& page) override;
  int16_t Rows() const { return rows_; }

 protected:
  TNodWebActInputNote() = default;

 private:
  static const TPropTable<TNodWebActInputNote>& Props();

  int16_t rows_ = 4;
};

// The dictionary text of input kind 1..4; empty otherwise.
std::string InputKindCaption(int i);
// The "Kind" row of an input's property page.
void WriteInputKindSelect(THTMLBuffer& page, TNod* property);
