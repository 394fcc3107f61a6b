// The field-bus sprites: the bus folder (how many modules answer), one
// module site (its link state and a small picture per point) and the
// valve-actuator regulation of a module.
//  - TNodSpriteKelBus: SpriteShowKelBus;
//  - TNodSpriteExt: SpriteShowModule (a module and its points as the site
//    describes them, TSpriteModule);
//  - TNodSpriteSVA: SpriteShowValveActuator.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "synoptics/sprites/sprite_base.h"
#include "tree/core/prop_table.h"

enum : int32_t {
  kSprBusState = 2,   // draw the bus picture
  kSprBusCount = 3,   // draw the module count
  kSprExtStatus = 2,  // point titles: 0 the value, 1 the status text
  kSprSvaManual = 2,
  kSprSvaMeasure = 3,
  kSprSvaSetPoint = 4,
  kSprSvaMode = 5,
};

// The catalogue entry of a module whose points are drawn even when it
// counts none.
inline constexpr int kSpriteModuleWithPoints = 15;

// One point of a module site as the module sprite reads it.
struct TSpriteModulePoint {
  enum Kind : uint8_t { kDigitalInput, kDigitalOutput, kAnalogInput, kAnalogOutput, kValve };
  bool Present = false;  // a gap in the site's point list
  Kind PointKind = kDigitalInput;
  bool Enabled = true;
  bool Fault = false;
  bool Value = false;       // digital points
  double Raw = 0;           // analog points
  bool Opening = false;     // valve actuators
  bool Closing = false;
  std::string Caption;
  std::string TrueText;
  std::string FalseText;
  std::string StatusText;   // the point's status value text
};

// What the module sprite needs of the site's module descriptor.
struct TSpriteModule {
  int DigitalInputs = 0;
  int DigitalOutputs = 0;
  int AnalogInputs = 0;
  int AnalogOutputs = 0;
  int CatalogueEntry = 0;
  std::string Caption;  // the module type's caption
};

class TNodSpriteKelBus : public TNodSprite {
  BRIXY_NOD_CLASS(TNodSpriteKelBus)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  bool State() const { return state_; }
  bool Count() const { return count_; }

 protected:
  TNodSpriteKelBus() = default;

 private:
  bool state_ = true;
  bool count_ = true;
  static const TPropTable<TNodSpriteKelBus>& Props();
};

class TNodSpriteExt : public TNodSprite {
  BRIXY_NOD_CLASS(TNodSpriteExt)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  int8_t Status() const { return status_; }
  // Set by each drawing: the last one drew points (only then are there
  // settings to show). Memory only.
  bool DrewPoints() const { return points_; }
  void SetDrewPoints(bool on) { points_ = on; }

 protected:
  TNodSpriteExt() = default;

 private:
  int8_t status_ = 0;
  bool points_ = false;
  static const TPropTable<TNodSpriteExt>& Props();
};

class TNodSpriteSVA : public TNodSprite {
  BRIXY_NOD_CLASS(TNodSpriteSVA)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  bool Manual() const { return manual_; }
  bool Measure() const { return measure_; }
  bool SetPoint() const { return set_point_; }
  bool Mode() const { return mode_; }

 protected:
  TNodSpriteSVA() = default;

 private:
  bool manual_ = false;
  bool measure_ = true;
  bool set_point_ = true;
  bool mode_ = true;
  static const TPropTable<TNodSpriteSVA>& Props();
};

// Valve regulation modes.
enum : uint8_t { kSprValveForcedClosed = 0, kSprValveAutomatic = 1, kSprValveForcedOpen = 2 };

void SpriteShowKelBus(THTMLBuffer& page, TNodSpriteKelBus& sprite, bool link_up, int count1,
                      int count2);
void SpriteShowModule(THTMLBuffer& page, TNodSpriteExt& sprite, bool connected,
                      const TSpriteModule& module, std::span<const TSpriteModulePoint> points);
void SpriteShowValveActuator(THTMLBuffer& page, TNodSpriteSVA& sprite, bool closing, bool opening,
                             double measured, double set_point, bool stopped, uint8_t mode);
