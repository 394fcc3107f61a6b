// The planned set-point and planning sprites.
//  - TNodSpriteSetPoint: planned set points and set-point lists
//    (SpriteShowSetPoint): the label and/or value as styled text, a digit
//    display or a seven-segment display;
//  - TNodSpritePlanning: plannings (SpriteShowPlanning): a label coloured by
//    the current period;
//  - TNodSpritePlanningAction: planning actions (SpriteShowPlanningAction):
//    the same label on a colour of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "synoptics/sprites/sprite_base.h"
#include "tree/core/prop_table.h"

enum : int32_t {
  kSprSpState = 2,   // 0 label, 1 value, 2 label and value
  kSprSpIcon = 3,
  kSprSpType = 4,    // 0 text, 1 monochrome, 2 two-coloured, 3 seven segments
  kSprSpBold = 5,
  kSprSpItalic = 6,
  kSprSpTextColor = 7,
  kSprSpBackground = 8,
  kSprSpBackColor = 9,
  kSprSpBorder = 10,
  kSprSpFrameColor = 11,
  kSprSpInteger = 12,
  kSprSpDecimal = 13,
  // Plannings.
  kSprPlanManual = 2,
  kSprPlanValue = 3,  // 0 label, 1 value, 2 label and value
  kSprPlanBackColor = 5,
};

// The forcing a planning passes when it runs automatically.
inline constexpr uint8_t kSpritePlanningAuto = 255;

class TNodSpriteSetPoint : public TNodSprite {
  BRIXY_NOD_CLASS(TNodSpriteSetPoint)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;

  int8_t State() const { return state_; }
  // "Visualize the label" always draws text.
  int8_t Type() const { return state_ == 0 ? 0 : type_; }
  uint32_t IconPicture() const;
  int Decimals() const;
  int Integers() const { return integer_; }
  std::string_view TextColor() const { return text_colour_; }
  std::string_view BackColor() const { return back_colour_; }
  std::string_view FrameColor() const { return frame_colour_; }
  bool Bold() const { return bold_; }
  bool Italic() const { return italic_; }
  bool Background() const { return background_; }
  bool Border() const { return border_; }

 protected:
  TNodSpriteSetPoint() = default;

 private:
  int8_t state_ = 0;
  int8_t type_ = 0;
  bool bold_ = true;
  bool italic_ = false;
  std::string text_colour_ = "#000000";
  bool background_ = false;
  std::string back_colour_ = "#FFFFFF";
  bool border_ = false;
  std::string frame_colour_ = "#000000";
  int8_t integer_ = 5;

  static const TPropTable<TNodSpriteSetPoint>& Props();
};

class TNodSpritePlanning : public TNodSprite {
  BRIXY_NOD_CLASS(TNodSpritePlanning)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;

  bool Manual() const { return manual_; }
  // The label, the value or both, by "Value".
  std::string Caption(std::string_view label, std::string_view value) const;

 protected:
  TNodSpritePlanning() = default;

 private:
  bool manual_ = false;
  int8_t value_ = 0;

  static const TPropTable<TNodSpritePlanning>& Props();
};

class TNodSpritePlanningAction : public TNodSpritePlanning {
  BRIXY_NOD_CLASS(TNodSpritePlanningAction)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  void ShowPlanning(THTMLBuffer& page, std::string_view label,
                    std::string_view value_text) override;
  std::string_view BackColor() const { return back_colour_; }

 protected:
  TNodSpritePlanningAction() = default;

 private:
  std::string back_colour_ = "#999999";
  static const TPropTable<TNodSpritePlanningAction>& Props();
};

void SpriteShowSetPoint(THTMLBuffer& page, TNodSpriteSetPoint& sprite, std::string_view label,
                        double value);
// The period's colour: its palette entry, or the "Color" of the planning
// model's period node "P" + period when the model has one (model may be nil).
std::string SpritePeriodColour(int period, TNod* model);
void SpriteShowPlanning(THTMLBuffer& page, TNodSpritePlanning& sprite, std::string_view label,
                        std::string_view value_text, int period, uint8_t forcing, TNod* model);
void SpriteShowPlanningAction(THTMLBuffer& page, TNodSpritePlanningAction& sprite,
                              std::string_view label, std::string_view value_text);
