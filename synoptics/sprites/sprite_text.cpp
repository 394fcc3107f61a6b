/*
 * Draws a resource's text in a styled box and edits the style. TNodSpriteStr holds the font,
 * colours and border and builds the box in StyledBox; the other two classes add a mode picture,
 * and TNodSpriteIEStr also chooses which of four texts to show. A show routine begins the row, may
 * add the mode cell, lets StyledBox write the text and then closes the outer table itself.
 * Settings follow the same layering, with StyleRows shared by the three classes.
 */
#include "synoptics/sprites/sprite_text.h"

#include "kernel/lib/dictionary.h"
#include "kernel/lib/file_ids.h"
#include "kernel/lib/text_ops.h"
#include "synoptics/sprites/sprite_base.h"
#include "synoptics/sprites/sprite_bool.h"
#include "synoptics/sprites/sprite_texts.h"
#include "tree/values/typed_props.h"
#include "web/toolkit/html_buffer.h"

BRIXY_NOD_CLASS_DEFINE(TNodSpriteStr, TNodSprite)
BRIXY_NOD_CLASS_DEFINE(TNodSpriteVStr, TNodSpriteStr)
BRIXY_NOD_CLASS_DEFINE(TNodSpriteIEStr, TNodSpriteStr)

// ---- TNodSpriteStr -------------------------------------------------------------------

void TNodSpriteStr::Action(int action) {
  // The base goes first so that its children, if it makes some, precede the style properties in
  // the stored order.
  TNodSprite::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodSpriteStr::PropertyName(int32_t index) const {
  // Rows of this table win; an index without a name goes to the base sprite.
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSprite::PropertyName(index) : TNodName(name);
}

const TPropTable<TNodSpriteStr>& TNodSpriteStr::Props() {
  using P = TProps<TNodSpriteStr>;
  using T = TNodSpriteStr;
  using namespace virtual_prop_classes;
  // FontStyle is limited to 0 to 3, matching the four font entries in StyledBox and the four
  // choices in StyleRows.
  static constexpr TPropRow<T> kRows[] = {
      P::Small({kSprStrFontStyle, kVSmall, kSpritePropFlags, 0}, &T::font_style_, 0, 3)
          .Named("FontStyle"),
      P::Text({kSprStrTextColor, kVString, kSpritePropFlags, 0}, &T::text_colour_, 255)
          .Named("TextColor"),
      P::Bool({kSprStrBackground, kVBool, kSpritePropFlags, 0}, &T::background_)
          .Named("Background"),
      P::Text({kSprStrBackColor, kVString, kSpritePropFlags, 0}, &T::back_colour_, 255)
          .Named("BackColor"),
      P::Bool({kSprStrBorder, kVBool, kSpritePropFlags, 0}, &T::border_).Named("Border"),
      P::Text({kSprStrFrameColor, kVString, kSpritePropFlags, 0}, &T::frame_colour_, 255)
          .Named("FrameColor"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpriteStr::GetProperty(int32_t index, TVODRecord& rec) {
  // An answer from the table stands even if it is false; the base is asked only when the table
  // gives none.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSprite::GetProperty(index, rec);
}

bool TNodSpriteStr::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSprite::SetProperty(index, rec);
}

void TNodSpriteStr::ShowText(THTMLBuffer& page, std::string_view text, bool forced) {
  (void)forced;
  // A plain text sprite has no mode cell, so forced has no use here; TNodSpriteVStr overrides this
  // to show it.
  SpriteShowText(page, *this, text);
}

void TNodSpriteStr::StyledBox(THTMLBuffer& page, std::string_view text) {
  // The box is a small table inside this cell. StyledBox closes the cell and the row as well as
  // the inner table, so callers must not close the row again.
  OpenCell(page, 0, 0);
  // The style attribute stays open while the parts below are appended; the quote that ends it is
  // written after the font. Each part must therefore end with its own semicolon.
  std::string css = "<table cellspacing=\"0\" style=\"text-align:center;font-size:12px;" +
                    SpriteForeground(text_colour_);
  if (background_) css += SpriteBackground(back_colour_);
  if (border_) {
    // The frame colour goes through the colour rule: a setting never brings
    // its own declarations into the style.
    const int32_t colour = ColorFromText(frame_colour_, -1);
    css += "border:2px solid " + (colour >= 0 ? ColorToText(colour) : std::string("transparent")) + ";";
  } else {
    css += "border:0px;";
  }
  // Bit 0 of the style is bold and bit 1 italic, so 3 is both.
  static constexpr std::string_view kFont[] = {"", "font-weight:Bold;", "font-style:italic;",
                                              "font-weight:Bold;font-style:italic;"};
  // The mask keeps the index within the four entries.
  css += kFont[font_style_ & 3];
  page.WriteMarkup(css + "\"><tr><td>");
  // The text comes from the resource (often a remote or field value): it is
  // escaped like any other text.
  page.WriteText(StrEllipsis(text, kSpriteTextMax));
  page.WriteMarkup("</td></tr></table></td></tr>");
}

void TNodSpriteStr::StyleRows(THTMLBuffer& page) {
  // "Gras", "Italique", "Gras et italique".
  SelectRow(page, kSprTextStyle, kSprStrFontStyle, 0,
            {"---", TLangText{101828}, TLangText{101840}, TLangText{101858}});
  ColourPickers(page, {{kSprStrTextColor, kSprTextColour}});
  PropRow(page, kSprBackground, kSprStrBackground);
  // The picker shows only while the background is on; the chosen colour is kept in the meantime.
  // The border below works the same way.
  if (background_) ColourPickers(page, {{kSprStrBackColor, kSprBackgroundColour}});
  PropRow(page, kSprBoard, kSprStrBorder);
  if (border_) ColourPickers(page, {{kSprStrFrameColor, kSprBorderColour}});
}

void TNodSpriteStr::HtmlSettings(THTMLBuffer& page) {
  StyleRows(page);
}

// ---- TNodSpriteVStr --------------------------------------------------------------------

void TNodSpriteVStr::Action(int action) {
  // The style properties 2 to 7 are declared by the base call, then State is added as 9.
  TNodSpriteStr::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodSpriteVStr::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSpriteStr::PropertyName(index) : TNodName(name);
}

const TPropTable<TNodSpriteVStr>& TNodSpriteVStr::Props() {
  using P = TProps<TNodSpriteVStr>;
  using T = TNodSpriteVStr;
  using namespace virtual_prop_classes;
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kSprStrState, kVBool, kSpritePropFlags, 0}, &T::state_).Named("State"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpriteVStr::GetProperty(int32_t index, TVODRecord& rec) {
  // State is answered here and the style properties by TNodSpriteStr, which passes on what it does
  // not know.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSpriteStr::GetProperty(index, rec);
}

bool TNodSpriteVStr::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSpriteStr::SetProperty(index, rec);
}

void TNodSpriteVStr::ShowText(THTMLBuffer& page, std::string_view text, bool forced) {
  // Goes through the routine that can draw the mode cell; whether it appears depends on State().
  SpriteShowTextRess(page, *this, text, forced);
}

void TNodSpriteVStr::HtmlSettings(THTMLBuffer& page) {
  // The mode switch is put above the shared style rows, whose base HtmlSettings is not called.
  PropRow(page, kSprResourceStatus, kSprStrState);
  StyleRows(page);
}

// ---- TNodSpriteIEStr ---------------------------------------------------------------------

void TNodSpriteIEStr::Action(int action) {
  // Base first: the stored order is 2 to 7, then State as 8 and Kind as 9.
  TNodSpriteStr::Action(action);
  if (action == kActCreate) Props().Declare(*this);
}

TNodName TNodSpriteIEStr::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodSpriteStr::PropertyName(index) : TNodName(name);
}

const TPropTable<TNodSpriteIEStr>& TNodSpriteIEStr::Props() {
  using P = TProps<TNodSpriteIEStr>;
  using T = TNodSpriteIEStr;
  using namespace virtual_prop_classes;
  // Storing Kind is followed by KeepKind, so a value within 0 to 3 that the resource's direction
  // does not allow is corrected at once.
  static constexpr TPropRow<T> kRows[] = {
      P::Bool({kSprStrIEState, kVBool, kSpritePropFlags, 0}, &T::state_).Named("State"),
      P::Small({kSprStrKind, kVSmall, kSpritePropFlags, 0}, &T::kind_, 0, 3)
          .Then(&T::KeepKind)
          .Named("Kind"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodSpriteIEStr::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodSpriteStr::GetProperty(index, rec);
}

bool TNodSpriteIEStr::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodSpriteStr::SetProperty(index, rec);
}

// Both a change of kind_ and a change of ie_kind_ come through here, which keeps the pair
// consistent.
void TNodSpriteIEStr::KeepKind() { kind_ = SpriteIEKindAllowed(kind_, ie_kind_); }

void TNodSpriteIEStr::SetIEKind(uint8_t kind) {
  // ie_kind_ has to be stored first, as KeepKind reads it. A kind_ replaced here is not
  // remembered, so widening the direction later does not bring the old choice back.
  ie_kind_ = kind;
  KeepKind();
}

void TNodSpriteIEStr::HtmlSettings(THTMLBuffer& page) {
  const bool import_only = ie_kind_ == kSprIEImportOnly;
  const bool export_only = ie_kind_ == kSprIEExportOnly;
  // Choices that do not apply are left blank rather than removed, so the others keep their
  // positions. With import only, the third and fourth entries remain and still stand for 2 and 3.
  SelectRow(page, kSprValueToDisplay, kSprStrKind, 0,
            {import_only ? std::string_view() : std::string_view(kSprInputCaption),
             import_only ? std::string_view() : std::string_view(kSprExportCaption),
             export_only ? std::string_view() : std::string_view(kSprImport),
             export_only ? std::string_view() : std::string_view(kSprOutputCaption)});
  // The status row is offered for the exported value alone, the one kind for which
  // SpriteShowTextIE draws a mode picture.
  if (kind_ == kSprIEExport) PropRow(page, kSprValueStatus, kSprStrIEState);
  StyleRows(page);
}

// ---- show routines ---------------------------------------------------------------------------

void SpriteShowText(THTMLBuffer& page, TNodSpriteStr& sprite, std::string_view text) {
  sprite.BeginRow(page);
  sprite.StyledBox(page, text);
  // StyledBox has already closed the row, so this ends the table directly instead of calling
  // EndRow.
  page.WriteMarkup("</table>");
}

void SpriteShowTextRess(THTMLBuffer& page, TNodSpriteVStr& sprite, std::string_view text,
                        bool forced) {
  sprite.BeginRow(page);
  // The mode cell must come before StyledBox, which closes the row.
  if (sprite.State()) sprite.ModeCell(page, forced);
  sprite.StyledBox(page, text);
  page.WriteMarkup("</table>");
}

void SpriteShowTextIE(THTMLBuffer& page, TNodSpriteIEStr& sprite, std::string_view input,
                      std::string_view exported, std::string_view imported, std::string_view output,
                      bool export_forced) {
  // The order follows the values of Kind and the choices in HtmlSettings: input, export, import,
  // output. Changing one means changing the others.
  const std::string_view texts[] = {input, exported, imported, output};
  const int8_t kind = sprite.Kind();
  sprite.BeginRow(page);
  // Needs both the export kind and the State setting. The hint joins the export caption with the
  // manual or automatic text, and the picture follows the same flag.
  if (kind == kSprIEExport && sprite.State()) {
    sprite.ImageHintCell(
        page, export_forced ? kSpriteModeManual : kSpriteModeAuto,
        std::string(GetLangText(kTxtSpriteExport)) + ": " +
            std::string(GetLangText(export_forced ? kTxtSpriteForcedManual : kTxtSpriteAutomatic)));
  }
  // The mask bounds the index to the four texts, so kind 2 shows the imported one.
  sprite.StyledBox(page, texts[kind & 3]);
  page.WriteMarkup("</table>");
}
