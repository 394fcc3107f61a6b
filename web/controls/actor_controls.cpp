// The default answer of a node to a node-bound actor, its control kinds and
// the positioned writers of the synoptic pages.
#include "web/controls/actor_controls.h"

#include <algorithm>
#include <cmath>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/node.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"
#include "web/controls/actor_resources.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint32_t kTextRepresentation = 5312;
constexpr uint32_t kTextModifiable = 80482;
constexpr uint32_t kTextIconURL = 73448;
constexpr uint32_t kTextActiveIconURL = 73226;
constexpr uint32_t kTextInactiveIconURL = 73331;
constexpr uint32_t kPicZone = 5844;
constexpr int32_t kModifyProperty = 15;

// Nil until SetActorResources is called. The uses below check for that, so controls also work
// without resources.
TActorResources* g_resources = nullptr;

// Nil both without installed resources and for a node that has none; callers then leave out the
// info icon.
TNod* ResourceOf(TNod* node) {
  return g_resources != nullptr ? g_resources->ResourceOf(node) : nullptr;
}

// A control writes into the answer of its call, and nothing without one.
void Put(const TActCallCtx& ctx, std::string_view markup) {
  if (ctx.Page != nullptr) ctx.Page->WriteMarkup(markup);
}

// For names, values and legends, which WriteText escapes. Put writes its text as it stands, so
// anything variable passed to Put must be escaped first.
void PutText(const TActCallCtx& ctx, std::string_view text) {
  if (ctx.Page != nullptr) ctx.Page->WriteText(text);
}

// Kind masks hold one bit for each control kind, so kinds must stay below 32.
uint32_t Bit(int kind) { return uint32_t(1) << kind; }

// Indexed by the kind number, which is also what the kind selector offers as the option's value.
// Moving an entry would give kinds the wrong caption; the order shown to the user is set in
// WriteKindSelect instead.
const std::string_view kKindCaptions[kCtlKindCount] = {
    "CheckBox Button",
    "Icon",
    "Data capture: text value",
    "BarGraph",
    "Tank",
    "Data capture: digital value",
    "Push-pull Button",
    "Display: text value",
    "Display: name + HyperText value",
    "Display: name + text value",
    "Data capture: name + text value",
    "Data capture: name + digital value",
    "Info icon",
    "Resource graph",
};

// Alignments 1 to 4 put the legend left of, above, right of and below the control; any other value
// means no legend table. WriteControlLegendOpen and WriteControlLegendClose both ask here, so that
// they open and close the same table.
bool LegendTable(const TActCallCtx& ctx) {
  const uint8_t a = ctx.Actor != nullptr ? ctx.Actor->LibAlign() : 0;
  return a >= 1 && a <= 4;
}

// Parameter n of the context (child n of Param); nil when missing.
TNod* Param(const TActCallCtx& ctx, int n) {
  // Numbers start at 1, so parameter 1 is the first entry of a handler's kDecls.
  return ctx.Param != nullptr ? ctx.Param->ChildAt(n) : nullptr;
}

// The default stands in only for a missing parameter; one that exists counts even when its value
// is 0.
double ParamDouble(const TActCallCtx& ctx, int n, double def) {
  TNod* p = Param(ctx, n);
  return p != nullptr ? p->AsDouble() : def;
}

std::string ParamText(const TActCallCtx& ctx, int n) {
  TNod* p = Param(ctx, n);
  return p != nullptr ? p->AsText() : std::string();
}

// Holds a function instead of a class object, so the class is asked for only when a parameter is
// really made.
struct TParamDecl {
  std::string_view Name;
  const TNodClass& (*Class)();
  const char* Default;  // nil: none
};

const TNodClass& StringClass() { return TNodVarString::StaticClass(); }
const TNodClass& BoolClass() { return TNodVarBoolean::StaticClass(); }
const TNodClass& SmallClass() { return TNodVarSmall::StaticClass(); }
const TNodClass& ShortClass() { return TNodVarShort::StaticClass(); }
const TNodClass& DoubleClass() { return TNodVarDouble::StaticClass(); }

// Declares the parameters that are missing, in order; a default is set only
// on a parameter made now.
void DeclareParams(const TActCallCtx& ctx, const TParamDecl* decls, int count) {
  if (ctx.Param == nullptr) return;
  for (int i = 0; i < count; ++i) {
    // The position decides, not the name: whatever child stands at i + 1 is taken as this
    // parameter and keeps its value. Running this again over a complete set therefore changes
    // nothing.
    if (ctx.Param->ChildAt(i + 1) != nullptr) continue;
    TNod* p = ctx.Param->AddChild(decls[i].Class(), decls[i].Name, true);
    if (p != nullptr && decls[i].Default != nullptr) p->SetText(decls[i].Default);
  }
}

bool BoolOfValue(const TActCallCtx& ctx) {
  // In resource mode the control shows a status text instead of the node's own value, so the truth
  // value has to be read from that text. DoubleOfValue follows the same rule.
  if (ctx.ResMode) return TextToBoolLoose(ControlValueText(ctx));
  return ctx.Bound->AsBoolean();
}

double DoubleOfValue(const TActCallCtx& ctx) {
  if (ctx.ResMode) return TextToFloatLoose(ControlValueText(ctx));
  return ctx.Bound->AsDouble();
}

// Answers common to the handlers of kinds 0..12.
bool CommonAnswer(TActCallCtx& ctx, bool gauge) {
  if (ctx.Phase == kActPhaseBackColor) {
    // With a legend table the surroundings take the table's background; -1 means no colour. A
    // gauge always answers -1, because it uses BackColor itself for the empty part of its bar.
    ctx.AnswerColor = !gauge && LegendTable(ctx) ? ctx.Style.BackColor : -1;
    return true;
  }
  if (ctx.Phase == kActPhaseSizeMode) {
    ctx.AnswerSizeMode = 1;
    return true;
  }
  return false;
}

// The "Modifiable" row, with the actor as the page's node.
void WriteModifiableRow(TActCallCtx& ctx) {
  THTMLBuffer* page = ctx.Page;
  // A value that cannot be set gets no row, since there is nothing to allow.
  if (page == nullptr || ctx.Actor == nullptr || !ctx.Bound->IsSettable()) return;
  TNod* saved = page->PageNode;
  page->PageNode = ctx.Actor->ActorNode();
  page->WritePropRowId(kTextModifiable, kModifyProperty);
  // Rows are written for the page's current node, so leaving the actor in place would tie the rows
  // that follow to the wrong node.
  page->PageNode = saved;
}

// Edit rows are written for Param as the page's node.
template <class F>
void WithParamPage(TActCallCtx& ctx, F rows) {
  // The numbers used inside rows are positions below Param, so they fit only while Param is the
  // page's node. Without a page or Param the callback is not run at all.
  THTMLBuffer* page = ctx.Page;
  if (page == nullptr || ctx.Param == nullptr) return;
  TNod* saved = page->PageNode;
  page->PageNode = ctx.Param;
  rows(*page);
  page->PageNode = saved;
}

void AfterRender(TActCallCtx& ctx) {
  // Handlers call this after their closing markup; a first render copies nothing.
  if (ctx.Phase == kActPhaseRefresh && ctx.Actor != nullptr) ctx.Actor->EmitCopyToParent();
}

// ---- check box ------------------------------------------------------------

void CheckBoxInput(TActCallCtx& ctx, bool value, bool submit) {
  if (ctx.Page == nullptr) return;
  THTMLBuffer& page = *ctx.Page;
  TActorControlHost* actor = ctx.Actor;
  // An inactive box is written disabled and without a name, so the browser posts nothing for it.
  const bool active = ctx.Interactive && ctx.Editable && actor != nullptr;
  HtmlInputOpen(page, 3);
  HtmlChecked(page, value);
  if (active) {
    Put(ctx, actor->IdNameAttr(3));
    HtmlValueAttr(page, "1");
    // Browsers post only ticked boxes, so the visible box (3) and its hidden twin (4) are kept
    // opposite and exactly one of them arrives. The twin must be switched before the form is sent,
    // or both or neither would be ticked.
    std::string click = JSEscape(actor->ElementId(4), false) + ".checked=!" +
                        JSEscape(actor->ElementId(3), false) + ".checked;";
    // The check box control sends the form at once, naming itself in ITEM. The digital inputs of
    // the text family pass false and go out with the next submit of the page.
    if (submit)
      click += "document.WFORM.action='" + JSEscapeUrl(actor->PageURLPath(5)) +
               "?ITEM='+this.id; document.WFORM.submit();";
    Put(ctx, " onclick=\"" + click + "\"");
  } else {
    Put(ctx, " disabled");
  }
  Put(ctx, ">");
  if (active) {
    // The twin posts "0" when the box is not ticked.
    HtmlInputOpen(page, 3);
    Put(ctx, actor->IdNameAttr(4));
    HtmlChecked(page, !value);
    HtmlValueAttr(page, "0");
    Put(ctx, " style=\"display:none;\">");
  }
}

void CheckBoxHandler(TActCallCtx& ctx) {
  if (CommonAnswer(ctx, false)) return;
  switch (ctx.Phase) {
    case kActPhaseRender:
    case kActPhaseRefresh: {
      const bool v = BoolOfValue(ctx);
      const std::string t = v ? "True" : "False";
      WriteControlLegendOpen(ctx, 0, t);
      CheckBoxInput(ctx, v, true);
      WriteControlLegendClose(ctx, t);
      AfterRender(ctx);
      break;
    }
    case kActPhasePosted:
      // Key 3 is the visible box and means ticked; the twin arrives with key 4 and sets the value
      // to false.
      if (ctx.Editable && !ctx.ResMode) ctx.Bound->SetBoolean(ctx.Key == 3);
      break;
    case kActPhaseCreate:
      if (ctx.Actor) ctx.Actor->ChangeHiddenFeatures(0, kActFeatureLegendAlign);
      break;
    case kActPhaseEditRows:
      WriteModifiableRow(ctx);
      break;
    default:
      break;
  }
}

// ---- icon -------------------------------------------------------------------

void IconHandler(TActCallCtx& ctx) {
  if (CommonAnswer(ctx, false)) return;
  // The order gives the parameter numbers used below: IconTrue is 1 and IconFalse is 2.
  static const TParamDecl kDecls[] = {{"IconTrue", StringClass, nullptr},
                                      {"IconFalse", StringClass, nullptr}};
  THTMLBuffer* page = ctx.Page;
  switch (ctx.Phase) {
    case kActPhaseRender:
    case kActPhaseRefresh: {
      const bool v = BoolOfValue(ctx);
      const std::string t = v ? "True" : "False";
      WriteControlLegendOpen(ctx, 0, t);
      const bool link = ctx.Interactive && ctx.Editable && ctx.Mode == 0 && ctx.Actor;
      if (link) ctx.Actor->HtmlItemLink(3);
      const std::string picture = ParamText(ctx, v ? 1 : 2);
      // A state without a picture shows no image, but its legend is still written.
      if (!picture.empty() && page != nullptr) {
        std::string img = "<img" + (ctx.Actor ? ctx.Actor->IdNameAttr(3) : std::string()) +
                          " src=\"" + HtmlAttrEscapeRaw(ResolveLinkURL(*page, picture)) + "\"" +
                          " style=\"" + HtmlAttrEscapeRaw(page->StyleToCSS(ctx.Style, true)) +
                          "border:none;\"";
        // An image posts no value of its own, so the click adds a hidden field named after the
        // image and then sends the form. The field carries the opposite of the state shown:
        // "False" while the icon shows true.
        if (ctx.Mode == 0 && ctx.Actor != nullptr)
          img += " onclick=\"document.WFORM.action='" +
                 JSEscapeUrl(ctx.Actor->PageURLPath(5)) +
                 "?ITEM=' + this.id;var input=this.querySelector('input')||"
                 "this.parentNode.appendChild(document.createElement('input')); "
                 "input.setAttribute('type','hidden'); input.setAttribute('name',this.id); "
                 "input.setAttribute('value','" +
                 std::string(v ? "False" : "True") + "');document.WFORM.submit();\"";
        Put(ctx, img + ">");
      }
      // Closes the link opened before the picture, so it must depend on the same condition.
      if (link && page != nullptr) page->EndLink();
      WriteControlLegendClose(ctx, t);
      AfterRender(ctx);
      break;
    }
    case kActPhaseClick:
      // The new value is the opposite of what the node holds when the click arrives; the posted
      // text is not used.
      if (ctx.Editable && !ctx.ResMode) ctx.Bound->SetBoolean(!ctx.Bound->AsBoolean());
      break;
    case kActPhaseCreate:
      DeclareParams(ctx, kDecls, 2);
      if (ctx.Actor) ctx.Actor->ChangeHiddenFeatures(kActFeatureSize, kActFeatureLegendAlign);
      break;
    case kActPhaseEditRows:
      WriteModifiableRow(ctx);
      WithParamPage(ctx, [](THTMLBuffer& p) {
        p.WritePathPropRowId(kTextActiveIconURL, 1, 35);
        p.WritePathPropRowId(kTextInactiveIconURL, 2, 35);
      });
      break;
    default:
      break;
  }
}

// ---- push button --------------------------------------------------------------

void PushButtonHandler(TActCallCtx& ctx) {
  if (CommonAnswer(ctx, false)) return;
  static const TParamDecl kDecls[] = {{"Icon", StringClass, nullptr}};
  switch (ctx.Phase) {
    case kActPhaseRender:
    case kActPhaseRefresh: {
      std::string text;
      // With a legend table the legend carries the name and the button stays without text.
      // Otherwise the button shows the name itself.
      if (LegendTable(ctx))
        WriteControlLegendOpen(ctx, 0, {});
      else
        text = ctx.Actor ? ctx.Actor->Identity() : std::string();
      if (ctx.Actor)
        ctx.Actor->WriteItemButton(ctx.Key, ctx.Interactive && ctx.Editable, ctx.Style,
                                   ParamText(ctx, 1), text);
      WriteControlLegendClose(ctx, {});
      AfterRender(ctx);
      break;
    }
    case kActPhaseClick:
      // A pulse: true, then at once false.
      if (ctx.Editable && !ctx.ResMode) {
        // The order matters: the node must end at false so that the next click can raise it again.
        ctx.Bound->SetBoolean(true);
        ctx.Bound->SetBoolean(false);
      }
      break;
    case kActPhaseCreate:
      DeclareParams(ctx, kDecls, 1);
      if (ctx.Actor) ctx.Actor->ChangeHiddenFeatures(0, kActFeatureSize | kActFeatureLegendAlign);
      break;
    case kActPhaseEditRows:
      WriteModifiableRow(ctx);
      WithParamPage(ctx, [](THTMLBuffer& p) { p.WritePathPropRowId(kTextIconURL, 1, 35); });
      break;
    default:
      break;
  }
}

// ---- gauge --------------------------------------------------------------------

int32_t Percent(double v, double min, double max) {
  // The caller makes sure that min < max, so there is no division by zero. On a scale from 0 to
  // 200 the value 25 gives 12.5 and returns 12. The limits are tested before the conversion,
  // because converting NaN or a far too large double to an integer is undefined.
  const double p = (v - min) * 100.0 / (max - min);
  if (!(p > 0)) return 0;  // NaN too
  return p >= 100 ? 100 : int32_t(std::trunc(p));
}

void GaugeHandler(TActCallCtx& ctx, bool tank) {
  if (CommonAnswer(ctx, true)) return;
  static const TParamDecl kDecls[] = {{"Horizontal", BoolClass, nullptr},
                                      {"Open", SmallClass, nullptr},
                                      {"Maximum", DoubleClass, "100"},
                                      {"ThresholdMax", DoubleClass, "90"},
                                      {"ThresholdMin", DoubleClass, "10"},
                                      {"Minimum", DoubleClass, "0"}};
  switch (ctx.Phase) {
    case kActPhaseRender:
    case kActPhaseRefresh: {
      const double v = DoubleOfValue(ctx);
      const std::string t = FloatToTextTrim(v);
      // The numbers are positions in kDecls, and the fallbacks repeat its defaults, so a gauge
      // with missing parameters draws like a new one. Change both together.
      const double max = ParamDouble(ctx, 3, 100), hi = ParamDouble(ctx, 4, 90);
      const double lo = ParamDouble(ctx, 5, 10), min = ParamDouble(ctx, 6, 0);
      int32_t fill = 50, lower = 50, upper = 50;
      // Without a usable scale, when min is not below max, fill and both marks stay in the middle
      // at 50. With the defaults, a value of 42.7 gives fill 42, lower 10 and upper 90.
      if (min < max) {
        fill = Percent(v, min, max);
        lower = Percent(lo, min, max);
        upper = Percent(hi, min, max);
      }
      // The gauge uses these two colours itself, the text colour for the fill and the frame colour
      // for the border. They are saved and then cleared, so that the legend table written next
      // does not take them too.
      const int32_t text_colour = ctx.Style.TextColor, frame_colour = ctx.Style.FrameColor;
      ctx.Style.TextColor = -1;
      ctx.Style.FrameColor = -1;
      WriteControlLegendOpen(ctx, 0, t);
      const bool horizontal = Param(ctx, 1) != nullptr && Param(ctx, 1)->AsBoolean();
      // Declared under the name "Open", this parameter holds the border width in pixels; its edit
      // row is labelled "Border".
      const int32_t border = Param(ctx, 2) != nullptr ? Param(ctx, 2)->AsSmall() : 0;
      // The alarm test compares the value itself, not the percentages, so it also works for values
      // beyond the scale. A value equal to a threshold is still in range, and NaN never counts as
      // out of range. ShadowColor serves as the alarm colour.
      if (ctx.Page != nullptr)
        WriteGauge(*ctx.Page, ctx.Actor ? ctx.Actor->Width() : 0,
                   ctx.Actor ? ctx.Actor->Height() : 0, horizontal, v < lo || v > hi,
                   ctx.Style.ShadowColor, ctx.Style.BackColor, text_colour, upper, lower, fill,
                   tank, frame_colour, border);
      WriteControlLegendClose(ctx, t);
      AfterRender(ctx);
      break;
    }
    case kActPhaseCreate:
      // An existing parameter 3 means this Param was set up before, so nothing is declared again.
      if (Param(ctx, 3) == nullptr) {
        DeclareParams(ctx, kDecls, 6);
        if (ctx.Actor) ctx.Actor->ChangeHiddenFeatures(kActFeatureGauge, 0);
      }
      break;
    case kActPhaseEditRows:
      if (ctx.Actor) ctx.Actor->ChangeHiddenFeatures(kActFeatureGauge, 0);
      WithParamPage(ctx, [](THTMLBuffer& p) {
        p.WritePropRow("Horizontal", 1);
        p.WritePropRow("Border", 2);
        p.WritePropRow("Maximum value", 3);
        p.WritePropRow("Maximum threshold", 4);
        p.WritePropRow("Minimum threshold", 5);
        p.WritePropRow("Minimum value", 6);
      });
      break;
    default:
      break;
  }
}

// ---- text family ----------------------------------------------------------------

bool IsInputKind(uint8_t kind) {
  // The posted phase of TextFamilyHandler stores values for these same four kinds, so a new input
  // kind has to be added in both places.
  return kind == kCtlTextInput || kind == kCtlDigitalInput || kind == kCtlNameTextInput ||
         kind == kCtlNameDigitalInput;
}

void InfoIcon(TActCallCtx& ctx, bool styled) {
  THTMLBuffer* page = ctx.Page;
  TNod* resource = ResourceOf(ctx.Bound);
  if (page == nullptr || resource == nullptr) return;
  TNod* info = resource->PropertyNode(24);
  std::string picture = ParamText(ctx, 6);
  if (picture.empty()) picture = "/VIL0040";
  // Without the property node the icon is drawn but cannot be clicked. The URL is escaped twice,
  // first for the script string and then, with the whole script, for the HTML attribute; leaving
  // out either step would let a quote end the string or the attribute early.
  const std::string script = info != nullptr ? "WGUIOpenSubWindowOn('" +
                                                   JSEscapeUrl(NodPathURL(*page, info, 10)) +
                                                   "',window,'WMain');"
                                             : std::string();
  page->WriteMarkup(
      "<img src=\"" + HtmlAttrEscapeRaw(ResolveLinkURL(*page, picture)) + "\" title=\"" +
      HtmlAttrEscapeRaw(ctx.Actor ? ctx.Actor->Hint() : std::string()) + "\"" +
      (styled ? " style=\"vertical-align: middle;\"" : "") +
      (ctx.Mode == 0 && !script.empty() ? " onclick=\"" + HtmlAttrEscapeRaw(script) + "\""
                                        : std::string()) +
      ">");
}

void TextFamilyHandler(TActCallCtx& ctx) {
  // The kinds of this family share one table row: an optional info icon, an optional name and the
  // value cell. The kind decides which cells are written and what goes into the last one.
  if (CommonAnswer(ctx, false)) return;
  static const TParamDecl kDecls[] = {{"Border", SmallClass, nullptr},
                                      {"LibWith", ShortClass, "100"},
                                      {"EditWith", SmallClass, "20"},
                                      {"InputType", SmallClass, "0"},
                                      {"IconShow", BoolClass, nullptr},
                                      {"Icon", StringClass, nullptr}};
  THTMLBuffer* page = ctx.Page;
  const uint8_t kind = ctx.Kind;
  switch (ctx.Phase) {
    case kActPhaseRender:
    case kActPhaseRefresh: {
      if (page == nullptr) break;
      // Keeps the frame between 0 and 100 pixels: 250 is drawn as 100 and -3 as no frame. At 0 the
      // border rules are left out altogether.
      const int32_t frame = std::clamp<int32_t>(int32_t(ParamDouble(ctx, 1, 0)), 0, 100);
      std::string css = page->StyleToCSS(ctx.Style, false) +
                        CssWidthText(ctx.Actor ? ctx.Actor->Width() : 0) +
                        CssHeightText(ctx.Actor ? ctx.Actor->Height() : 0);
      if (frame > 0) {
        css += "border-width:" + IntToText(frame) + "px;border-style:solid;";
        css += ctx.Style.FrameColor == -1 ? "border-color:#EEE;"
                                          : "border-color:" + ColorToText(ctx.Style.FrameColor) +
                                                ";";
      }
      Put(ctx, "<table cellspacing=0 cellpadding=0  style=\"" + HtmlAttrEscapeRaw(css) + "\"><tr>");
      // The resource is asked for before the cell is opened, because InfoIcon writes nothing
      // without one and an empty cell would remain. The info icon kind is left out here, since its
      // value cell already draws the icon.
      if (kind != kCtlInfoIcon && Param(ctx, 5) != nullptr && Param(ctx, 5)->AsBoolean() &&
          ResourceOf(ctx.Bound) != nullptr) {
        Put(ctx, "<td width=1 class=\"nobr\" style=\"padding: 1px 0;\">");
        InfoIcon(ctx, true);
        Put(ctx, "</td>");
      }
      if (kind == kCtlNameText || kind == kCtlNameTextInput || kind == kCtlNameDigitalInput) {
        // A missing width counts as 0 and gives no width rule, whereas a newly declared parameter
        // starts at 100.
        const int32_t w = int32_t(ParamDouble(ctx, 2, 0));
        Put(ctx, "<td");
        if (w != 0) HtmlStyleAttr(*page, CssWidthText(w));
        Put(ctx, ">");
        std::string name = ctx.Actor ? ctx.Actor->Identity() : std::string();
        if (ctx.Actor && ctx.Actor->ReturnAutoLine()) {
          // With ReturnAutoLine the name goes out with tabs for its blanks and outside the nobr
          // span. ControlValueText and ControlLegendText make the same swap, so a change to it
          // belongs in all of them.
          std::replace(name.begin(), name.end(), ' ', '\t');
          PutText(ctx, name);
        } else {
          Put(ctx, "<span class=\"nobr\">");
          PutText(ctx, name);
          Put(ctx, "</span>");
        }
        Put(ctx, "</td>");
      }
      HtmlTdStyleClass(*page, "padding: 1px 0;", {});
      switch (kind) {
        case kCtlTextInput:
        case kCtlNameTextInput: {
          const int32_t size = int32_t(ParamDouble(ctx, 3, 20));
          // Type 1 gets the calendar calls below, 3 shows its own value as background colour and 4
          // hides what is typed.
          const int32_t input = int32_t(ParamDouble(ctx, 4, 0));
          if (input == 1) page->NeedScripts(8);
          if (input == 2) page->NeedScripts(1024);
          if (input == 3) page->NeedScripts(4096);
          // A size below 1 leaves the value cell empty. This break leaves only the inner switch,
          // so the cell and the table are still closed.
          if (size < 1) break;
          Put(ctx, "<input" + (ctx.Actor ? ctx.Actor->IdNameAttr(3) : std::string()) +
                       (input == 4 ? " type=\"password\" size=\"" : " type=\"text\" size=\"") +
                       IntToText(size) + "\" ");
          HtmlValueAttr(*page, ControlValueText(ctx));
          if (!(ctx.Interactive && ctx.Editable)) Put(ctx, " disabled");
          TWebStyleRec style = ctx.Style;
          // The input box takes the shadow colour as its background. This is done on a copy, so
          // ctx.Style stays as the caller set it.
          style.BackColor = style.ShadowColor;
          std::string style_css = page->StyleToCSS(style, false);
          if (input == 1)
            Put(ctx, " onfocus=\"WCalendar(this,13444);\" onchange=\"WCalendarDoClose(); \"");
          if (input == 3) {
            const int32_t c = ColorFromText(ControlValueText(ctx), -1);
            style_css += ColorToCSS(c, true);
            // A dark background gets a text colour from the palette so that the value can be read.
            // Dark means that red, green and blue add up to less than 357: 0x804020 gives 128 + 64
            // + 32 = 224 and counts as dark, 0xC0C0C0 gives 576 and does not. Being a sum, the
            // test does not depend on the order of the channels.
            if (c != -1 && ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 357)
              style_css += ColorToCSS(int32_t(PaletteColor(23)), false);
          }
          Put(ctx, " style=\"" + HtmlAttrEscapeRaw(style_css) + "\">");
          break;
        }
        case kCtlDigitalInput:
        case kCtlNameDigitalInput:
          CheckBoxInput(ctx, BoolOfValue(ctx), false);
          break;
        case kCtlTextDisplay:
        case kCtlNameText:
          Put(ctx, "<span class=\"nobr\">");
          PutText(ctx, ControlValueText(ctx));
          Put(ctx, "</span>");
          break;
        case kCtlHyperText: {
          TCaretArgs args;
          ClearCaretArgs(args);
          // The actor's name is a template here, and ExpandCaretText fills the value in as its
          // first argument.
          args[0] = ControlValueText(ctx);
          std::string text = ExpandCaretText(ctx.Actor ? ctx.Actor->Identity() : "", args);
          if (ctx.Actor && ctx.Actor->ReturnAutoLine())
            std::replace(text.begin(), text.end(), ' ', '\t');
          PutText(ctx, text);
          break;
        }
        case kCtlInfoIcon:
          InfoIcon(ctx, false);
          break;
        default:
          break;
      }
      Put(ctx, "</td></tr></TABLE>");
      AfterRender(ctx);
      break;
    }
    case kActPhasePosted:
      // SetControlText makes the checks on editing, so none are needed here. For the digital kinds
      // only the key counts: 3 is the ticked box, and its hidden twin gives "False".
      if (kind == kCtlTextInput || kind == kCtlNameTextInput) SetControlText(ctx, ctx.Posted);
      if (kind == kCtlDigitalInput || kind == kCtlNameDigitalInput)
        SetControlText(ctx, ctx.Key == 3 ? "True" : "False");
      break;
    case kActPhaseCreate:
      if (Param(ctx, 1) == nullptr) {
        DeclareParams(ctx, kDecls, 6);
        if (ctx.Actor)
          ctx.Actor->ChangeHiddenFeatures(
              uint32_t(kActFeatureLegendAlign) | (kind == kCtlInfoIcon ? uint32_t(kActFeatureSize) : 0u), 0);
      }
      break;
    case kActPhaseEditRows:
      if (ctx.Actor) ctx.Actor->ChangeHiddenFeatures(kActFeatureLegendAlign, 0);
      if (IsInputKind(kind) && !ctx.ResMode) WriteModifiableRow(ctx);
      // The numbers are positions in kDecls, not the order of the rows: the frame thickness comes
      // last on the page and is still parameter 1.
      WithParamPage(ctx, [kind](THTMLBuffer& p) {
        if (kind == kCtlNameText || kind == kCtlNameTextInput || kind == kCtlNameDigitalInput)
          p.WritePropRow("Name width (px)", 2);
        if (kind == kCtlTextInput || kind == kCtlNameTextInput)
          p.WritePropRow("Data capture leng+D281th (car)", 3);
        if (kind != kCtlInfoIcon) p.WritePropRow("Info icon", 5);
        p.WritePathPropRowId(kTextIconURL, 6, 35);
        p.WritePropRow("Frame thickness (px) ", 1);
      });
      break;
    default:
      break;
  }
}

}  // namespace

// Only the pointer is kept, so the object must live until another one or nil is set.
void SetActorResources(TActorResources* resources) { g_resources = resources; }
TActorResources* ActorResources() { return g_resources; }

std::string_view ControlKindCaption(uint8_t kind) {
  // An unknown number gives an empty caption instead of reading past the table.
  return kind < kCtlKindCount ? kKindCaptions[kind] : std::string_view();
}

// The phases that answer a request: without the request's answer in the
// call, a control neither writes nor changes anything in them.
static bool NeedsRequest(const TActCallCtx& ctx) {
  switch (ctx.Phase) {
    case kActPhaseRender:
    case kActPhaseRefresh:
    case kActPhasePosted:
    case kActPhaseClick:
    case kActPhaseEditRows:
    case kActPhaseEditPosted:
      return true;
    default:
      // The remaining phases, such as creation, back colour and size mode, only set parameters or
      // fill answers in the call, so they work without a page.
      return false;
  }
}

void DefaultActorControl(TNod& node, TActCallCtx& ctx) {
  (void)node;
  if (ctx.Bound == nullptr || (ctx.Page == nullptr && NeedsRequest(ctx))) return;
  if (ctx.Actor != nullptr) ctx.Actor->SetControlWritesModifiable(true);
  // Done once before any handler runs, so the handlers need to test only Editable when they draw
  // or store.
  if (!ctx.Bound->IsSettable()) ctx.Editable = false;
  // An unknown kind falls back to the check box, so the dispatch below always gets a kind from the
  // table.
  if (ctx.Kind >= kCtlKindCount) ctx.Kind = kCtlCheckBox;
  if (ctx.Phase == kActPhaseEditRows && ctx.Param != nullptr) {
    // Recommending a kind only changes its colour in the list; the mask passed below, one bit for
    // each of the kinds, keeps them all selectable. Value types 2 to 6 are offered the bar and the
    // tank in addition to what 7 and 8 get.
    uint32_t recommended = 0;
    const uint8_t type = ctx.Bound->Class().Descriptor().ValueType;
    if (type == kVtBoolean)
      recommended = Bit(0) | Bit(1) | Bit(5) | Bit(6) | Bit(12) | Bit(13);
    else if (type >= 2 && type <= 6)
      recommended = Bit(2) | Bit(3) | Bit(4) | Bit(7) | Bit(8) | Bit(9) | Bit(10) | Bit(11) |
                    Bit(12) | Bit(13);
    else if (type == 7 || type == 8)
      recommended = Bit(2) | Bit(7) | Bit(8) | Bit(9) | Bit(10) | Bit(11) | Bit(12) | Bit(13);
    if (THTMLBuffer* page = ctx.Page) {
      page->BeginLabelRow(GetLangText(kTextRepresentation), 0);
      WriteKindSelect(*page, ctx.Param, (uint32_t(1) << kCtlKindCount) - 1, recommended,
                      ctx.ResMode);
      page->EndLabelRow();
    }
  }
  switch (ctx.Kind) {
    case kCtlCheckBox:
      // A procedure property is drawn as a button even under the check box kind, which is also the
      // fallback for unknown kinds.
      if (ctx.Bound->IsA(TNodPropProcedure::StaticClass()))
        PushButtonHandler(ctx);
      else
        CheckBoxHandler(ctx);
      break;
    case kCtlPushButton:
      PushButtonHandler(ctx);
      break;
    case kCtlIcon:
      IconHandler(ctx);
      break;
    case kCtlBar:
      GaugeHandler(ctx, false);
      break;
    case kCtlTank:
      GaugeHandler(ctx, true);
      break;
    case kCtlResourceGraph:
      // The resources answer every phase of this kind themselves. Outside resource mode it writes
      // nothing, and WriteKindSelect does not offer it there.
      if (ctx.ResMode && g_resources != nullptr) g_resources->HtmlStateIcon(ctx.Bound, ctx);
      break;
    default:
      TextFamilyHandler(ctx);
      break;
  }
}

void InstallDefaultActorControl() {
  SetDefaultActorControl(&DefaultActorControl);
  // Date variables answer with the calendar control.
  SetDateActorControl(&DateActorControl);
}

void DateActorControl(TNod& node, TActCallCtx& ctx) {
  (void)node;
  // An actor is required here, because the field and script names below are built from its index.
  if (ctx.Bound == nullptr || ctx.Actor == nullptr) return;
  if (ctx.Page == nullptr && NeedsRequest(ctx)) return;
  if (ctx.Phase == kActPhasePosted) {
    // DefaultActorControl does not run for this control, so Editable has not been cleared for a
    // read-only value and IsSettable must be tested here.
    if (ctx.Editable && ctx.Bound->IsSettable()) ctx.Bound->SetText(ctx.Posted);
    return;
  }
  if (ctx.Phase == kActPhaseBackColor) {
    ctx.AnswerColor = LegendTable(ctx) ? ctx.Style.BackColor : -1;
    return;
  }
  // Only the first render draws; a refresh, like the remaining phases, does nothing.
  if (ctx.Phase != kActPhaseRender) return;
  THTMLBuffer* page = ctx.Page;
  if (page == nullptr) return;
  page->NeedScripts(8);
  WriteControlLegendOpen(ctx, 0, {});
  // The actor's index keeps the script names of several date controls on one page apart: index 7
  // gives POP_7 and DIV_7.
  const std::string s = "_" + IntToText(ctx.Actor->Index());
  const int k = ctx.Key;
  Put(ctx, "<INPUT TYPE=\"text\"" + ctx.Actor->IdNameAttr(k + 1) + " VALUE=\"\" SIZE=\"25\">\r");
  Put(ctx, "<A HREF=\"#\"" + ctx.Actor->IdNameAttr(k + 2) + " onClick=\"");
  Put(ctx, "var POP" + s + " = new CalendarPopup('DIV" + s + "');");
  Put(ctx, "POP" + s + ".showNavigationDropdowns();");
  // The script looks the elements up by key, so k + 1 (the input) and k + 2 (the link) must match
  // the numbers given to IdNameAttr above.
  Put(ctx, "POP" + s + ".select(document.getElementById('" +
               JSEscape(FieldKey(uint16_t(k + 1), uint16_t(ctx.Actor->Index())), false) + "'),'" +
               JSEscape(FieldKey(uint16_t(k + 2), uint16_t(ctx.Actor->Index())), false) +
               "','dd/MM/yyyy'); return false;\">Calendrier</A>\r");
  Put(ctx,
      "<DIV ID=\"DIV" + s +
          "\" STYLE=\"position:absolute;top:10px;left:10px;visibility:hidden;background-color:red;"
          "layer-background-color:blue;\"></DIV>\r");
  WriteControlLegendClose(ctx, {});
}

void WriteKindSelect(THTMLBuffer& page, TNod* param, uint32_t allowed, uint32_t recommended,
                     bool with_graph) {
  if (param == nullptr) return;
  // The parameter's own value is the chosen kind. A number outside the table shows as kind 0, the
  // same fallback that DefaultActorControl uses.
  int32_t current = param->AsLong();
  if (current < 0 || current >= kCtlKindCount) current = 0;
  page.BeginSelect(1, 0, false, {}, true, param->FullPath());
  // The order of the list on the page. Each kind from 0 to 13 stands here once; a new kind that is
  // not added here cannot be chosen.
  static const uint8_t kOrder[] = {13, 5, 11, 0, 6, 1, 7, 9, 8, 2, 10, 3, 4, 12};
  for (uint8_t kind : kOrder) {
    if (kind == kCtlResourceGraph && !with_graph) continue;
    if (!(allowed & Bit(kind))) continue;
    page.WriteOptionColor(IntToText(kind), ControlKindCaption(kind), {}, false,
                          (recommended & Bit(kind)) ? 1 : 15, kind == current);
  }
  page.EndSelect();
}

std::string ControlLegendText(const TActCallCtx& ctx, std::string_view value) {
  // An empty text is the answer for alignment 0, without an actor and in phases from 2 on.
  if (ctx.Phase >= 2 || ctx.Actor == nullptr || ctx.Actor->LibAlign() == 0) return {};
  TCaretArgs args;
  ClearCaretArgs(args);
  // The name is a template, as for the hypertext kind, so a legend can show the current value, for
  // example "True" for a check box.
  args[0] = std::string(value);
  std::string text = ExpandCaretText(ctx.Actor->Identity(), args);
  if (ctx.Actor->ReturnAutoLine()) std::replace(text.begin(), text.end(), ' ', '\t');
  return text;
}

void WriteControlLegendOpen(TActCallCtx& ctx, int kind, std::string_view value) {
  THTMLBuffer* page = ctx.Page;
  if (page == nullptr || !LegendTable(ctx)) return;
  TWebStyleRec style = ctx.Style;
  Put(ctx, "<table cellspacing=\"0\" cellpadding=\"0\" ");
  page->WriteStyleAttr(style, true);
  Put(ctx, "><tr><td");
  // Alignments 1 and 2 need the legend before the control, in a cell to its left or a row above
  // it. For 3 and 4 WriteControlLegendClose adds it afterwards. In each case one cell is left open
  // for the control's own markup.
  const uint8_t align = ctx.Actor->LibAlign();
  if (align == 1) {
    Put(ctx, ">");
    PutText(ctx, ControlLegendText(ctx, value));
    Put(ctx, "</td><td");
  } else if (align == 2) {
    Put(ctx, ">");
    PutText(ctx, ControlLegendText(ctx, value));
    Put(ctx, "</td></tr><tr><td");
  }
  // Puts the field's id on the cell around the control; the callers in this file pass 0 and leave
  // it out.
  if (kind > 0) Put(ctx, ctx.Actor->IdNameAttr(kind));
  Put(ctx, ">");
}

void WriteControlLegendClose(TActCallCtx& ctx, std::string_view value) {
  // Must follow WriteControlLegendOpen with the same alignment, or the table stays open. Without a
  // legend table neither of them writes anything.
  if (!LegendTable(ctx)) return;
  const uint8_t align = ctx.Actor->LibAlign();
  if (align == 3) {
    Put(ctx, "</td><td>");
    PutText(ctx, ControlLegendText(ctx, value));
  } else if (align == 4) {
    Put(ctx, "</td></tr><tr><td>");
    PutText(ctx, ControlLegendText(ctx, value));
  }
  Put(ctx, "</td></tr></table>");
}

std::string ControlValueText(const TActCallCtx& ctx) {
  if (ctx.Bound == nullptr) return {};
  std::string text;
  // Resource mode without installed resources falls back to the node's own text.
  if (ctx.ResMode && g_resources != nullptr)
    text = g_resources->StatusText(ctx.Bound);
  else
    text = ctx.Bound->AsText();
  // Only the display kinds swap blanks for tabs. The text of an input box comes back when the form
  // is posted, and the tabs would then be stored in the value.
  if ((ctx.Kind == kCtlTextDisplay || ctx.Kind == kCtlHyperText || ctx.Kind == kCtlNameText) &&
      ctx.Actor != nullptr && ctx.Actor->ReturnAutoLine())
    std::replace(text.begin(), text.end(), ' ', '\t');
  return text;
}

void SetControlText(TActCallCtx& ctx, std::string_view text) {
  // Keeps at most the first 255 bytes, so a text of 300 loses its last 45. When the value may not
  // be changed, the call does nothing and reports nothing.
  if (ctx.Editable && !ctx.ResMode && ctx.Bound != nullptr && ctx.Bound->IsSettable())
    ctx.Bound->SetText(text.substr(0, 255));
}

// ---- gauges -----------------------------------------------------------------------

void WriteGauge(THTMLBuffer& page, int32_t width, int32_t height, bool horizontal,
                bool out_of_range, int32_t alarm_colour, int32_t empty_colour, int32_t fill_colour,
                int32_t upper_pct, int32_t lower_pct, int32_t fill_pct, bool tank,
                int32_t frame_colour, int32_t border) {
  // The length of the bar in pixels along its direction, later reduced by the borders at its ends.
  // A bar of 100 pixels with a border of 2 keeps 96.
  int32_t l = horizontal ? width : height;
  std::string out = "<table width=\"" + IntToText(width) + "\" height=\"" + IntToText(height) +
                    "\" cellspacing=\"0\" cellpadding=\"0\"";
  if (border > 0) {
    const std::string b = IntToText(border) + "px solid " + ColorToText(frame_colour) + ";";
    out += " style=\"";
    // A tank has no border on the side it fills towards, the right when horizontal and the top
    // when vertical. So only one border shortens it, where the closed bar loses two.
    if (tank) {
      out += "border-left:" + b + "; border-bottom:" + b + ";" +
             (horizontal ? "border-top:" + b + ";" : "border-right:" + b + ";");
      l -= border;
    } else {
      out += "border:" + b;
      l -= 2 * border;
    }
    out += "\" ";
  }
  out += ">";
  // Whole pixels, rounded down: with 96 pixels, a fill of 42 gives 40, and thresholds of 10 and 90
  // give marks at 9 and 86.
  const int32_t f = std::max(0, fill_pct * l / 100);
  const int32_t m1 = lower_pct * l / 100, m2 = upper_pct * l / 100;
  const std::string d = horizontal ? "width" : "height";
  std::string fill_cell, rest_cell;
  // A part without any length gets no cell: an empty gauge has no fill cell and a full one no rest
  // cell.
  if (f >= 1)
    fill_cell = "<td style=\"background:" + ColorToText(out_of_range ? alarm_colour : fill_colour) +
                ";" + d + ":" + IntToText(f) + ";\"></td>";
  if (f < l)
    rest_cell = empty_colour == -1 ? std::string("<td></td>")
                                   : "<td style=\"background:" + ColorToText(empty_colour) + ";" +
                                         d + ":" + IntToText(l - f) + ";\"></td>";
  out += "<tr>";
  if (horizontal) {
    out += fill_cell + rest_cell;
  } else {
    // The rest comes first, so that the fill stands at the bottom and rises. The row break is
    // written only when both parts exist, as otherwise there would be an empty row.
    out += rest_cell;
    if (!rest_cell.empty() && !fill_cell.empty()) out += "</tr><tr>";
    out += fill_cell;
  }
  out += "</tr></table>";
  page.WriteMarkup(out);
  if (horizontal) {
    bool first = false;
    // A mark at either end of the bar is left out. The marks are written after the table and moved
    // back over it, hence the negative top.
    if (m1 >= 1 && m1 < l) {
      WriteGaugeMark(page, -height, border + m1, 1, height);
      first = true;
    }
    if (m2 >= 1 && m2 < l)
      WriteGaugeMark(page, first ? -2 * height : -height, border + m2, 1, height);
  } else {
    // Counted upwards from the bottom edge of the table: a border of 2 and a mark at 9 give a top
    // of -11.
    if (m1 >= 1 && m1 < l) WriteGaugeMark(page, -border - m1, 0, width, 1);
    if (m2 >= 1 && m2 < l) WriteGaugeMark(page, -border - m2, 0, width, 1);
  }
}

// A relative position moves the mark but keeps its place in the page's flow. That is why a second
// upright mark in WriteGauge has to go up by twice the height.
void WriteGaugeMark(THTMLBuffer& page, int32_t top, int32_t left, int32_t width, int32_t height) {
  page.WriteMarkup("<span style=\"position:relative;top:" + IntToText(top) +
                   "px;left:" + IntToText(left) +
                   "px;\"><table cellspacing=\"0\" cellpadding=\"0\"><tr><td style=\"" +
                   ColorToCSS(int32_t(PaletteColor(1)), true) + CssWidthText(width) +
                   "height:" + IntToText(height) + "px;\"></td></tr></table></span>");
}

// ---- positioned writers --------------------------------------------------------------

void WritePositionedFrame(THTMLBuffer& page, std::string_view url, int32_t z, int32_t top,
                          int32_t width, int32_t height, int32_t left) {
  if (url.empty()) return;
  page.WriteMarkup("<span style=\"z-index:" + IntToText(z) + ";position:absolute;top:" +
                   IntToText(top) + "px;left:" + IntToText(left) + "px;\">");
  // Take care with the order of the sizes: this function takes width before height, HtmlIFrame and
  // WritePositionedPicture take height first. All are plain integers, so a swap would compile.
  HtmlIFrame(page, {}, {}, url, false, true, 0, height, width);
  page.WriteMarkup("</span>");
}

void WritePositionedPicture(THTMLBuffer& page, std::string_view url, int32_t z, bool sized,
                            int32_t height, int32_t width, bool drop_target) {
  if (url.empty()) return;
  std::string out = "<img src=\"" + HtmlAttrEscapeRaw(ResolveLinkURL(page, url));
  // The src attribute is still open here. This part closes it and leaves its own last attribute
  // open, so the quote that starts the style text below fits both cases.
  if (drop_target)
    out +=
        "\" class=\"WDDDropNewAct\" ondragover=\"return WDD2(event);\" ondrop=\"return "
        "WDD3(event);\" onMouseOver=\"parent.WChoiceShowHide(0);\" "
        "onMouseOut=\"parent.WChoiceShowHide(1);";
  out += "\" style=\"z-index:" + IntToText(z) + ";top:0px;left:0px;";
  // Without sized the browser uses the picture's own size.
  if (sized) out += CssWidthText(width) + CssHeightText(height);
  out += "\">";
  page.WriteMarkup(out);
}

void WriteZoneImage(THTMLBuffer& page, int32_t index, int32_t width, int32_t height,
                    std::string_view target, std::string_view url) {
  // The name ties the image to its map through usemap, so the index must differ between the zones
  // of one page; index 3 gives map_3.
  const std::string m = "map_" + IntToText(index);
  std::string out = "<map name=\"" + m + "\"><area shape=\"rect\" coords=\"0,0," +
                    IntToText(width) + "," + IntToText(height) + "\"";
  // Without a URL the area is still written and covers the whole image, but it leads nowhere.
  if (!url.empty()) out += " href=\"" + HtmlAttrEscapeRaw(url) + "\"";
  if (!target.empty()) out += " target=\"" + HtmlAttrEscapeRaw(target) + "\"";
  out += "></map>\r <img" + HtmlIdNameText(FieldKey(3, uint16_t(index))) + " src=\"" +
         LibFileURLOfKind(kPicZone, 2) + "\" border=\"0\" draggable=\"false\" " +
         HtmlWidthAttrText(width) + HtmlHeightAttrText(height) + " usemap=\"#" + m + "\"" +
         " style=\"position:absolute; opacity:0.50;" + ColorToCSS(0x808080, true) +
         "user-select: none;-ms-user-select:none;-moz-user-select:none;-webkit-user-select:"
         "none;\">";
  page.WriteMarkup(out);
}

void WriteDottedBox(THTMLBuffer& page, std::string_view text) {
  page.WriteMarkup(
      "<table cellSpacing=\"0\" cellPadding=\"0\" border=\"0\" style=\"font-size:10px;"
      "font-color:#0000FF;border-style:dotted;border-width:1px;border-color:#000000;\"><tr><td>");
  // Captions come from users and remote data: escaped.
  page.WriteText(text);
  page.WriteMarkup("</td></tr></table>");
}

std::string CaretToCR(std::string_view text) {
  std::string out(text);
  // One character replaces one, so the length stays the same. Every caret is taken as a line
  // break, and none can be kept as a character.
  std::replace(out.begin(), out.end(), '^', '\r');
  return out;
}
