// The sprites of the heat resources on synoptic pages: the degree-day
// counter's (outdoor temperature, today, yesterday, totaliser) and the
// thermal energy integrator's (an energy total as a picture line or in
// meter digits, the power, the temperatures and the flow), each line
// chosen by the sprite's own settings.
#pragma once

#include <cstdint>
#include <string>

#include "synoptics/sprites/sprite_base.h"
#include "tree/core/prop_table.h"

class TNodSpriteHVACDJU : public TNodSprite {
  BRIXY_NOD_CLASS(TNodSpriteHVACDJU)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  void Refresh(THTMLBuffer& page, double outdoor, double value, double old_value, double total);

 protected:
  TNodSpriteHVACDJU() = default;

 private:
  static const TPropTable<TNodSpriteHVACDJU>& Props();
  bool outdoor_ = true;
  bool value_ = true;
  bool old_value_ = false;
  bool total_ = true;
};

class TNodSpriteHVACIET : public TNodSprite {
  BRIXY_NOD_CLASS(TNodSpriteHVACIET)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  void Refresh(THTMLBuffer& page, double delta, double flow, double temp_out, double temp_in,
               double power, double total, double count);

 protected:
  TNodSpriteHVACIET() = default;

 private:
  static const TPropTable<TNodSpriteHVACIET>& Props();
  int8_t count_ = 1;
  bool kind_ = false;
  std::string back_colour_ = "#FFFFFF";
  std::string text_colour_ = "#000000";
  int8_t integer_ = 5;
  bool energy_ = true;
  int8_t temp_ = 1;
  bool flow_ = true;
  int8_t unit_ = 0;
};
