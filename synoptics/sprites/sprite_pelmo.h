// The room-sensor device sprites: a device's ambient temperature on a
// thermometer (model 105), its shifted set point (106) and its fan (107),
// with the device's link state. They keep the analog sprite's settings for
// the thermometer's zones and working mode.
#pragma once

#include <cstdint>

#include "synoptics/sprites/sprite_analog.h"

enum : int32_t {
  kSprPelmoStDCnx = 10,       // draw the unconnected picture
  kSprPelmoTemp = 11,         // draw the ambient temperature
  kSprPelmoShifted = 12,      // draw the shifted set point
  kSprPelmoShiftForced = 13,  // its frozen picture
  kSprPelmoFan = 14,          // draw the fan
  kSprPelmoFanForced = 15,    // its frozen picture
};

// Fan speeds: stopped, automatic, 1 to 3.
enum : int8_t { kSprFanStop = -1, kSprFanAuto = 0 };

class TNodSpritePelmo105 : public TNodSpriteVAna {
  BRIXY_NOD_CLASS(TNodSpritePelmo105)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;

  // 1, 2 or 3 for the models 105, 106 and 107.
  int Level() const { return level_; }
  bool ShowUnconnected() const { return unconnected_; }
  bool ShowTemperature() const { return temp_; }
  bool ShowShifted() const { return shifted_; }
  bool ShowShiftFrozen() const { return shift_forced_; }
  bool ShowFan() const { return fan_; }
  bool ShowFanFrozen() const { return fan_forced_; }

 protected:
  TNodSpritePelmo105() = default;
  int level_ = 1;

 private:
  bool unconnected_ = true;
  bool temp_ = true;
  bool shifted_ = true;
  bool shift_forced_ = true;
  bool fan_ = true;
  bool fan_forced_ = true;

  static const TPropTable<TNodSpritePelmo105>& Props();
};

class TNodSpritePelmo106 : public TNodSpritePelmo105 {
  BRIXY_NOD_CLASS(TNodSpritePelmo106)

 public:
  void Action(int action) override;

 protected:
  TNodSpritePelmo106() = default;
};

class TNodSpritePelmo107 : public TNodSpritePelmo106 {
  BRIXY_NOD_CLASS(TNodSpritePelmo107)

 public:
  void Action(int action) override;

 protected:
  TNodSpritePelmo107() = default;
};

// The device's values; the device resources pass 0 integer digits, 1
// decimal and the scale 0 to 40.
struct TSpritePelmo {
  TSpriteAnalogValue Temperature;
  bool Forced = false;
  bool Connected = true;
  double ShiftedSetPoint = 0;
  bool ShiftFrozen = false;
  int8_t FanSpeed = kSprFanAuto;
  bool FanFrozen = false;
};

void SpriteShowPelmo105(THTMLBuffer& page, TNodSpritePelmo105& sprite, const TSpritePelmo& device);
void SpriteShowPelmo106(THTMLBuffer& page, TNodSpritePelmo105& sprite, const TSpritePelmo& device);
void SpriteShowPelmo107(THTMLBuffer& page, TNodSpritePelmo105& sprite, const TSpritePelmo& device);
