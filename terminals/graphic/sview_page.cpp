// A screen view's own web page: its caption, then the folder's picture or
// the six slots, each with a preview "Aperçu" drawn as the terminal shows
// it. Changes only by a genuine post of a user who may change the view.
#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/embedded_files.h"
#include "resources/outputs/setpoint.h"
#include "resources/points/digital_point.h"
#include "resources/ress_base.h"
#include "terminals/graphic/sview.h"
#include "terminals/graphic/sview_ids.h"
#include "tree/core/root.h"
#include "tree/users/user_levels.h"
#include "tree/values/links.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// HtmlPage settles the user's rights, applies the posted fields and only then writes the page, so
// the answer to a post already shows the new values. It writes the caption itself and leaves the
// rest to the class's HtmlSections, passing on whether the user may edit. The folder writes one
// picture picker with its preview; the six-resource view writes a block per slot and ends with
// HtmlPreview. Pickers and previews both go through SViewKindImage, so a kind looks the same in
// each.
constexpr int32_t kLabelWidth = 170;
constexpr uint32_t kPickResources = 1;  // the explorer's resource branch
// The terminal picture of the folder mark.
constexpr int16_t kFolderMarkImage = 34;
constexpr uint32_t kPicBackToPanel = 159066;

// The web picture of a terminal image.
uint32_t TerminalPicture(int16_t image) { return TerminalResourceValue(image); }

// A choice among "none" and the seven kind pictures, for property n.
void PicturePickerRow(THTMLBuffer& page, uint32_t label, TNod& view, int32_t n, bool edit) {
  // A view without property n simply gets no row.
  TNod* prop = view.PropertyNode(n);
  if (prop == nullptr) return;
  const std::string current = prop->AsText();
  page.BeginLabelRow(Lang(label), 0);
  if (!edit) {
    // A reader sees the picture when the path names a known kind, otherwise the path itself, or
    // "none" when it is empty.
    const uint8_t kind = SViewPictureKind(current);
    if (kind != 0)
      page.WriteLibImage(TerminalPicture(SViewKindImage(kind, false)), "width:35px;height:35px");
    else
      page.WriteLabel(current.empty() ? Lang(kTextSVNone) : current, false, true);
    page.EndLabelRow();
    return;
  }
  // The radio buttons are named by the property's full path because ApplyPosted looks the posted
  // name up in the tree.
  const std::string name = HtmlAttrEscapeRaw(prop->FullPath());
  // The comparison is exact. A stored path that is none of the offered values leaves every button
  // unchecked; the browser then posts nothing for the group and the stored path survives.
  auto option = [&](const std::string& value, uint8_t kind) {
    page.WriteMarkup("<label class=\"svpick\"><input type=\"radio\" name=\"" + name + "\" value=\"" +
                     HtmlAttrEscapeRaw(value) + "\"" + (value == current ? " checked" : "") + ">");
    if (kind == 0)
      page.WriteText(Lang(kTextSVNone));
    else
      page.WriteLibImage(TerminalPicture(SViewKindImage(kind, false)), "width:35px;height:35px");
    page.WriteMarkup("</label> ");
  };
  option("", 0);
  for (uint8_t kind = 1; kind <= 7; ++kind) option(SViewKindPicturePath(kind), kind);
  page.EndLabelRow();
}

}  // namespace

// The rights were checked for this view alone, so only fields naming its direct children are
// applied; a path to any other node is ignored. Command keys and the session token arrive among
// the same pairs and are skipped, as they name no property.
void TNodSView::ApplyPosted(THTMLBuffer& page) {
  std::string name, value;
  page.Seek(0);
  while (page.NextPair(name, value)) {
    if (THTMLBuffer::CommandOfKey(name) != 0 || name == kSessionTokenKey) continue;
    TNod* target = Root() != nullptr ? Root()->FindByPath(name) : nullptr;
    if (target != nullptr && target->Parent() == this) page.ApplyFormField(name, value);
  }
  page.Seek(0);
}

void TNodSView::HtmlPage(THTMLBuffer& page) {
  page.PageNode = this;
  // A view is a setting of its terminal, an installer's work as in the
  // panel: the view's own edit level alone would let an operator choose
  // what the terminal shows and commands.
  TNodRessDolmec2* terminal = Terminal();
  // Inside a terminal the user must also be allowed to change that terminal; a view outside one
  // asks for the installer level only.
  const bool installer = page.UserLevel >= kUserLevelInstaller &&
                         (terminal == nullptr || page_access::MayChange(page, *terminal));
  if (installer && page_access::MayPostChange(page, *this)) ApplyPosted(page);
  const bool edit = installer && page.CanEdit && page_access::MayChange(page, *this);
  // The buffer supplies the posted pairs and also takes the new page, so it may be cleared only
  // after ApplyPosted has read them.
  page.Clear();
  // Back to the tree of the panel, whose frame shows this page.
  if (terminal != nullptr && installer) {
    const std::string panel = page.NodURL(terminal, kD2SecSViewMain, {});
    page.AddTitleButton(kPicBackToPanel, terminal->GetCaption() + " - " + Lang(kTextSVSmartview),
                        "location.href='" + JSEscapeUrl(panel) + "'");
  }
  // Refresh is offered to everyone, the enable action only to those who may edit.
  page.BeginForm(Lang(LabelID()) + " \"" + GetCaption() + "\"", kIconSView, false, true,
                 ActionBit(kActionRefresh) | (edit ? ActionBit(kActionEnable) : 0), page.Arg, this);
  page.BeginFormTable(kLabelWidth, 0);
  page.WriteSectionRowId(kTextSVProperties);
  page.WritePropInputRowId(kTextSVCaption, kSVPropCaption, 30);
  page.EndTable();
  HtmlSections(page, edit);
}

// ---------------------------------------------------------------------------
// Folder: its picture, shown when the terminal navigates by buttons.

void TNodSVFolder::HtmlSections(THTMLBuffer& page, bool edit) {
  TNodRessDolmec2* terminal = Terminal();
  // With list navigation the folder's picture is not shown, so picker and preview are both left
  // out. A folder outside a terminal still gets them.
  if (terminal != nullptr && terminal->SVMenu()) return;
  page.BeginFormTable(kLabelWidth, 0);
  PicturePickerRow(page, kTextSVFolderImage, *this, kSVPropImg, edit);
  page.BeginLabelRow(Lang(kTextSVPreview), 0);
  page.WriteMarkup(
      "<div class=\"svpreview\" style=\"position:relative;width:120px;height:120px;"
      "background:#202020\">");
  page.WriteLibImage(TerminalPicture(SViewKindImage(Kind(), false)),
                     "position:absolute;left:25px;top:22px;width:70px;height:70px");
  // The mark spans 7 to 25 px across and 74 to 92 px down, so it ends where the picture begins, at
  // its lower left.
  page.WriteLibImage(TerminalPicture(kFolderMarkImage),
                     "position:absolute;left:7px;top:74px;width:18px;height:18px");
  page.WriteMarkup("</div>");
  page.EndLabelRow();
  page.EndTable();
}

// ---------------------------------------------------------------------------
// Six resources: one block per slot, then the preview.

void TNodSV6Ress::HtmlSections(THTMLBuffer& page, bool edit) {
  page.BeginFormTable(kLabelWidth, 0);
  page.WriteSectionRowId(kTextSVParameters);
  page.EndTable();
  for (int n = 1; n <= kSVSlots; ++n) {
    // A slot whose link leads nowhere keeps its block, so that a link can be set; it shows "---"
    // and falls to the single picture picker below.
    TNodRess* ress = SlotRess(n);
    const TSlot& s = Slot(n);
    page.WriteMarkup("<div class=\"svslot\" style=\"border:1px solid #8090a0;margin:4px;"
                     "padding:4px\"><span style=\"font-size:22px;font-weight:bold;"
                     "color:#3468c0\">" + std::to_string(n) + "</span>");
    page.BeginFormTable(kLabelWidth, 0);
    page.WriteTextRowId(kTextSVResource, ress != nullptr ? ress->GetCaption() : "---");
    // Property numbers are a base plus the slot counted from 1: links take 4 to 9, kinds 10 to 15,
    // off pictures 16 to 21, on pictures 22 to 27 and texts 28 to 33. The ranges touch, so
    // counting from 0 or adding a seventh slot would run into a neighbour.
    page.WritePickerPropRowId(kTextSVLink, kSVPropLink + n, 0, kPickResources, 40);
    const std::string choices = std::string(s.kind == 0 ? "#" : "") + "0=" + Lang(kTextSVImage) +
                                "|" + (s.kind == 1 ? "#" : "") + "1=" + Lang(kTextSVText);
    page.WritePropChoiceRow(Lang(kTextSVRepresentation), kSVPropKind + n, choices, 0);
    // A text button needs no picture. Digital resources get one for each state; all others have a
    // single picture, kept in the off property, which is where SlotKind looks for it.
    if (s.kind == 1) {
      page.WritePropInputRowId(kTextSVText, kSVPropText + n, 15);
    } else if (ress != nullptr && (NodCast<TNodRessSetPointDigital>(ress) != nullptr ||
                                   NodCast<TNodRessBasicDigital_>(ress) != nullptr)) {
      PicturePickerRow(page, kTextSVImageFalse, *this, kSVPropImgOff + n, edit);
      PicturePickerRow(page, kTextSVImageTrue, *this, kSVPropImgOn + n, edit);
    } else {
      PicturePickerRow(page, kTextSVImage, *this, kSVPropImgOff + n, edit);
    }
    page.EndTable();
    page.WriteMarkup("</div>");
  }
  HtmlPreview(page);
}

void TNodSV6Ress::HtmlPreview(THTMLBuffer& page) {
  page.BeginFormTable(kLabelWidth, 0);
  page.BeginLabelRow(Lang(kTextSVPreview), 0);
  page.WriteMarkup(
      "<div class=\"svpreview\" style=\"position:relative;width:320px;height:240px;"
      "background:#202020;color:#b0b0b0;font:11px sans-serif;overflow:hidden\">"
      "<div style=\"position:absolute;left:0;top:0;width:320px;height:38px;background:#101010;"
      "color:#fff;font-size:16px;line-height:38px;text-align:center\">");
  page.WriteText(GetCaption().substr(0, 18));
  page.WriteMarkup("</div>");
  page.WriteLibImage(TerminalPicture(6), "position:absolute;left:5px;top:0;width:40px;height:40px");
  page.WriteLibImage(TerminalPicture(7), "position:absolute;left:277px;top:0;width:40px;height:40px");
  for (int n = 1; n <= kSVSlots; ++n) {
    // Three columns and two rows: slots 1 to 3 have n / 4 equal to 0 and stand at y 60, slots 4 to
    // 6 have 1 and stand at y 150. Slot 5 lands at x 125, y 150. The row formula fits six slots
    // only, as slot 8 would already give 2.
    const int x = 100 * ((n - 1) % 3) + 25;
    const int y = 90 * (n / 4) + 60;
    const std::string at = "position:absolute;left:" + std::to_string(x) + "px;top:" +
                           std::to_string(y) + "px;";
    TNodRess* ress = SlotRess(n);
    const TSlot& s = Slot(n);
    // An empty slot shows its number in a dashed box and skips the rest, which reads the resource.
    if (ress == nullptr) {
      page.WriteMarkup("<div style=\"" + at + "width:70px;height:70px;border:1px dashed #606060;"
                       "text-align:center;line-height:70px;font-size:20px\">" +
                       std::to_string(n) + "</div>");
      continue;
    }
    if (s.kind == 1) {
      page.WriteMarkup("<div style=\"" + at + "width:70px;height:70px;background:#404040;"
                       "text-align:center;line-height:70px;overflow:hidden\">");
      page.WriteText(s.text);
      page.WriteMarkup("</div>");
    } else {
      // SlotKind looks at the resource's present state, so the picture of a digital one follows
      // its value when the page is written. The kind stays 0 if SlotKind sets none.
      uint8_t kind = 0;
      SlotKind(n, *ress, kind);
      page.WriteLibImage(TerminalPicture(SViewKindImage(kind, false)),
                         at + "width:70px;height:70px");
    }
    // This stands outside the choice above, so a digital set point carries the letter on text and
    // image buttons alike. For slot 1 it lies at x 10, y 112.
    if (NodCast<TNodRessSetPointDigital>(ress) != nullptr)
      page.WriteMarkup("<div style=\"position:absolute;left:" + std::to_string(x - 15) +
                       "px;top:" + std::to_string(y + 52) + "px;font-weight:bold\">A</div>");
    page.WriteMarkup("<div style=\"position:absolute;left:" + std::to_string(x) + "px;top:" +
                     std::to_string(y + 72) + "px;width:70px;height:20px;text-align:center;"
                     "overflow:hidden\">");
    // The value is cut to nine characters to suit the 70 px width of the button; a shorter or
    // empty text passes unchanged.
    page.WriteText(ress->StatusValueText().substr(0, 9));
    page.WriteMarkup("</div>");
  }
  page.WriteMarkup("</div>");
  page.EndLabelRow();
  page.EndTable();
}
