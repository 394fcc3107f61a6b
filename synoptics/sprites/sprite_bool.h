// The Boolean sprites: a two-state value drawn as one of fifteen plant
// symbols (or two pictures of the user's library), optionally followed by the
// state's label.
//  - TNodSpriteBool: digital set points and the site network's digital
//    points (SpriteShowDigital);
//  - TNodSpriteVBool: the basic digital resources, with their working mode
//    (SpriteShowDigitalRess);
//  - TNodSpriteIEBool: digital import/export points, which pick one of their
//    four values to show (SpriteShowDigitalIE).
#pragma once

#include <cstdint>
#include <string_view>

#include "synoptics/sprites/sprite_base.h"
#include "tree/core/prop_table.h"

// Property indexes.
enum : int32_t {
  kSprBoolStyle = 2,     // "Value": -1 custom pictures, 0..14 styles
  kSprBoolLabel = 3,     // "Libelle"
  kSprBoolBreaker = 4,   // 0 "False/True", 1 "Off/On"
  kSprBoolValve = 5,     // 0 "Ball Valve", 1 "Flap Valve"
  kSprBoolLedTrue = 6,   // LED colours 0..11
  kSprBoolLedFalse = 7,
  kSprBoolIconFalse = 8,  // library picture numbers
  kSprBoolIconTrue = 9,
  kSprBoolManual = 11,   // draw the working mode
  kSprBoolMode = 12,     // false stopped/running wording, true normal/fault
  kSprBoolKind = 13,     // value to display: 0 input, 1 export, 2 import, 3 output
};

// Which of an import/export point's values a sprite shows.
enum : int8_t { kSprIEInput = 0, kSprIEExport = 1, kSprIEImport = 2, kSprIEOutput = 3 };
// The point's own kind.
enum : uint8_t { kSprIEBothWays = 0, kSprIEImportOnly = 1, kSprIEExportOnly = 2 };
// The value to display that a point of that kind allows.
int8_t SpriteIEKindAllowed(int8_t shown, uint8_t point_kind);

class TNodSpriteBool : public TNodSprite {
  BRIXY_NOD_CLASS(TNodSpriteBool)

 public:
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  void ShowDigital(THTMLBuffer& page, bool value, std::string_view false_text,
                   std::string_view true_text, bool forced) override;

  // The state picture of the value (0 for none).
  uint32_t StatePicture(bool value) const;
  bool WithLabel() const { return label_; }

 protected:
  TNodSpriteBool() = default;
  // The style select and the rows that depend on the style.
  void StyleRows(THTMLBuffer& page, bool own_label);

 private:
  int8_t style_ = 0;
  bool label_ = false;
  int8_t breaker_ = 0;
  int8_t valve_ = 0;
  int8_t led_true_ = 5;
  int8_t led_false_ = 1;

  static const TPropTable<TNodSpriteBool>& Props();
};

class TNodSpriteVBool : public TNodSpriteBool {
  BRIXY_NOD_CLASS(TNodSpriteVBool)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;
  void ShowDigital(THTMLBuffer& page, bool value, std::string_view false_text,
                   std::string_view true_text, bool forced) override;

  bool Manual() const { return manual_; }
  bool FaultWording() const { return mode_; }

 protected:
  TNodSpriteVBool() = default;

 private:
  bool manual_ = false;
  bool mode_ = false;

  static const TPropTable<TNodSpriteVBool>& Props();
};

class TNodSpriteIEBool : public TNodSpriteBool {
  BRIXY_NOD_CLASS(TNodSpriteIEBool)

 public:
  void Action(int action) override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  void HtmlSettings(THTMLBuffer& page) override;

  // The point's kind changed (import only keeps Kind at 2 or 3, export only
  // at 0 or 1).
  void SetIEKind(uint8_t kind);
  int8_t Kind() const { return kind_; }
  bool Manual() const { return manual_; }
  bool FaultWording() const { return mode_; }

 protected:
  TNodSpriteIEBool() = default;

 private:
  bool manual_ = false;
  bool mode_ = false;
  int8_t kind_ = kSprIEOutput;
  uint8_t ie_kind_ = kSprIEBothWays;

  void KeepKind();
  static const TPropTable<TNodSpriteIEBool>& Props();
};

// The show routines (one strip each).
void SpriteDigitalPicture(THTMLBuffer& page, TNodSpriteBool& sprite, bool value,
                          std::string_view false_text, std::string_view true_text);
void SpriteShowDigital(THTMLBuffer& page, TNodSpriteBool& sprite, bool value,
                       std::string_view false_text, std::string_view true_text);
void SpriteShowDigitalRess(THTMLBuffer& page, TNodSpriteVBool& sprite, bool value,
                           std::string_view false_text, std::string_view true_text,
                           uint8_t forcing);
void SpriteShowDigitalIE(THTMLBuffer& page, TNodSpriteIEBool& sprite, bool input, bool exported,
                         bool imported, bool output, std::string_view false_text,
                         std::string_view true_text, uint8_t forcing);
// The settings rows of "Value to display" (select of property index) by the
// point's kind, and the label row that names the chosen value.
void SpriteIEKindRows(THTMLBuffer& page, TNodSprite& sprite, int32_t index, uint8_t point_kind,
                      int8_t shown, int32_t status_index, bool manual, int32_t mode_index);
