// TRessSprite: what a resource asks of its synoptic sprite.
//
// Contract. The synoptic layer's sprite base derives from TRessSprite; a
// resource's "Sprite" child (property 26) is made only of a class that
// derives from it. When a page draws the resource (TNodRess::UpdateSprite),
// the resource hands its values and the answer being written to its sprite
// through the show operation of its kind of value: digital
// (value and both state texts), analog (TRessAnalogShow), text, counter
// (TRessCounterShow) or planning (label and value text). A sprite
// overrides the one it draws; the others do nothing, so one base serves the
// three families. The class is abstract: no node of it is made as such.
// A sprite draws only into the answer it is handed: a value that changes
// outside a request draws nothing anywhere.
//
// Sprites have no persistent class id (a sprite exists only as a resource's
// child), so the digital, analog and text sprite classes of the basic points
// are registered by slot (ress_plugin_classes.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "tree/core/node.h"

class THTMLBuffer;

// What an analog sprite shows.
struct TRessAnalogShow {
  int IntegerDigits = 0;
  int Decimals = 0;
  uint8_t ThresholdState = 0;
  std::string_view Unit;
  bool Forced = false;
  double Low = 0;  // thresholds
  double High = 0;
  double Hysteresis = 0;
  double RangeMax = 0;
  double RangeMin = 0;
  double Value = 0;
};

// What a counter sprite shows: the value already formatted with the
// counter's digit counts, its unit, the last shot and delta, and the
// command inputs.
struct TRessCounterShow {
  std::string_view ValueText;
  std::string_view Unit;
  double Delta = 0;
  double Shot = 0;
  bool Inhibition = false;
  bool Set = false;
  bool Clear = false;
  bool CountingDown = false;
};

class TRessSprite : public TNodMajor {
  BRIXY_NOD_CLASS(TRessSprite)

 public:
  virtual void ShowDigital(THTMLBuffer& /*page*/, bool /*value*/, std::string_view /*false_text*/,
                           std::string_view /*true_text*/, bool /*forced*/) {}
  virtual void ShowAnalog(THTMLBuffer& /*page*/, const TRessAnalogShow& /*show*/) {}
  virtual void ShowText(THTMLBuffer& /*page*/, std::string_view /*text*/, bool /*forced*/) {}
  virtual void ShowCounter(THTMLBuffer& /*page*/, const TRessCounterShow& /*show*/) {}
  // A planning's label and current value text.
  virtual void ShowPlanning(THTMLBuffer& /*page*/, std::string_view /*label*/,
                            std::string_view /*value_text*/) {}

 protected:
  TRessSprite() = default;
};
