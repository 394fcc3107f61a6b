// The text sprites: a text in a styled box, cut to 40 characters.
//  - TNodSpriteStr: text set points and the site network's text points
//    (SpriteShowText);
//  - TNodSpriteVStr: the basic text resources, with their working mode
//    (SpriteShowTextRess);
//  - TNodSpriteIEStr: text import/export points (SpriteShowTextIE).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "synoptics/sprites/sprite_base.h"
#include "tree/core/prop_table.h"

enum : int32_t {
  kSprStrFontStyle = 2,  // 0 "---", 1 bold, 2 italic, 3 bold and italic
  kSprStrTextColor = 3,
  kSprStrBackground = 4,
  kSprStrBackColor = 5,
  kSprStrBorder = 6,
  kSprStrFrameColor = 7,
  kSprStrIEState = 8,    // TNodSpriteIEStr: draw the export's working mode
  kSprStrState = 9,      // TNodSpriteVStr: draw the working mode
  kSprStrKind = 9,       // TNodSpriteIEStr: value to display
};

// Texts longer than this are cut with "...".
inline constexpr int kSpriteTextMax = 40;

class TNodSpriteStr : public TNodSprite {
  BRIXY_NOD_CLASS(TNodSpriteStr)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  void ShowText(THTMLBuffer& page, std::string_view text, bool forced) override;

  // The cell and box of the text (closes the strip's row).
  void StyledBox(THTMLBuffer& page, std::string_view text);

 protected:
  TNodSpriteStr() = default;
  void StyleRows(THTMLBuffer& page);

 private:
  int8_t font_style_ = 0;
  std::string text_colour_ = "#000000";
  bool background_ = false;
  std::string back_colour_ = "#FFFFFF";
  bool border_ = false;
  std::string frame_colour_ = "#000000";

  static const TPropTable<TNodSpriteStr>& Props();
};

class TNodSpriteVStr : public TNodSpriteStr {
  BRIXY_NOD_CLASS(TNodSpriteVStr)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  void ShowText(THTMLBuffer& page, std::string_view text, bool forced) override;
  bool State() const { return state_; }

 protected:
  TNodSpriteVStr() = default;

 private:
  bool state_ = false;
  static const TPropTable<TNodSpriteVStr>& Props();
};

class TNodSpriteIEStr : public TNodSpriteStr {
  BRIXY_NOD_CLASS(TNodSpriteIEStr)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  void SetIEKind(uint8_t kind);
  int8_t Kind() const { return kind_; }
  bool State() const { return state_; }

 protected:
  TNodSpriteIEStr() = default;

 private:
  bool state_ = false;
  int8_t kind_ = 3;
  uint8_t ie_kind_ = 0;
  void KeepKind();
  static const TPropTable<TNodSpriteIEStr>& Props();
};

void SpriteShowText(THTMLBuffer& page, TNodSpriteStr& sprite, std::string_view text);
void SpriteShowTextRess(THTMLBuffer& page, TNodSpriteVStr& sprite, std::string_view text,
                        bool forced);
void SpriteShowTextIE(THTMLBuffer& page, TNodSpriteIEStr& sprite, std::string_view input,
                      std::string_view exported, std::string_view imported, std::string_view output,
                      bool export_forced);
