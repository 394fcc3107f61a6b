// Web styles: named sets of text and box attributes (TWebStyleRec, declared
// with the page toolkit) that synoptic pages, actors and menus name by path
// and that THTMLBuffer::StyleToCSS turns into CSS. They live in a styles
// folder; the last styles folder made is StylesFolder.
//
// Colours are stored as numbers (0xRRGGBB, -1 none) and clamped on entry, so
// a colour never reaches CSS as text a user typed; font names are checked by
// StyleToCSS.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tree/core/prop_table.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"
#include "web/toolkit/html_buffer.h"

// Fills a record with the "not set" values.
void InitWebStyle(TWebStyleRec& rec);
// out := base, then every value the style node sets replaces it.
void MergeWebStyle(const TNod* style, const TWebStyleRec& base, TWebStyleRec& out);

// The colour setter: a text record is read with ColorFromText (the field's
// value as default), the number clamped to -1..0xFFFFFF and stored through
// the node's setter (index 0: the node's own value).
bool PutColorValue(TNod* node, int32_t index, const TVODRecord& rec, int32_t& field);
void MakeColorValue(int32_t colour, TVODRecord& rec);

class TNodWebStyle : public TNodVarStr63 {
  BRIXY_NOD_CLASS(TNodWebStyle)

 public:
  // Value type text, class id 527, icon 158603, label "Style".
  static void Describe(TNodDescriptor& d);
  void Action(int action) override;
  TNodName PropertyName(int32_t index) const override;
  bool GetProperty(int32_t index, TVODRecord& rec) override;
  bool SetProperty(int32_t index, const TVODRecord& rec) override;
  std::string GetCaption() const override;
  TNod* CaptionNode() const override { return const_cast<TNodWebStyle*>(this); }
  // The style editor.
  void HtmlPage(THTMLBuffer& page) override;

  const TWebStyleRec& Style() const { return style_; }

 protected:
  TNodWebStyle() = default;

 private:
  TWebStyleRec style_;

  // Its own properties (tree/core/prop_table.h).
  static const TPropTable<TNodWebStyle>& Props();
};

class TNodFolderWebStyle : public TNodMajor {
  BRIXY_NOD_CLASS(TNodFolderWebStyle)

 public:
  void Action(int action) override;
  int8_t ViewLevel() const override { return 3; }
  int8_t EditLevel() const override { return 3; }
  // The list of styles (argument 1..5) or the two-frame document.
  void HtmlPage(THTMLBuffer& page) override;

 protected:
  TNodFolderWebStyle() = default;
};

// A property holding one colour shown as colour text.
class TNodPropWSColor : public TNodPropVirtualString {
  BRIXY_NOD_CLASS(TNodPropWSColor)

 public:
  bool GetValue(TVODRecord& rec) override;
  bool SetValue(const TVODRecord& rec) override;
  int32_t Color() const { return colour_; }

 protected:
  TNodPropWSColor() = default;

 private:
  int32_t colour_ = -1;
};

// The current styles folder; nil when none.
TNod* StylesFolder();

// "", "_self", "_blank", "_parent", "_top" for 0..4; empty otherwise.
std::string_view TargetName(int choice);

// One-line selects named by the node's full path with the node's value
// (clamped) selected.
// Every writer writes into the page it is handed.
void WriteFontStyleSelect(THTMLBuffer& page, TNod* node);
void WriteAlignVSelect(THTMLBuffer& page, TNod* node);
void WriteAlignHSelect(THTMLBuffer& page, TNod* node);
void WriteEffectSelect(THTMLBuffer& page, TNod* node);
void WritePositionSelect(THTMLBuffer& page, TNod* node, bool with_center);
// The style choice of a property whose text names a style's full path.
void WriteStyleSelect(THTMLBuffer& page, TNod* node);
// Label rows of the selects (label: a dictionary text id).
void WriteStyleSelectRow(THTMLBuffer& page, uint32_t label_id, TNod* node);
void WriteFontStyleSelectRow(THTMLBuffer& page, uint32_t label_id, TNod* node);
void WriteAlignVSelectRow(THTMLBuffer& page, uint32_t label_id, TNod* node);
void WriteAlignHSelectRow(THTMLBuffer& page, uint32_t label_id, TNod* node);
void WriteEffectSelectRow(THTMLBuffer& page, uint32_t label_id, TNod* node);
void WritePositionSelectRow(THTMLBuffer& page, uint32_t label_id, TNod* node, bool with_center);
// A link-target text input with a choice of targets (and, inside a synoptic
// folder, of its frame actors' names).
void WriteTargetSelect(THTMLBuffer& page, TNod* node);
void WriteTargetSelectRow(THTMLBuffer& page, uint32_t label_id, int32_t n, TNod* node);
// Stores TargetName(choice of the record) cut to 31 characters through the
// node's setter; nothing without node.
bool PutTargetName(int32_t index, const TVODRecord& rec, std::string& field, TNod* node);

// A 65-pixel window button "Styles" opening the styles folder's page.
void WriteStylesWindowButton(THTMLBuffer& page, const TNod* style);

void RegisterWebStyleClasses();
