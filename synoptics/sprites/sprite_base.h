// TNodSprite: the small live picture of one resource, and the drawing
// vocabulary every sprite family composes.
//
// A sprite is the resource's child "Sprite" (property 26); the resource
// makes it, frees it and asks it to draw itself while a page is written
// (TRessSprite, resources/ress_sprite.h). The sprite keeps only its display
// settings as properties; it has no script and never sends a command.
//
// Drawing. Every operation appends to the answer it is handed (the page
// being written); a sprite keeps no page of its own, so a resource whose
// value changes outside a request has nowhere to draw. A family's show
// routine writes one strip: BeginRow, its cells, then "</tr></table>"
// (EndRow). Pictures are built-in file ids (0 draws nothing); colours are the
// toolkit's colour texts ("" or "." keep the default, "---" none, else six
// hex digits after an optional "#"); a colour that resolves to none writes
// no declaration. Texts shown as content are escaped; texts set into style
// attributes are colours read back through ColorFromText, so nothing from a
// setting reaches the markup as written.
//
// Settings. HtmlSettings runs while the page's node (PageNode) is the sprite,
// so the toolkit's property rows and selects name the sprite's property
// nodes by their full paths; a posted form stores the values through the
// properties.
//
// Main thread only, while one page is written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <initializer_list>
#include <utility>

#include "resources/ress_sprite.h"
#include "tree/core/node_props.h"

class THTMLBuffer;

// Flags of the sprites' stored settings.
inline constexpr uint8_t kSpritePropFlags = kPropFlagsStored;

// The resource's low and high thresholds (hysteresis is not drawn).
struct TSpriteThresholds {
  double Low = 0;
  double High = 0;
};

// The geometry of a scale drawn over width pixels: the cursor's position and
// the sizes of the low, middle and high zones. A size of -1 draws neither the
// zone nor its separator line; 0 draws the separator only.
struct TScaleZones {
  int32_t Cursor = 0;
  int32_t Low = 0;
  int32_t Middle = 0;
  int32_t High = 0;
};

TScaleZones ScaleZones(int32_t width, double value, double max, double min,
                       const TSpriteThresholds& thresholds);
// The cursor alone (no thresholds): 0 up to min, width from max, else the
// truncated linear position; a zero span counts as 1.
int32_t ScalePosition(int32_t width, double value, double max, double min);

// Forcing of a digital resource (working mode).
enum : uint8_t { kSpriteForcingAuto = 0, kSpriteForcingTrue = 1, kSpriteForcingFalse = 2 };

// The picture picker of the settings rows (a property's input beside the
// picture library's chooser), written by the explorer's layer; without one
// the row is a plain property row.
using TSpritePicturePickerWriter = void (*)(THTMLBuffer& page, TNod* property, int32_t width);
void SetSpritePicturePickerWriter(TSpritePicturePickerWriter writer);

class TNodSprite : public TRessSprite {
  BRIXY_NOD_CLASS(TNodSprite)

 public:
  static void Describe(TNodDescriptor& d);

  // A posted field key of the sprite tab; nothing in the base.
  virtual void HandleFormValue(std::string_view key, std::string_view value);
  virtual void HtmlToolButtons(THTMLBuffer& /*page*/) {}
  // The family's settings rows; nothing in the base.
  virtual void HtmlSettings(THTMLBuffer& /*page*/) {}

  // ---- the drawing vocabulary ---------------------------------------------
  void BeginRow(THTMLBuffer& page);
  void EndRow(THTMLBuffer& page);
  void Image(THTMLBuffer& page, uint32_t picture, uint32_t title_id, std::string_view left,
             std::string_view right);
  void ImageHint(THTMLBuffer& page, uint32_t picture, std::string_view title, std::string_view left,
                 std::string_view right);
  void ImagePopup(THTMLBuffer& page, uint32_t picture, std::string_view url, std::string_view title,
                  std::string_view left, std::string_view right);
  void ImageCell(THTMLBuffer& page, uint32_t picture, uint32_t title_id);
  void ImageHintCell(THTMLBuffer& page, uint32_t picture, std::string_view title);
  void ImagePopupCell(THTMLBuffer& page, uint32_t picture, std::string_view url,
                      std::string_view title);
  void Label(THTMLBuffer& page, std::string_view text, std::string_view left,
             std::string_view right);
  void LabelCell(THTMLBuffer& page, std::string_view text);
  void ImageLabelCells(THTMLBuffer& page, uint32_t picture, uint32_t title_id,
                       std::string_view text);
  void ImageHintLabelCells(THTMLBuffer& page, uint32_t picture, std::string_view title,
                           std::string_view text);
  void ImagePopupLabelCells(THTMLBuffer& page, uint32_t picture, std::string_view url,
                            std::string_view title, std::string_view text);
  void OpenCell(THTMLBuffer& page, int32_t width, int32_t height);
  void LinkStateBox(THTMLBuffer& page, std::string_view text, bool connected);
  void CharDisplay(THTMLBuffer& page, std::string_view text, std::string_view background,
                   std::string_view foreground, bool two_colour, bool framed);
  void SegmentDisplay(THTMLBuffer& page, std::string_view text);
  void StyledText(THTMLBuffer& page, std::string_view text, std::string_view text_colour,
                  std::string_view back_colour, std::string_view border_colour, bool bold,
                  bool italic, bool has_background, bool has_border);
  void HorizontalBar(THTMLBuffer& page, std::string_view c1, std::string_view c2,
                     std::string_view c3, double value, int cursor, double max, double min,
                     uint8_t state, const TSpriteThresholds& thresholds);
  void Tank(THTMLBuffer& page, std::string_view c1, std::string_view c2, std::string_view c3,
            double value, double max, double min, uint8_t state,
            const TSpriteThresholds& thresholds);
  void Thermometer(THTMLBuffer& page, std::string_view bulb_title, std::string_view c1,
                   std::string_view c2, std::string_view c3, double value, double max, double min,
                   uint8_t state, const TSpriteThresholds& thresholds);
  void ThresholdImageCell(THTMLBuffer& page, const TSpriteThresholds& thresholds, double value);

  // The working-mode cell of a digital resource: "Automatic", or forced
  // with the state word (Fault/Work when fault_wording, else Normal/Stop),
  // prefixed with "prefix: " when a prefix is given.
  void DigitalModeCell(THTMLBuffer& page, uint8_t forcing, bool fault_wording,
                       std::string_view prefix);
  // The "Automatic" or "Forced in Manual Mode" cell.
  void ModeCell(THTMLBuffer& page, bool forced);

  // Settings rows shared by the families (PageNode is the sprite).
  void SelectRow(THTMLBuffer& page, std::string_view label, int32_t index, int32_t first,
                 std::initializer_list<std::string_view> captions);
  // A select without its own label row (for a row a caller opened).
  void Select(THTMLBuffer& page, int32_t index, int32_t first,
              std::initializer_list<std::string_view> captions);
  void PropRow(THTMLBuffer& page, std::string_view label, int32_t index);
  // A labelled picture picker for property index (HtmlFilteredPickerRow).
  void HtmlFilteredPickerRow(THTMLBuffer& page, std::string_view label, int32_t index,
                             int32_t width = 30);
  // One colour picker of a fields row (first opens it, last closes it).
  void ColourPicker(THTMLBuffer& page, int32_t index, std::string_view label, bool first,
                    bool last);
  // Colour pickers sharing one fields row.
  void ColourPickers(THTMLBuffer& page,
                     std::initializer_list<std::pair<int32_t, std::string_view>> pickers);
  int32_t PropInt(int32_t index) const;

 protected:
  TNodSprite() = default;
};

// The style of a zone cell: "background-color:#rrggbb;" or nothing.
std::string SpriteBackground(std::string_view colour);
std::string SpriteForeground(std::string_view colour);
