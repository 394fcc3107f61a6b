// TNodPropGridPref: a user's set-up of a grid (which column stands in which
// place, small or bold row text), kept as a property child of the node that
// owns the grid and applied by THTMLGrid::ApplyPrefs.
//
// The value is a text computed from the fields and parsed into them:
//   ["S;"]["B;"] "|" key "|" key "|" ...
// (small text, bold text, then the key of each chosen column in place
// order). Keys, not numbers, are stored, so a catalogue may be renumbered
// without losing saved choices; an unknown key is dropped on the next read.
//
// Each grid kind has its own subclass (in the subsystem of its grid) that
// names its catalogue: PrefColumnKey and PrefColumnCaption, and the
// catalogue size, places and defaults set in its create action.
//
// The property has an editor page of its own; its post is applied only for
// a user who may edit the property.
#pragma once

#include <cstdint>
#include <string>

#include "tree/values/typed_props.h"

class THTMLBuffer;

inline constexpr int32_t kClassIdGridPref = 85;

class TNodPropGridPref : public TNodPropVirtualString {
  BRIXY_NOD_CLASS(TNodPropGridPref)

 public:
  static constexpr int kMaxPlaces = 30;

  // Value type String, class id 85, icon 162420, label "Table set-up".
  static void Describe(TNodDescriptor& d);

  // The value text, always.
  bool GetValue(TVODRecord& rec) override;
  // The record as text, parsed; always succeeds.
  bool SetValue(const TVODRecord& rec) override;
  void HtmlPage(THTMLBuffer& page) override;

  // Key (at most 19 characters) of column n; empty for an unknown n.
  virtual std::string PrefColumnKey(int n) const;
  // Dictionary text id of column n's caption; 0 for an unknown n.
  virtual uint32_t PrefColumnCaption(int n) const;

  // Applies the editor page's posted fields when the request may edit the
  // property; answers false (the page is written after it).
  bool HandlePost(THTMLBuffer& page);
  // The editor's sections; two_per_row puts two places in each row.
  void WriteEditor(THTMLBuffer& page, bool two_per_row);

  std::string ValueText() const;
  void ParseValueText(std::string_view text);

  uint8_t PrefHide() const { return pref_hide_; }
  int PrefSlots() const { return pref_slots_; }
  int PrefCatalogue() const { return pref_catalogue_; }
  // Column number of place 1..30; 0 for none or outside.
  int PrefColumn(int place) const;
  bool SmallText() const { return small_text_; }
  bool BoldText() const { return bold_text_; }

  // Set-up by the subclass's create action (and by owners: bit 1 of the
  // hide set after declaring the property).
  void SetPrefHide(uint8_t hide) { pref_hide_ = hide; }
  void SetPrefSlots(int slots);
  void SetPrefCatalogue(int size);
  void SetPrefColumn(int place, int column);
  void SetSmallText(bool on) { small_text_ = on; }
  void SetBoldText(bool on) { bold_text_ = on; }

 protected:
  TNodPropGridPref() = default;

 private:
  // Whether the request's user may change this property.
  bool MayEdit(const THTMLBuffer& page) const;
  void WritePlaceSelect(THTMLBuffer& page, int place, bool enabled);

  uint8_t pref_hide_ = 0;  // bit 0 hides the columns, bit 1 the text style
  uint8_t pref_columns_[kMaxPlaces] = {};
  uint8_t pref_slots_ = 0;
  uint8_t pref_catalogue_ = 0;
  bool small_text_ = false;
  bool bold_text_ = false;
};

// Registers the class under its class id.
void RegisterWebControlsClasses();
