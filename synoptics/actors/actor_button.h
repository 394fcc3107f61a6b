// Actors the operator clicks: the signal (535), one of two pictures after a
// Boolean variable, with a sound for each state, toggling the variable when
// clicked or leading to a URL; and the button (536), a push button or a
// frameless block with a text and an icon whose action validates or resets
// the page's form, refreshes it, moves in the history, goes up to the
// enclosing page, prints, or opens a URL in a frame or a new window.
//
// A toggle writes the variable only for a user who reaches its edit level.
// Frame names reach page scripts only as plain names: any other text is
// looked up as a frame by name, never run.
#pragma once

#include <cstdint>
#include <string>

#include "synoptics/actors/actor_text.h"

class TNodWebActSignal : public TNodWebActeur {
  BRIXY_NOD_CLASS(TNodWebActSignal)

 public:
  // Boolean, class id 535, "Notification".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  uint8_t SizeMode() override { return 0; }
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  void RefreshScript(THTMLBuffer& page, const TWebStyleRec& style) override;
  std::string Clicked(THTMLBuffer& page, uint16_t kind) override;
  void EditRows(THTMLBuffer& page) override;
  // The watched variable's value (false without one).
  bool Value();

 protected:
  TNodWebActSignal() = default;

 private:
  std::string icon_true_ = "/VIL0307";
  std::string icon_false_ = "/VIL0308";
  std::string sound_true_;
  std::string sound_false_;
  std::string url_;
  std::string frame_ = "_parent";
  std::string win_height_ = "320";
  std::string win_width_ = "700";
  bool win_toolbar_ = false;

  static const TPropTable<TNodWebActSignal>& Props();
  std::string NavigationScript(const THTMLBuffer& page) const;
};

// Button actions.
enum : uint8_t {
  kButtonHyperLink = 0,
  kButtonValidate = 1,
  kButtonReset = 2,
  kButtonRefresh = 3,
  kButtonBack = 4,
  kButtonForward = 5,
  kButtonUp = 6,
  kButtonPrint = 7,
};

class TNodWebActBouton : public TNodWebActTxtStat_ {
  BRIXY_NOD_CLASS(TNodWebActBouton)

 public:
  // Boolean, class id 536, "Button".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void RenderContent(THTMLBuffer& page, uint8_t mode, const TWebStyleRec& style) override;
  std::string Clicked(THTMLBuffer& page, uint16_t kind) override;
  void EditRows(THTMLBuffer& page) override;
  uint8_t ButtonAction() const { return uint8_t(action_); }
  const std::string& URL() const { return url_; }
  const std::string& Frame() const { return frame_; }

 protected:
  TNodWebActBouton() = default;

  // Rows a kind leaves out of the property page.
  enum : uint8_t { kRowNoAction = 1, kRowNoURL = 2, kRowNoToolBar = 4 };
  uint8_t row_bits_ = 0;
  int8_t action_ = 0;
  bool no_cadre_ = false;
  std::string icon_ = "/VIL0308";
  std::string roll_over_;
  std::string url_;
  std::string frame_ = "_parent";
  std::string win_height_ = "300";
  std::string win_width_ = "300";
  bool win_toolbar_ = false;

 private:
  static const TPropTable<TNodWebActBouton>& Props();
  std::string ClickScript(const THTMLBuffer& page) const;
};

// The "Action type" drop-down of a button's property page.
void WriteButtonActionSelect(THTMLBuffer& page, TNod* property);
void WriteButtonActionRow(THTMLBuffer& page, uint32_t label_id, TNod* property);
