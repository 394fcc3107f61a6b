// The block page: the block's diagram with its sources, inputs, parameters,
// picture and outputs, and the commands that move, duplicate, add and free
// blocks and toggle an input's inversion.
#include <cstdlib>
#include <string>

#include "kernel/lib/dictionary.h"
#include "logic/blocks/fnct_base.h"
#include "logic/blocks/fnct_markup.h"
#include "logic/blocks/fnct_timing.h"
#include "tree/core/class_registry.h"
#include "web/gui/gui_node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// Codes 1 to 4 go to another block. SiblingBlock switches on the same numbers, so the range and
// its cases must stay in step.
constexpr int kCmdFirst = 1;
constexpr int kCmdLast = 4;
constexpr int kCmdBack = 19;
// The code is also part of the button's field name on the page (BP_25) and comes back as the code
// given to HandleFormAction.
constexpr int kCmdAddPin = 25;
constexpr int kCmdRemovePin = 26;

// The type comes from the node's class, not from its present value, so a node keeps the same
// editor whatever it holds.
uint8_t ValueTypeOf(const TNod* node) { return node->Class().Descriptor().ValueType; }

bool IsInputPin(const TNod* node) { return node->IsA(TNodPropIOIn::StaticClass()); }
bool IsOutputPin(const TNod* node) { return node->IsA(TNodPropIOOut::StaticClass()); }

TNodLinkR* LinkOf(const TNod* node) {
  return NodCast<TNodLinkR>(node->FirstChildOfClass(TNodLinkR::StaticClass()));
}

// The sibling block chosen by commands 1 to 4 (first, previous, next, last).
TNod* SiblingBlock(TNod* self, int code) {
  // Filtering by the block class steps over siblings that are not blocks, such as other nodes in
  // the same folder.
  const TNodClass& cls = TNodFnct::StaticClass();
  switch (code) {
    case 1: return self->FirstSiblingOfClass(cls);
    case 2: return self->PrevSiblingOfClass(cls);
    case 3: return self->NextSiblingOfClass(cls);
    default: return self->LastSiblingOfClass(cls);
  }
}

// Toggles the inversion named by "INV": only a posted request of a user of
// level 3 or more carrying the session's token, and only the "Not" of a
// link of one of this block's pins (the safe form of the inversion click).
void ToggleInversion(TNodFnct& block, THTMLBuffer& page) {
  if (!page.HasQueryParam("INV")) return;
  TNod* node = page.QueryParamNod("INV", TNod::StaticClass());
  // The parameter is removed as soon as it is read, before the checks, so a refused request does
  // not keep it either.
  page.DeleteQueryParam("INV");
  // Rewiring a block is an installer's (level 3) on top of the shared check.
  if (node == nullptr || page.UserLevel < 3 || !page_access::MayPostChange(page, *node)) return;
  // INV can name a node anywhere in the tree. Only property 1 of a dynamic link inside this block
  // passes, which is the node whose path HtmlInputRow puts in the click; for another node nothing
  // changes.
  if (!node->IsWithin(&block) || NodCast<TNodLinkRCplDyn>(node->Parent()) == nullptr ||
      node->PropertyIndex() != 1) {
    return;
  }
  // This flips the value instead of setting it, so sending the same request twice restores the
  // first state.
  node->SetBoolean(!node->AsBoolean());
}

}  // namespace

// Changes are made first and the page is drawn last, so the diagram shows the block as the request
// left it. Going to a sibling block or back to the parent ends the method before this block is
// drawn.
void TNodFnct::HtmlPage(THTMLBuffer& page) {
  KillQueryNod(page);
  ToggleInversion(*this, page);
  KillQueryNod(page);

  if (page.Arg >= 4 && page.Arg <= 8) {
    // Moving, duplicating and freeing change the tree: only a posted request
    // of a user of level 3 or more with the session's token does them.
    TNod* item = page.ItemNod(TNodFnct::StaticClass());
    if (item != nullptr && item->Parent() != nullptr && page.UserLevel >= 3 &&
        page_access::MayPostChange(page, *item)) {
      // Arg 4 also gets here and falls to the default, which changes nothing; 5 to 8 are the
      // actions.
      switch (page.Arg) {
        case 5: item->MoveAmongSiblings(1); break;
        case 6: item->MoveAmongSiblings(2); break;
        case 7: item->Duplicate(NumberedChildName("F", 4)); break;
        case 8: TNod::Free(item); break;
        default: break;
      }
    }
    // Refused or done, the request goes on as Arg 4. That value lets the loop below accept the
    // field key, and it keeps HtmlBlockDiagram, which draws for Arg 0 only, from drawing.
    page.Arg = 4;
  }

  if (page.HasPostedValues()) {
    std::string value;
    uint8_t code = 0;
    while (page.NextCommand(value, 255, code)) {
      if (code >= kCmdFirst && code <= kCmdLast) {
        // At the end of the row there is no other block, or the answer is this block itself. The
        // command is then skipped and this page is drawn. When another block is found, its page
        // replaces this one and the remaining commands are not read.
        if (TNod* other = SiblingBlock(this, code); other != nullptr && other != this) {
          page.RenderNodPage(other, page.Arg);
          return;
        }
        continue;
      }
      if (code == kCmdFieldKey && page.Arg == 4) {
        // The field key (0, 1) carries the class id of a block to add.
        if (page.FieldCodeA == 0 && page.FieldCodeB == 1 && page.UserLevel >= 3) {
          const int32_t id = std::atoi(value.c_str());
          const TNodClass& cls = NodClassByID(id);
          // Text that is not a number becomes 0 in atoi. The id must be a known class and also a
          // kind of block, so a posted number cannot add some other sort of node here.
          if (NodClassKnown(id) && cls.InheritsFrom(TNodFnct::StaticClass())) {
            AddChild(cls, NumberedChildName("F", 4), true);
          }
        }
        continue;
      }
      HandleFormAction(page, code, value);
    }
  }
  // HandleFormAction sets Arg to 1 after writing a redirect. Leaving here keeps the Clear below
  // from wiping it out.
  if (page.Arg == 1) return;

  page.Clear();
  page.SetCompact();
  WriteParamShowHideScript(page, "300", "25");
  std::array<bool, 32> buttons{};
  buttons[kActionRefresh] = buttons[kActionCancel] = buttons[kActionEnable] =
      buttons[kActionBack] = true;
  ExtraText(page, buttons);
  // The mask is built after ExtraText has been given the flags, so a button it turns on or off
  // there is reflected in the form's title bar. Formula blocks, for instance, show neither Cancel
  // nor Enable.
  uint64_t actions = 0;
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i]) actions |= ActionBit(int(i));
  }
  std::string title(GetName().View());
  title += ": ";
  title += GetLangText(kTextFnctFunction);
  title += ' ';
  title += NodClassLabel(Class());
  page.BeginForm(title, IconID(), false, true, actions, page.Arg, this);
  page.BeginTabBar();
  page.EndTabBar();

  // The block is computed for the drawing, so the values are current even if it never ran. For a
  // block with memory this is a real pass: on a D flip-flop in edge mode it uses up a rise of C.
  // It runs even when the diagram is then left out.
  Compute();
  HtmlBlockDiagram(page);
}

// The base knows only the back button. Setting Arg to 1 tells HtmlPage that the answer is already
// written; a block without a parent has nowhere to go back to and stays on its page.
void TNodFnct::HandleFormAction(THTMLBuffer& page, uint8_t code, std::string_view value) {
  (void)value;
  if (code == kCmdBack && Parent() != nullptr) {
    page.WriteRedirect(Parent(), 0, "");
    page.Arg = 1;
  }
}

// The empty row is 30 pixels high, like the row of buttons in TNodFnctDynIO, so the diagram starts
// at the same height with or without them. It spans the three columns: sources, box and values.
void TNodFnct::HtmlDiagramHeader(THTMLBuffer& page) {
  Markup(page, "<tr><td colspan=\"3\" style=\"height:30px\"></td></tr>");
}

// The children are walked once per column and each pass picks its own kind. The passes share the
// same order and a row height of 25 pixels, which is what puts a source beside its input and a
// value beside its output.
void TNodFnct::HtmlBlockDiagram(THTMLBuffer& page) {
  if (!UserLevelAtLeast(page, 3) || page.Arg != 0) return;
  Markup(page, "<table class=\"fnct-diagram\" style=\"height:100%\" cellspacing=\"0\" "
               "cellpadding=\"0\" border=\"0\">");
  HtmlDiagramHeader(page);

  // Sources of the inputs.
  Markup(page, "<tr><td class=\"fnct-sources\" style=\"width:300px\" valign=\"top\"><table>");
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (IsInputPin(c)) HtmlInputRow(page, c, true);
  }
  Markup(page, "</table></td>");

  // The box: inputs, parameters, picture, outputs.
  Markup(page,
         "<td align=\"center\" valign=\"top\"><div class=\"fnct-box\" style=\"width:300px;"
         "border:1px solid #FAD278;background:white\"><table style=\"font-size:10px;"
         "background:white\"><tr><td class=\"fnct-inputs\" style=\"width:30px\" "
         "valign=\"top\"><table>");
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (IsInputPin(c)) HtmlInputRow(page, c, false);
  }
  Markup(page, "</table></td><td class=\"fnct-params\" style=\"width:1px\" valign=\"top\"><table>");
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    // Parameters are what remains after the pins and the properties of index 0 and 1 are left out.
    // The two counts are skipped by name, as the number of inputs is not edited in a field of the
    // diagram.
    if (c->PropertyIndex() <= 1 || c->IsA(TNodPropIO::StaticClass())) continue;
    const TNodName name = c->GetName();
    if (SameNodName(name.View(), "InCount") || SameNodName(name.View(), "DynVarCount")) continue;
    HtmlInputRow(page, c, false);
  }
  TFnctIconRecord rec;
  IconRecord(rec);
  Markup(page, "</table></td><td align=\"center\" style=\"border-top:1px solid #FAD278;"
               "border-bottom:1px solid #FAD278;background-image:url('" +
                   HtmlAttrEscapeRaw(LibFileURL(rec.BackgroundPicture)) +
                   "');background-repeat:repeat-y\">");
  page.WriteLibImage(rec.BoxPicture);
  Markup(page, "</td><td class=\"fnct-outputs\" style=\"width:30px\" valign=\"top\"><table>");
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (IsOutputPin(c)) HtmlOutputRow(page, c, false);
  }
  Markup(page, "</table></td></tr></table></div></td>");

  // Values of the outputs.
  Markup(page, "<td class=\"fnct-values\" valign=\"top\"><table>");
  // This repeats the test and order of the pass above, so the value in each row belongs to the
  // caption at the same height.
  for (TNod* c = FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (IsOutputPin(c)) HtmlOutputRow(page, c, true);
  }
  Markup(page, "</table></td></tr><tr><td colspan=\"3\" style=\"height:100%\"></td></tr></table>");
}

std::string TNodFnct::PinCaption(const TNod* node) const {
  // Caption id 0 means that the pin has no dictionary text; its node name is then shown, the same
  // in every language.
  const uint32_t caption = PinCaptionId(node->PropertyIndex());
  return caption != 0 ? Lang(caption) : std::string(node->GetName().View());
}

void TNodFnct::HtmlInputRow(THTMLBuffer& page, TNod* node, bool side) {
  // This test comes before the choice of column, so a BLOB is missing from both and the rows after
  // it stay level.
  if (ValueTypeOf(node) == kVtBLOB) return;
  TNodLinkR* link = LinkOf(node);
  if (side) {
    Markup(page, "<tr style=\"height:25px\"><td align=\"right\">");
    // A pin without a source still gets its row, with an empty cell, to keep the columns level.
    if (link != nullptr && link->Target() != nullptr) {
      page.WriteText(link->Target()->GetCaption());
    }
    Markup(page, "</td><td style=\"width:20px\">");
    // Only a dynamic link has an inversion, so only it gets the clickable picture; another kind of
    // link gets a plain one.
    if (auto* dyn = NodCast<TNodLinkRCplDyn>(link)) {
      TNod* inversion = dyn->PropertyNode(1);
      const std::string path = inversion != nullptr ? inversion->WebPath() : std::string();
      // The click adds INV to the form's address and submits the form, because ToggleInversion
      // refuses a plain link. The path is escaped for the script string first and for the
      // attribute second; the browser undoes them in the opposite order, so the two calls must not
      // be swapped.
      Markup(page, "<a class=\"fnct-inv\" href=\"#\" onclick=\"var f=document.forms[0];"
                   "f.action=f.action+(f.action.indexOf('?')<0?'?':'&amp;')+'INV='+"
                   "encodeURIComponent('" +
                       HtmlAttrEscapeRaw(JSEscape(path, false)) +
                       "');f.submit();return false;\">");
      page.WriteLibImageHint(dyn->Not() ? kPictureFnctNotOn : kPictureFnctNotOff,
                             GetLangText(kTextFnctReverse));
      Markup(page, "</a>");
    } else if (link != nullptr) {
      page.WriteLibImage(kPictureFnctLink);
    }
    Markup(page, "</td></tr>");
    return;
  }
  Markup(page, "<tr style=\"height:25px;font-size:12px\"><td align=\"left\"><b>");
  page.WriteText(PinCaption(node));
  Markup(page, "</b></td><td>");
  bool editable = true;
  if (link != nullptr) {
    // A pin with a connected source is shown read-only. Without one it can be edited if the page
    // and the node both allow it. Nodes that have no link, such as parameters, keep the default
    // above.
    editable = link->Target() == nullptr && page.CanEdit && node->IsSettable();
  }
  HtmlValueCell(page, node, editable);
  Markup(page, "</td></tr>");
}

void TNodFnct::HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) {
  const uint8_t type = ValueTypeOf(node);
  int size = 0;
  switch (type) {
    case kVtBoolean:
      page.WriteNodCheckBox(editable, node);
      return;
    case 2: size = 3; break;
    case 3: size = 5; break;
    case 4:
    case 5:
    case 6: size = 10; break;
    case 7: size = 15; break;
    // Types that are not listed get an empty cell, while the caller still writes the row.
    default: return;
  }
  // The field is named by the node's full path, so a posted value says which node it belongs to.
  // The selects below use the same naming.
  std::string markup = "<input type=\"text\" size=\"" + std::to_string(size) + "\" name=\"" +
                       HtmlAttrEscapeRaw(node->FullPath()) + "\" value=\"" +
                       HtmlAttrEscapeRaw(node->AsText()) + "\"";
  if (!editable) markup += " readonly style=\"color:gray;\"";
  markup += ">";
  Markup(page, markup);
}

// With side set, the row holds the value for the right-hand column; otherwise it holds the caption
// inside the box.
void TNodFnct::HtmlOutputRow(THTMLBuffer& page, TNod* node, bool side) {
  if (side) {
    Markup(page, "<tr style=\"height:25px\"><td align=\"right\">");
    page.WriteLibImage(kPictureFnctOutput);
    Markup(page, "<i>");
    page.WriteText(node->AsText());
    Markup(page, "</i></td></tr>");
    return;
  }
  Markup(page, "<tr style=\"height:25px\"><td align=\"left\"><b>");
  page.WriteText(PinCaption(node));
  Markup(page, "</b></td></tr>");
}

void TNodFnct::HtmlCaptionSelect(THTMLBuffer& page, TNod* node,
                                 std::span<const std::string_view> captions) {
  // The node holds the position in the list, so the order of the captions gives the stored number
  // its meaning. With second, minute and hour, a value of 1 selects minute. A value outside the
  // list marks no entry.
  const int selected = node->AsSmall();
  std::string markup = "<select name=\"" + HtmlAttrEscapeRaw(node->FullPath()) + "\">";
  for (size_t i = 0; i < captions.size(); ++i) {
    markup += "<option value=\"" + std::to_string(i) + "\"";
    if (int(i) == selected) markup += " selected";
    markup += ">" + HtmlEscapeText(captions[i]) + "</option>";
  }
  markup += "</select>";
  Markup(page, markup);
}

// Both lists run second, minute, hour, so a stored number means the same unit whichever wording is
// shown.
void TNodFnct::HtmlTimeBaseSelect(THTMLBuffer& page, TNod* node, bool per) {
  const std::string_view bases[] = {GetLangText(kTextFnctSecond), GetLangText(kTextFnctMinute),
                                    GetLangText(kTextFnctHour)};
  const std::string_view pers[] = {GetLangText(kTextFnctPerSecond),
                                   GetLangText(kTextFnctPerMinute), GetLangText(kTextFnctPerHour)};
  HtmlCaptionSelect(page, node, per ? std::span<const std::string_view>(pers)
                                    : std::span<const std::string_view>(bases));
}

// ---------------------------------------------------------------------------
// Dynamic pins: the add and remove buttons

void TNodFnctDynIO::HandleFormAction(THTMLBuffer& page, uint8_t code, std::string_view value) {
  TNodFnct::HandleFormAction(page, code, value);
  if (page.UserLevel < 3) return;
  // No limit is tested here; the write to the property has to keep the count in range. In the page
  // test, eleven adds starting from 2 inputs end at 8.
  if (code == kCmdAddPin) SetProperty(kPropInCount, [&] {
    TVODRecord rec;
    MakeValueShort(rec, int16_t(dyn_count_ + 1));
    return rec;
  }());
  if (code == kCmdRemovePin) SetProperty(kPropInCount, [&] {
    TVODRecord rec;
    MakeValueShort(rec, int16_t(dyn_count_ - 1));
    return rec;
  }());
}

void TNodFnctDynIO::HtmlDiagramHeader(THTMLBuffer& page) {
  if (show_count_buttons_ == 0) {
    TNodFnct::HtmlDiagramHeader(page);
    return;
  }
  Markup(page, "<tr><td colspan=\"3\" align=\"right\" style=\"height:30px\"><table><tr><td>");
  // Each button is enabled only while its step is possible: at 8 inputs adding is off, and at the
  // minimum removing is off.
  page.WriteImageButton(kCmdAddPin, kPictureFnctAdd, dyn_count_ < kDynMax, add_hint_id_);
  Markup(page, "</td><td>");
  page.WriteImageButton(kCmdRemovePin, kPictureFnctRemove, dyn_min_ < dyn_count_,
                        remove_hint_id_);
  Markup(page, "</td><td></td><td></td></tr></table></td></tr>");
}

// ---------------------------------------------------------------------------
// Family editors

void TNodFnctGPulseSync::HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) {
  // A case that returns has written the whole cell, possibly as nothing; one that breaks falls
  // through to the ordinary editor at the end.
  switch (node->PropertyIndex()) {
    case kPropTopUnit: {
      const std::string_view units[] = {
          GetLangText(kTextFnctNo),   GetLangText(kTextFnctSecond), GetLangText(kTextFnctMinute),
          GetLangText(kTextFnctHour), GetLangText(kTextFnctDay),    GetLangText(kTextFnctMonth),
          GetLangText(kTextFnctYear)};
      HtmlCaptionSelect(page, node, units);
      return;
    }
    case kPropTopValue: {
      // Units 4 to 6 (day, month, year) have one fixed moment each and offer no choice.
      // Subtracting 4 gives the text: month, 5, takes entry 1. The table has three entries, so a
      // new unit needs a text here as well.
      if (top_unit_ >= 4) {
        static constexpr uint32_t kFixed[] = {kTextFnctAtMidnight, kTextFnctFirstAtMidnight,
                                              kTextFnctJanuaryAtMidnight};
        page.WriteText(GetLangText(kFixed[top_unit_ - 4]));
        return;
      }
      if (top_unit_ == 0) return;
      // Hours offer 7 choices, seconds and minutes 11. The option's value is the rank, counted
      // from 1, and the label is what TopValueOf makes of it, so the node stores the rank and not
      // the time shown.
      const int count = top_unit_ == 3 ? 7 : 11;
      std::string markup = "<select name=\"" + HtmlAttrEscapeRaw(node->FullPath()) + "\">";
      for (int i = 1; i <= count; ++i) {
        markup += "<option value=\"" + std::to_string(i) + "\"";
        if (i == top_value_) markup += " selected";
        markup += "> " + std::to_string(TopValueOf(top_unit_, int8_t(i))) + "</option>";
      }
      Markup(page, markup + "</select>");
      return;
    }
    case kPropPeriod:
      if (top_period_ == 1) {
        page.WriteText("500 Ms");
        return;
      }
      break;
    case kPropOffset:
      if (auto* pin = NodCast<TNodPropIOIn>(node); pin != nullptr && pin->IsLinked()) {
        std::string text = node->AsText();
        // A linked offset shows the pin's value and, if the block works with another one, that
        // value in brackets: a pin at 70 with offset_ at 10 reads 70 (10).
        if (double(offset_) != node->AsDouble()) text += " (" + std::to_string(offset_) + ")";
        page.WriteText(text);
        return;
      }
      break;
    default:
      break;
  }
  TNodFnct::HtmlValueCell(page, node, editable);
}

void TNodFnctDelayAbstract::HtmlValueCell(THTMLBuffer& page, TNod* node, bool editable) {
  if (node->PropertyIndex() == kPropStepTime) {
    // The step time has a fourth unit, the day, so it cannot use HtmlTimeBaseSelect, which stops
    // at the hour. The first three keep the same numbers there and here.
    const std::string_view bases[] = {GetLangText(kTextFnctSecond), GetLangText(kTextFnctMinute),
                                      GetLangText(kTextFnctHour), GetLangText(kTextFnctDay)};
    HtmlCaptionSelect(page, node, bases);
    return;
  }
  TNodFnct::HtmlValueCell(page, node, editable);
}
