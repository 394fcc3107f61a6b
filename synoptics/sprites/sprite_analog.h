// The analog sprites: a number against its scale and its thresholds, as a
// bar graph with a cursor, a tank, a thermometer, a level picture ("Gauge")
// or a digit display ("Meter"), then the value text and the unit.
//  - TNodSpriteVAna: basic analog resources and transfer laws
//    (SpriteShowAnalog), with the working-mode picture;
//  - TNodSpriteIEAna: integer and real import/export points
//    (SpriteShowAnalogIE);
//  - TNodSpriteFlow: flow resources (SpriteShowFlow), no thermometer, no
//    mode picture;
//  - TNodSpriteIMI: imported measurements, bar graph, gauge and meter only;
//  - TNodSpriteAna: analog set points and the site network's analog points
//    (SpriteShowAnalogSimple): one fill colour, no thresholds.
#pragma once

#include <cstdint>
#include <string_view>

#include "synoptics/sprites/sprite_base.h"
#include "tree/core/prop_table.h"

enum : int32_t {
  kSprAnaManual = 2,
  kSprAnaStyle = 3,   // "Value": 0 bar graph, 1 tank, 2 thermometer, 3 gauge, 4 meter
  kSprAnaZone1 = 4,   // low zone; meter background
  kSprAnaZone2 = 5,   // neutral zone; meter text
  kSprAnaZone3 = 6,   // high zone
  kSprAnaCount = 7,   // meter: 0 monochrome, 1 two-coloured
  kSprAnaCursor = 8,  // bar graph: 0 pointer, 1 bar
  kSprAnaUnit = 9,
  kSprAnaKind = 11,   // import/export: value to display
  // TNodSpriteAna.
  kSprAnaSimpleStyle = 2,
  kSprAnaSimpleColor = 3,
  kSprAnaSimpleCursor = 4,
  kSprAnaSimpleUnit = 5,
};

enum : int8_t {
  kSprStyleBar = 0,
  kSprStyleTank = 1,
  kSprStyleThermometer = 2,
  kSprStyleGauge = 3,
  kSprStyleMeter = 4,
};

// What an analog show routine draws.
struct TSpriteAnalogValue {
  int IntegerDigits = 0;
  int Decimals = 0;
  double Value = 0;
  double Min = 0;
  double Max = 0;
  TSpriteThresholds Thresholds;
  uint8_t State = 0;  // 0 none crossed, 1 above high, 2 below low
  std::string_view Unit;
};

class TNodSpriteVAna : public TNodSprite {
  BRIXY_NOD_CLASS(TNodSpriteVAna)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  void ShowAnalog(THTMLBuffer& page, const TRessAnalogShow& show) override;

  // The style (step 3) and the value and unit cells (steps 4 and 5).
  void StyleCells(THTMLBuffer& page, const TSpriteAnalogValue& v);
  bool Manual() const { return manual_; }
  int8_t Style() const { return style_; }
  std::string_view Zone1() const { return zone1_; }
  std::string_view Zone2() const { return zone2_; }
  std::string_view Zone3() const { return zone3_; }

 protected:
  TNodSpriteVAna() = default;
  // The styles the class allows, bit per style.
  uint8_t allowed_ = 0x1F;
  // Settings from the style select on.
  void StyleRows(THTMLBuffer& page, std::string_view label, bool own_label);

 private:
  bool manual_ = false;
  int8_t style_ = kSprStyleBar;
  std::string zone1_ = "#7777FF";
  std::string zone2_ = "#77FF77";
  std::string zone3_ = "#FF7777";
  int8_t count_ = 0;
  int8_t cursor_ = 0;
  bool unit_ = true;

  static bool SetStyle(TNodSpriteVAna& sprite, int32_t index, const TVODRecord& rec);
  static const TPropTable<TNodSpriteVAna>& Props();
};

class TNodSpriteIEAna : public TNodSpriteVAna {
  BRIXY_NOD_CLASS(TNodSpriteIEAna)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  void SetIEKind(uint8_t kind);
  int8_t Kind() const { return kind_; }

 protected:
  TNodSpriteIEAna() = default;

 private:
  int8_t kind_ = 3;
  uint8_t ie_kind_ = 0;
  void KeepKind();
  static const TPropTable<TNodSpriteIEAna>& Props();
};

class TNodSpriteFlow : public TNodSpriteVAna {
  BRIXY_NOD_CLASS(TNodSpriteFlow)

 public:
  void Action(int action) override;
  void HtmlSettings(THTMLBuffer& page) override;
  void ShowAnalog(THTMLBuffer& page, const TRessAnalogShow& show) override;

 protected:
  TNodSpriteFlow() = default;
};

class TNodSpriteIMI : public TNodSpriteVAna {
  BRIXY_NOD_CLASS(TNodSpriteIMI)

 public:
  void Action(int action) override;

 protected:
  TNodSpriteIMI() = default;
};

class TNodSpriteAna : public TNodSprite {
  BRIXY_NOD_CLASS(TNodSpriteAna)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  void ShowAnalog(THTMLBuffer& page, const TRessAnalogShow& show) override;

  int8_t Style() const { return style_; }
  std::string_view Color() const { return color_; }
  int8_t Cursor() const { return cursor_; }
  bool Unit() const { return unit_; }

 protected:
  TNodSpriteAna() = default;

 private:
  int8_t style_ = kSprStyleBar;
  std::string color_ = "#77FF77";
  int8_t cursor_ = 0;
  bool unit_ = true;

  static const TPropTable<TNodSpriteAna>& Props();
};

// The value text of an analog sprite.
std::string SpriteAnalogText(const TSpriteAnalogValue& v);

void SpriteShowAnalog(THTMLBuffer& page, TNodSpriteVAna& sprite, const TSpriteAnalogValue& v,
                      bool forced);
void SpriteShowFlow(THTMLBuffer& page, TNodSpriteVAna& sprite, const TSpriteAnalogValue& v);
// Which value and scale by "Kind": the input scale (in_min, in_max) serves
// the input and export values, the output scale the import and output ones.
struct TSpriteAnalogIE {
  double Input = 0, Export = 0, Import = 0, Output = 0;
  double InputMin = 0, InputMax = 0, OutputMin = 0, OutputMax = 0;
  bool ExportForced = false, OutputForced = false;
};
void SpriteShowAnalogIE(THTMLBuffer& page, TNodSpriteIEAna& sprite, const TSpriteAnalogIE& ie,
                        TSpriteAnalogValue v);
void SpriteShowAnalogSimple(THTMLBuffer& page, TNodSpriteAna& sprite, std::string_view unit,
                            double value, double min, double max);
