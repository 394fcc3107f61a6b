// The page frame: reset, head, the script slots and feature files, the page
// end that assembles head, scripts, body tag and body, redirect and raw
// answers, and the form page with its title bar.
//
// Every text that comes from outside the toolkit (titles, hints, URLs with
// the request's query, the station identity, the focus id) goes through the
// escape of the place it lands in: HtmlEscapeText in element content,
// HtmlAttrEscapeRaw in attribute values, JSEscape in script strings.
#include "web/toolkit/html_frame.h"

#include <array>
#include <cstdio>

#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/node.h"
#include "tree/system/station_texts.h"
#include "web/toolkit/gui_look.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/writer_common.h"

namespace {


// Dictionary texts of the title bar.
constexpr uint32_t kTextPrint = 17190;
constexpr uint32_t kTextBack = 17019;
constexpr uint32_t kTextClose = 17320;
constexpr uint32_t kTextToday = 274341;

// Built-in pictures of the title bar.
constexpr uint32_t kPicTitleClose = 16962;
constexpr uint32_t kPicParameters = 12700;

using writer_common::TextOf;

// The feature files in the order the page end tests them.
struct TFeatureFile {
  // Bit number in THTMLBuffer::Features, tested as 1 << bit.
  int bit;
  // Library file number, turned into a URL by ScriptTag.
  uint32_t file;
};
// The order carries meaning: FeatureScriptTags walks this list once, and an entry can switch on
// bits that stand later in it. Calendar (3), gui (5) and tree (7) ask for tools (6), and tree also
// for drag (8), so 6 and 8 must stay behind them. With bit 7 alone set, the walk writes the files
// of 7, 6 and 8. An entry moved in front of the one that asks for it would be passed over.
constexpr std::array<TFeatureFile, 15> kFeatureFiles = {{
    {0, 435733},   // wjslib.js
    {1, 439473},   // drop-down menu script
    {2, 468814},   // second menu script
    {9, 509455},   // fnctaff.js
    {10, 526577},  // TimeToSec.js
    {12, 542780},  // ColorPicker.js
    {14, 588943},  // DrawGraph.js
    {15, 604807},  // showimg.js
    {13, 547318},  // vkboard.js
    {3, 504850},   // calendar.js
    {4, 488076},   // planning.js
    {5, 492168},   // gui.js
    {7, 515191},   // tree.js
    {6, 523826},   // tools.js
    {8, 541639},   // drag.js
}};
constexpr uint32_t kGraphScript = 532272;

// Kinds of the script slots: 0 plain script, 1 body event, 2 form event.
constexpr std::array<int, kScriptSlotCount> kSlotKind = {0, 1, 1, 1, 1, 1, 1, 2};
// Read by slot number together with kSlotKind. BodyTag uses the names of kind 1 only; slot 0 has
// no event because its text runs at the top level, and the form tag's own call to slot 7 is
// written by BeginFormPage.
constexpr std::array<std::string_view, kScriptSlotCount> kSlotEvent = {
    "", "onLoad", "onUnLoad", "onBlur", "onDragStart", "onMouseOver", "onMouseOut", "OnSubmit"};

std::string ScriptTag(uint32_t file, bool build_query) {
  // Put together in one block: every page names three or four scripts.
  const std::string url = LibFileURLOfKind(file, 6);
  const std::string query = build_query ? FrameBuildQuery() : std::string();
  std::string out;
  out.reserve(64 + url.size() + query.size());
  out.append("<script type=\"text/javascript\" src=\"").append(url).append(query);
  out.append("\"></script>\r");
  return out;
}

std::string TextOfSkin(int n);

// The skin values this frame asks for, until the skins answer.
std::string DefaultSkinValue(int n) {
  // 4 is the page background that BodyTag falls back to, 24 the picture behind the title bar.
  // Other numbers give an empty text, which callers of FrameSkinValue have to expect.
  switch (n) {
    case 4: return "#FFFFFF";
    case 24: return LibFileURLOfKind(2063240, 2);
    default: return {};
  }
}

std::string TextOfSkin(int n) {
  if (TGuiLook* look = GuiLook()) {
    // An empty skin value counts as not set, so a skin can't blank out a value that has a default.
    std::string v = look->SkinValue(n);
    if (!v.empty()) return v;
  }
  return DefaultSkinValue(n);
}

bool HasScript(int slot) {
  const TBuffer* b = ScriptSlot(slot);
  return b && b->Count() > 0;
}

// The node URL path with its argument and the request's query (kept
// URL-encoded), for an attribute value.
std::string PageURLWithQuery(const THTMLBuffer& page, const TNod* node, int32_t arg) {
  // The result is not escaped yet. Callers pass it through HtmlAttrEscapeRaw, because the query's
  // '&' and quotes would otherwise land raw in the attribute.
  std::string url = NodPathURL(page, node, arg);
  if (!page.QueryText.empty()) url += "?" + page.QueryText;
  return url;
}

}  // namespace

// Appended directly to a file URL that has no query yet, hence the leading '?'. A changed text
// gives a new URL, so browsers don't reuse the cached script or style sheet.
std::string FrameBuildQuery() { return "?_=10.2.3_747964800"; }

std::string FrameSkinValue(int n) { return TextOfSkin(n); }

// ---- THTMLControl -----------------------------------------------------------

THTMLControl::THTMLControl(THTMLBuffer* page, TNod* node, void* context)
    : node_(node), context_(context) {
  if (page) {
    buffer_ = page;
    // Link and Unlink hand back the list head, so the result must be stored in Controls each time.
    // From here on the page owns the control: FreeControls deletes what is still linked.
    page->Controls = Link(page->Controls, true);
  }
  // The node's identity: its id, or a hash of its path for nodes without one;
  // only unique per node within a page, never a memory address.
  uint32_t identity = 0;
  if (node) {
    identity = uint32_t(node->NodId());
    if (identity == 0) {
      // Unsigned arithmetic wraps on long paths, and the cast to uint8_t gives the same hash
      // whether char is signed or not. The path "ab" gives 97 * 31 + 98 = 3105.
      for (char c : node->FullPath()) identity = identity * 31u + uint8_t(c);
    }
  }
  // Counted after linking, so two controls of the same node on one page get different numbers.
  const int32_t number = page ? page->Controls->Count() : 1;
  // With eight hex digits "HC", the identity and "_" take 11 of the 15 characters, which leaves
  // four digits for the number.
  control_id_ = Cut("HC" + IntToHexText(identity, 8) + "_" + IntToText(number), 15);
}

// The unlinking also drives FreeControls: its loop deletes the head until Controls is null, and
// ends only because each delete moves the head on. The page must outlive its controls.
THTMLControl::~THTMLControl() {
  if (buffer_) buffer_->Controls = Unlink(buffer_->Controls);
}

// ---- reset and lifetime -------------------------------------------------------

void THTMLBuffer::Clear() { ResetPage(true); }

// A partial reset keeps the content code, the status, the CORS flag and the collected head; a full
// one drops them too. Controls is not touched here, it is emptied by EndPage and EndRaw through
// FreeControls.
void THTMLBuffer::ResetPage(bool full) {
  // The qualified call is needed: Clear() of this class calls ResetPage, so an unqualified call
  // would recurse without end.
  TBuffer::Clear();
  SetCustomPaletteColor(0);
  DownloadName.clear();
  ContextList.clear();
  PageStarted = false;
  RawAnswer = false;
  FormOpen = false;
  LinkOpen = false;
  FieldsetDepth = 0;
  TableDepth = 0;
  TabBarDepth = 0;
  RefreshSecs = 0;
  Compact = false;
  // Print is the default extra action. BeginFormPage adds TitleActions only to a title bar that
  // has something to show anyway.
  TitleActions = ActionBit(kActionPrint);
  EnabledActions = 0;
  DeleteQueryParam("KILL");
  FormTitleBar = false;
  LabelsRight = false;
  TitleButtons.reset();
  ViewButtons = false;
  Popup = false;
  ParamToggle = false;
  KillConfNode = nullptr;
  CloseOnSubmit = false;
  CloseTarget.clear();
  HasCloseTarget = false;
  FocusId.clear();
  ButtonBarOpen = false;
  if (full) {
    ContentCode = 4;
    StatusOverride = 0;
    CorsAnswer = false;
    // The request method stays: the driver still needs it to answer (a HEAD
    // gets no body) after the page has emptied the buffer.
    if (Head) Head->Clear();
  }
  HasCloseURL = false;
  CloseURL.clear();
  Action12Script.clear();
  Action10Script.clear();
  Action8Script.clear();
  // Every page starts with the wjslib bit alone; writers add theirs through NeedScripts or
  // AddTitle calls, and EndPage reads the sum.
  Features = kFeatureWjsLib;
  ClearScriptSlots();
}

void THTMLBuffer::FreeControls() {
  while (Controls) delete static_cast<THTMLControl*>(Controls);
}

// Arg and PageNode are kept for the refresh line, which leads back to the same node and argument.
// A null node leaves the buffer as it was.
void THTMLBuffer::RenderNodPage(TNod* node, int32_t arg) {
  if (!node) return;
  Clear();
  Arg = arg;
  PageNode = node;
  FormNode = node;
  node->HtmlPage(*this);
}

// Does nothing once a page or a raw answer has begun, so text already written is not lost. While
// RawAnswer is set, BeginPage returns at once and PageStarted stays false, which makes EndPage a
// no-op as well.
void THTMLBuffer::BeginRaw() {
  if (PageStarted || RawAnswer) return;
  Clear();
  // Set after Clear(), which resets the flag.
  RawAnswer = true;
  if (Head) Head->Clear();
}

void THTMLBuffer::EndRaw() {
  if (!RawAnswer) return;
  RawAnswer = false;
  FreeControls();
}

// ---- head ------------------------------------------------------------------

std::string THTMLBuffer::DoctypeText(int kind) {
  // Kind 4 is the bare HTML5 form. Kinds without a case, such as the 0 of WriteRedirect and the 3
  // of BeginFormPage, take the default.
  std::string out = "<!DOCTYPE HTML";
  switch (kind) {
    case 1:
      out += " PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\r  "
             "\"http://www.w3.org/TR/html4/loose.dtd\"";
      break;
    case 2:
      out += " PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\"\r "
             "\"http://www.w3.org/TR/html4/frameset.dtd\"";
      break;
    case 6:
      out += " PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
             "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\"";
      break;
    case 4:
      break;
    default:
      // Without the address of the DTD this doctype puts browsers in quirks mode, whereas kind 1,
      // with the address, gets almost-standards mode. Adding the address here would change box
      // sizes and heights on the pages that use the default.
      out += " PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"";
      break;
  }
  out += ">\r";
  return out;
}

std::string THTMLBuffer::CharsetMetaText(int kind, uint8_t charset_code) {
  const std::string name(CharsetName(charset_code));
  if (kind == 4) return "<meta charset=\"" + name + "\">\r";
  return "<META http-equiv=\"Content-Type\" content=\"text/html; charset=" + name + "\">\r";
}

// The title and meta lines go to target, but the style sheet link goes to Head. In BeginPage both
// are the same buffer; for WriteHeadInline they differ, and that caller gets its style sheet from
// WriteHeadEnd instead.
void THTMLBuffer::WriteHead(TBuffer* target, std::string_view title, bool no_extras, int kind) {
  if (!target) return;
  target->AppendStr(DoctypeText(kind));
  target->AppendStr("<html>\r<head>\r");
  // A small-screen head stops here, without title, charset line or style sheet link; EndPage adds
  // SmallScreenStyle instead.
  if (SmallScreen) return;
  if (kind == 0) target->AppendStr("<META HTTP-EQUIV=\"X-UA-Compatible\" content=\"IE=5\">\r");
  target->AppendStr(CharsetMetaText(kind, 2));
  target->AppendStr("<META HTTP-EQUIV=\"imageToolbar\" content=\"no\">\r");
  target->AppendStr("\r<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\" />");
  target->AppendStr("<title>");
  target->AppendStr(HtmlEscapeText(title));
  target->AppendStr("</title>\r");
  // Head can still be null when the head is written inline before any BeginPage.
  if (!no_extras && Head) {
    Head->AppendStr("<link href=\"");
    Head->AppendStr(LibFileURLOfKind(kFileCommonStyle, 8));
    Head->AppendStr(FrameBuildQuery());
    Head->AppendStr("\" type=\"text/css\" rel=\"stylesheet\">\r");
  }
}

void THTMLBuffer::WriteHeadInline(std::string_view title, int kind) {
  WriteHead(this, title, false, kind);
}

// The counterpart of WriteHeadInline, for pages that write their head straight into the body
// buffer. It closes the head element, which the BeginPage path leaves to the body tag.
void THTMLBuffer::WriteHeadEnd() {
  WriteMarkup(ScriptTag(kFileCommonScript, true));
  WriteMarkup("<link type=\"text/css\" rel=\"stylesheet\" href=\"" +
              LibFileURLOfKind(kFileCommonStyle, 8) + FrameBuildQuery() + "\" />\r");
  WriteMarkup("</head>\r");
}

// ---- page ------------------------------------------------------------------

void THTMLBuffer::BeginPage(std::string_view title, uint8_t body_colour, bool no_extras,
                            int kind) {
  // A raw answer goes out as written: no frame around it.
  if (PageStarted || RawAnswer) return;
  // From here a second BeginPage is ignored, so the first title, colour and kind win, until
  // EndPage or a reset drops the flag.
  PageStarted = true;
  // EndPage puts this language back. A page begun and not ended leaves the page's language in
  // force.
  SavedLanguage = CurrentLanguage();
  if (StationTexts().AutoLanguage()) SetLanguage(PageLanguage);
  if (Compact) SetStyle(10, 0, false, false, false);
  if (!Head) Head = std::make_unique<TBuffer>(4096, 4096);
  Head->Clear();
  WriteHead(Head.get(), title, no_extras, kind);
  // Only kept here; BodyTag turns it into a colour at the page end.
  BodyColor = body_colour;
}

namespace {

// The depth counter keeps tags balanced: at 0 nothing is written, so a surplus call does no harm.
// EndFieldset works the same way.
void EndCountedTable(THTMLBuffer& page) {
  if (page.TableDepth == 0) return;
  page.WriteMarkup("</table>");
  --page.TableDepth;
}

void EndFieldset(THTMLBuffer& page) {
  if (page.FieldsetDepth == 0) return;
  page.WriteMarkup("</fieldset>");
  --page.FieldsetDepth;
}

// A tab bar is a counted table of its own, so closing it lowers TableDepth as well as TabBarDepth.
// TabBarDepth falls even when no table is left to close, which lets the loop in CloseOpenBlocks
// end.
void EndTabBar(THTMLBuffer& page) {
  if (page.TabBarDepth == 0) return;
  page.WriteMarkup("<TH WIDTH=\"99%\"></TH></tr><tr><td " + HtmlBgColorAttrText(16) +
                   " colspan=\"50\" height=\"1\"></TD></TR>");
  EndCountedTable(page);
  --page.TabBarDepth;
}

// Step 1 of the page end: whatever a writer left open.
void CloseOpenBlocks(THTMLBuffer& page) {
  // Inner blocks go first and the outermost table last. With three tables and one fieldset open,
  // the depth goes from 3 to 1, the fieldset is closed, and the last table is closed at the end
  // together with its cell and row.
  if (page.TableDepth > 0) {
    while (page.TableDepth > 1) EndCountedTable(page);
    EndFieldset(page);
  }
  while (page.TabBarDepth > 0) EndTabBar(page);
  while (page.TableDepth > 1) EndCountedTable(page);
  while (page.FieldsetDepth > 0) EndFieldset(page);
  // Only the outermost table gets its cell and row closed in so many words; for the inner ones the
  // parser does it at the table's end tag.
  if (page.TableDepth > 0) {
    page.WriteMarkup("</td></tr>");
    EndCountedTable(page);
  }
}

// Slot 7: a form posted from the main frame carries the choice frame's
// "Form" and "Args" data.
void AddMainFrameSubmitScript() {
  // The same lines on every page: written once, added at once.
  static const std::string kLines = [] {
    // Built by the first call only, so nothing that depends on the request, the language or the
    // session may go in here.
    std::string lines;
    auto line = [&lines](std::string_view text) { lines.append(text).append("\r"); };
    // The lines act only when the form sits in the frame named WMain; elsewhere the submit handler
    // passes over them.
    line("if(window.name==\"WMain\"){");
    line("var MyFrCh=WAbsMainFrame().WChoice;");
    static constexpr std::string_view kNames[] = {"Form", "Args"};
    for (int i = 0; i < 2; ++i) {
      const std::string n = IntToText(i);
      const std::string name(kNames[i]);
      line(" var MyElem" + n + "=document.createElement(\"input\");");
      line(" MyElem" + n + ".name=\"" + name + "\";");
      line(" MyElem" + n + ".value=\"WAbsMainFrame().gWMainData." + name + "\";");
      line(" MyElem" + n + ".type=\"hidden\";");
      line(" window.getEvent(event).getTarget().appendChild(MyElem" + n + ");");
    }
    line("}");
    return lines;
  }();
  // Appended behind whatever the page has put in slot 7, so it runs after the page's own submit
  // lines.
  ScriptSlotForWrite(7).AppendStr(kLines);
}

std::string SmallScreenStyle() {
  return "<style type=\"text/css\">body{background-color:#FFFFFF;color:#000000;font-size:12px;"
         "margin:0px;padding:0px;}"
         " table{border:0px;color:#000000;table-layout:fixed;border-collapse:collapse;} "
         "table.grid{width:100%;text-align:left;background-color:" +
         PaletteColorText(24) +
         ";}"
         " tr.grid{height:20px;} td{margin:0px;padding:2px;border:0px;} tr.grid "
         "td{font-size:10px;border-bottom:1px solid #FFFFFF;border-left:1px solid #FFFFFF;}"
         " tr.header td{background-image:url(" +
         LibFileURLOfKind(kFileSmallScreenHeader, 2) + ");background-color:" + PaletteColorText(16) +
         ";border:1px solid #FFFFFF;border-bottom:0px;}"
         " td.lastcell{border-right:1px solid #FFFFFF;width:100%;} a{text-decoration:none;} "
         "a.alert{color:#000000;} select{border:0px;}"
         " table.Onglet{font-weight:bold;} table.Onglet td{padding:0px;} table.Onglet "
         "tr{height:17px;} td.img{text-align:center;width:20px; td.date{width:40px;}</style>";
}

// calendar.js reads the month and day names of the page's language.
void AddCalendarNames(THTMLBuffer& page) {
  // One comma-separated list: entries 1 to 12 are the months and the 13th is the word for today.
  // The day list holds seven names and ends with a comma.
  std::string months = "var gWMonth=\"";
  for (int m = 1; m <= 12; ++m) months += JSEscape(MonthName(m), false) + ",";
  months += JSEscape(TextOf(kTextToday), false) + "\";";
  std::string days = "var gWDay=\"";
  for (int d = 1; d <= 7; ++d) days += JSEscape(DayName(d), false) + ",";
  days += "\";";
  page.AddScriptLine(0, months);
  page.AddScriptLine(0, days);
}

// The script files of the feature bits, common script first.
std::string FeatureScriptTags(THTMLBuffer& page) {
  // A reference, because bits set during the walk must be seen by the later tests of the same
  // walk.
  uint32_t& f = page.Features;
  std::string out = ScriptTag(kFileCommonScript, true);
  // Handled ahead of the walk, so that the gui and tools bits it sets are still picked up there,
  // with gui's start line.
  if (f & kFeatureGraph) {
    f |= kFeatureGui | kFeatureTools;
    out += ScriptTag(kGraphScript, false);
  }
  for (const TFeatureFile& ff : kFeatureFiles) {
    if (!(f & (1u << ff.bit))) continue;
    out += ScriptTag(ff.file, false);
    // Besides its file a feature may need a start call in slot 1 (onLoad) or further bits. These
    // lines reach the page only because EndPage calls this function before InlineScript.
    switch (ff.bit) {
      case 13: page.AddScriptLine(1, "VKbInit();"); break;
      case 3:
        AddCalendarNames(page);
        f |= kFeatureTools;
        break;
      case 5:
        page.AddScriptLine(1, "WGUIInit();");
        f |= kFeatureTools;
        break;
      case 7: f |= kFeatureTools | kFeatureDrag; break;
      default: break;
    }
  }
  return out;
}

// The station's local time as every page shows it, made once a second.
const std::string& SiteTimeText() {
  // Kept per thread, so no lock is needed. The returned reference holds until the next call on the
  // same thread, which may rewrite the text.
  thread_local int32_t made_for = 0;
  thread_local std::string text;
  const int32_t now = LocalNow();
  // The empty test covers the first call, where made_for is 0 without any text having been made.
  if (text.empty() || now != made_for) {
    text = FormatSecs(now, 2);
    made_for = now;
  }
  return text;
}

std::string InlineScript(THTMLBuffer& page) {
  // The focus lines go into slot 1 before the slots are read below; added later they would miss
  // the page.
  if (!page.FocusId.empty()) {
    const std::string id = JSEscape(page.FocusId, false);
    page.AddScriptLine(1, "var MyItem=document.getElementByIdOrName(\"" + id + "\");");
    page.AddScriptLine(1, "if(MyItem){ MyItem.focus();console.log(\"will focus element " + id +
                              "\"); }");
  }
  std::string out;
  // Sized for the slots at once: a refresh answer holds a line per actor.
  size_t slots = 0;
  // The 64 bytes per slot leave room for the function wrapper. This is only an estimate: text
  // added after it just makes the string grow.
  for (int slot = 0; slot < kScriptSlotCount; ++slot)
    if (const TBuffer* text = ScriptSlot(slot)) slots += text->Count() + 64;
  out.reserve(1024 + slots);
  out += "<script type=\"text/javascript\" >";
  out += "\rgWSiteIdent=\"" + JSEscape(StationTexts().Identity(), false) + "\";";
  out += "\rgWSiteTime=\"";
  out += SiteTimeText();
  out += "\";";
  // The flag is dropped and the script added before the slot loop, so it is written once and with
  // this page.
  if (page.NeedMoveUpDown) {
    page.NeedMoveUpDown = false;
    AddMoveUpDownScript();
  }
  for (int slot = 0; slot < kScriptSlotCount; ++slot) {
    const TBuffer* text = ScriptSlot(slot);
    if (!text || text->Count() == 0) continue;
    // Plain script stands at the top level and runs while the page loads. The other kinds become
    // functions: slot 1 is written as WFnctScript1(event), the name that BodyTag calls from
    // onLoad. Both sides build the name from the slot number and must stay in step.
    if (kSlotKind[size_t(slot)] == 0) {
      out += text->View();
    } else {
      out += "\r\rfunction WFnctScript" + IntToText(slot) + "(event){\r";
      out += text->View();
      out += "\r}";
    }
  }
  out += "\rfunction WAbsMainFrame(){return top;}";
  // Climbs from the current frame until it meets one of the three names, the top frame or a frame
  // that is its own parent. WAName is answered with WMain. Reading the name of a frame from
  // another origin throws, and the function then returns undefined.
  out += "\rfunction WParentFrame(){var MyF=self;try{while((MyF)&&(MyF.name!=\"WAName\")&&"
         "(MyF.name!=\"WChoice\")&&(MyF.name!=\"WMain\")&&(MyF!=top)&&(MyF.parent!=MyF))";
  out += "\r{MyF=MyF.parent;}if((MyF)&&(MyF.name==\"WAName\"))MyF=WAbsMainFrame().WMain; return "
         "MyF;}catch(e){}}";
  out += "\r</script>\r";
  out += "\r<style type=\"text/css\"> select {font-size:9px;} a {text-decoration:none;}</style>";
  return out;
}

std::string BodyTag(const THTMLBuffer& page) {
  std::string colour;
  // Only 0 and 31 are taken from the page; any other body colour gives the skin's background.
  // BodyColor 5, for example, ends up as skin value 4, or white without a skin.
  if (page.BodyColor == 0)
    colour = "transparent;";
  else if (page.BodyColor == 31)
    colour = PaletteColorText(31);
  else
    colour = HtmlAttrEscapeRaw(TextOfSkin(4)) + ";";
  std::string out =
      "\r\r<BODY style=\"font-family:Arial; height:100%; overflow: auto; overflow-y: auto; "
      "margin: 0; background-color:" +
      colour + "\"\r";
  for (int slot = 0; slot < kScriptSlotCount; ++slot) {
    // An attribute is written only for a slot with text, since InlineScript writes no function for
    // an empty one. So the slots must be complete before this runs.
    if (kSlotKind[size_t(slot)] != 1 || !HasScript(slot)) continue;
    out += " " + std::string(kSlotEvent[size_t(slot)]) + "=\"WFnctScript" + IntToText(slot) +
           "(event);\"";
  }
  out += ">\r";
  return out;
}

}  // namespace

// Gives for example "30; URL=" and the page's own path with its query. It reads RefreshSecs and
// Arg, so callers must build the text before they zero these.
std::string RefreshMetaText(const THTMLBuffer& page) {
  return "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"" + IntToText(page.RefreshSecs) + "; URL=" +
         HtmlAttrEscapeRaw(PageURLWithQuery(page, page.PageNode, page.Arg)) + "\">\r";
}

// The order of the steps matters: open blocks are closed while still inside the form, late script
// lines are added before the slots are printed, and the body tag comes last because it asks which
// slots have text. A call without a started page does nothing, so ending twice is harmless.
void THTMLBuffer::EndPage() {
  if (!PageStarted) return;
  PageStarted = false;
  CloseOpenBlocks(*this);
  if (!SmallScreen) {
    AddMainFrameSubmitScript();
    // Slot 4 is onDragStart, so every full-size page gets this handler on its body tag.
    AddScriptLine(4, "WDD1(event);");
  }
  if (FormOpen) {
    FormOpen = false;
    if (FormTitleBar) {
      WriteMarkup("</TD></TR></TABLE>");
      // These lines join the submit handler in slot 7. With a close target the parent document is
      // sent there; without one the popup closes itself through WThisWinDoClose, which
      // BeginFormPage defines for forms with a title bar.
      if (CloseOnSubmit) {
        if (HasCloseTarget)
          AddScriptLine(7, "VUMO.H.setUrl(parent.document,'" + JSEscape(CloseTarget, false) +
                               "');");
        else
          AddScriptLine(7, "WThisWinDoClose();");
      }
    }
    // The window size goes back with each post as "width,height", for example "1024,768".
    WriteMarkup("<Input type=\"hidden\" name=\"WSCD\" value=\"" + IntToText(WindowWidth) + "," +
                IntToText(WindowHeight) + "\">");
    WriteMarkup("</form>");
  }
  if (!Head) Head = std::make_unique<TBuffer>(4096, 4096);
  // Must come before Head is copied into the front text.
  if (RefreshSecs != 0) {
    Head->AppendStr(RefreshMetaText(*this));
    RefreshSecs = 0;
  }
  // The head, the scripts and the body tag go in front of the body inside
  // the body's own block: the body is neither copied nor given a new block.
  std::string front;
  if (SmallScreen) {
    front.assign(Head->View());
    front += SmallScreenStyle();
  } else {
    // Ahead of InlineScript on purpose: choosing the feature files adds lines to slots 0 and 1.
    const std::string tags = FeatureScriptTags(*this);
    const std::string script = InlineScript(*this);
    // Put together in order, in one block.
    front.reserve(Head->Count() + tags.size() + script.size() + 512);
    front.append(Head->View());
    front += tags;
    front += script;
  }
  front += "\r";
  front += BodyTag(*this);
  // Moves to the start, so that the insert lands in front of the body written so far.
  Seek(0);
  InsertBytes(front.data(), uint32_t(front.size()));
  AppendStr("</body></html>");
  Head->Clear();
  // The slots are process-wide: emptied once written, so that the next page
  // (maybe of another session, in a buffer that was never reset) starts
  // without them.
  ClearScriptSlots();
  // Controls live until the page is complete, so writers may use them up to this point.
  FreeControls();
  SetLanguage(SavedLanguage);
}

// Without a head the refresh is dropped rather than kept for the next page. The text is built
// before Arg is zeroed because the URL contains it.
void THTMLBuffer::FlushRefreshMeta() {
  if (RefreshSecs != 0 && Head) Head->AppendStr(RefreshMetaText(*this));
  RefreshSecs = 0;
  Arg = 0;
}

void THTMLBuffer::WriteRedirect(const TNod* node, int32_t arg, std::string_view extra) {
  // Whatever the page had written is thrown away, so a redirect may be decided halfway through a
  // page. The text behind extra must not lie in this buffer, as it is read only afterwards.
  Clear();
  // Without a node the target is the session's home page, and arg and extra are not used.
  const std::string url =
      node ? NodURL(node, arg, extra) : SessionPrefixOf(SessionId) + HomePagePath();
  BeginPage("", 0, false, 0);
  // The jump is made by script on load, not by an HTTP status. The page is left open here: slot 1
  // reaches the browser only once EndPage has run.
  AddScriptLine(1, "VUMO.H.setUrl(window,\"" + JSEscape(url, false) + "\");");
}

void THTMLBuffer::WriteRedirectBack(const TNod* node, int32_t arg, std::string_view extra) {
  if (!BackRef.empty()) {
    // A back reference that leads to a node replaces the caller's target. If it doesn't resolve,
    // node and arg stay as given and BackRef is kept.
    if (TNod* back = BackNod()) {
      node = back;
      arg = BackArg();
      BackRef.clear();
    }
  }
  Clear();
  // Removed before the query is copied, so the target page doesn't receive the back reference
  // again.
  DeleteQueryParam("BACK");
  std::string all = QueryText;
  // Joins the two parts with one '&': "a=1" and "b=2" give "a=1&b=2", and a query that already
  // ends in '&' gets no second one.
  if (!all.empty() && all.back() != '&') all += "&";
  all += extra;
  WriteRedirect(node, arg, all);
}

// Written without BeginPage, so PageStarted stays false and a later EndPage adds no frame around
// it.
void THTMLBuffer::WriteCloseWindowPage() {
  Clear();
  WriteMarkup("<html><body onLoad='window.close();'></body></html>");
}

// ---- form page and title bar --------------------------------------------------

bool THTMLBuffer::SetPopupOnSubmit(bool close_on_submit, std::string_view url) {
  Popup = true;
  CloseOnSubmit = close_on_submit;
  // A copy, so the caller's text may go away before EndPage reads it. An empty url is a valid
  // choice and means that the window closes itself on submit.
  CloseTarget = Cut(std::string(url), kShortTextMax);
  HasCloseTarget = !url.empty();
  return HasCloseTarget;
}

void THTMLBuffer::SetPopupCloseURL(std::string_view url) {
  Popup = true;
  // A flag of its own, because the title bar asks whether a URL was set, not whether it is empty.
  HasCloseURL = true;
  CloseURL = Cut(std::string(url), kShortTextMax);
}

void THTMLBuffer::AddTitleButton(uint32_t picture, std::string_view hint,
                                 std::string_view script) {
  // Buttons have to be queued before BeginFormPage, which writes them into the title bar and then
  // drops the queue. One entry is the picture URL, the hint and the script, each followed by a
  // tab.
  if (!TitleButtons) TitleButtons = std::make_unique<TBuffer>(512, 256);
  // Fields are tab-terminated: a tab inside one would shift the others.
  auto field = [this](std::string_view text) {
    std::string t(text);
    for (char& c : t)
      if (c == '\t') c = ' ';
    TitleButtons->AppendStr(t);
    TitleButtons->AppendStr("\t");
  };
  field(LibFileURL(picture));
  field(hint);
  field(script);
}

void THTMLBuffer::AddTitleSubmitButton(uint32_t picture, std::string_view hint, int n) {
  // The script adds a hidden field named after the button, submits and takes the field out again.
  // The browser collects the form's data at submit, so the removal loses nothing, and a second
  // click doesn't post the field twice.
  AddTitleButton(picture, hint,
                 "var I=document.createElement('input');I.type='hidden';I.name='" +
                     ButtonKey(n) +
                     "';document.forms[0].appendChild(I);event.getTarget().getForm().submit();"
                     "document.forms[0].removeChild(I);");
}

void THTMLBuffer::AddTitleWindowButton(uint32_t picture, uint32_t hint_id, int32_t height,
                                       int32_t width, std::string_view window_name,
                                       const TNod* node, int32_t arg) {
  // Hint number 0 means no hint.
  AddTitleButton(picture, hint_id ? TextOf(hint_id) : std::string(),
                 WindowOpenScript(node, arg, false, height, width, window_name, {}));
}

void THTMLBuffer::AddTitleConfirmButton(uint32_t picture, std::string_view hint,
                                        std::string_view confirm, std::string_view extra_query,
                                        int32_t arg, const TNod* node) {
  // extra_query is joined as it is, so the caller must have URL-encoded it. The escape below only
  // serves the script string.
  const std::string url = NodPathURL(*this, node, arg) + "?" + std::string(extra_query);
  AddTitleButton(picture, hint,
                 "if (confirm('" + JSQuoteEscape(confirm) + "')==true){self.location.href='" +
                     JSEscape(url, false) + "';}");
}

void THTMLBuffer::AddTitlePromptButton(uint32_t picture, std::string_view hint,
                                       std::string_view current, std::string_view prompt,
                                       std::string_view key, int32_t arg, const TNod* node) {
  // A fresh name per button, so several prompt buttons on one page don't overwrite each other's
  // function. The function goes to slot 0 and the button itself only calls it.
  const std::string id = NewElementId();
  AddScriptLine(0, "");
  AddScriptLine(0, "function " + id + "(){");
  AddScriptLine(0, "var Ms=\"" + JSEscape(current, false) + "\";");
  AddScriptLine(0, "var Mr=prompt(\"" + JSEscape(prompt, false) + "\",Ms);");
  // An answer equal to the current value leaves the page where it is.
  AddScriptLine(0, "if (Mr!=Ms){");
  // The answer is encoded so that '&' or '#' in it stays inside the value.
  AddScriptLine(0, " self.location.href=\"" + JSEscape(NodPathURL(*this, node, arg), false) + "?" +
                       JSEscape(QueryEncodeValue(key), false) + "=\"+encodeURIComponent(Mr);");
  AddScriptLine(0, "}}");
  AddTitleButton(picture, hint, id + "();");
}

namespace {

// An image in the title bar: with a script an image running it, without one
// an image submit button "BP_<n>"; 20 x 20. n 0: an image without a name.
void WriteTitleImage(THTMLBuffer& page, std::string_view script, int n, std::string_view hint,
                     std::string_view url) {
  // The script decides the element: with one, a picture that runs it; without one, an image input
  // that submits the form. Browsers send such an input as its name with ".x" and ".y" added, so
  // the receiver has to look for those.
  if (!script.empty())
    page.WriteMarkup("\r<img onclick=\"" + HtmlAttrEscapeRaw(script) + "\"");
  else
    page.WriteMarkup("\r<input type=\"image\"");
  page.WriteMarkup(" src=\"" + HtmlAttrEscapeRaw(url) + "\"");
  if (n > 0) page.WriteMarkup(" name=\"" + THTMLBuffer::ButtonKey(n) + "\"");
  page.WriteMarkup(" align=\"middle\" width=\"20\" height=\"20\"");
  if (!hint.empty()) page.WriteMarkup(" title=\"" + HtmlEscapeText(hint) + "\"");
  if (!script.empty()) page.WriteMarkup(" style=\"cursor:pointer;\"");
  page.WriteMarkup(">");
}

// A picture with its hint (none in small-screen mode).
void WriteIconPicture(THTMLBuffer& page, uint32_t picture, std::string_view hint) {
  page.WriteMarkup("<img align=\"middle\" src=\"" + HtmlAttrEscapeRaw(LibFileURL(picture)) +
                   "\" Border=\"0\" ");
  if (!hint.empty() && !page.SmallScreen) page.WriteMarkup(" title=\"" + HtmlEscapeText(hint) + "\"");
  page.WriteMarkup(">");
}

// The search ignores case. Such a script is no handler but the inside of a link's start tag, and
// the caller writes it as a tag instead of an onclick.
bool ContainsLinkOpen(std::string_view script) {
  return StrUpper(script).find("A HREF") != std::string::npos;
}

// The queued title buttons in queue order; the queue is given back after.
void WriteQueuedTitleButtons(THTMLBuffer& page) {
  if (!page.TitleButtons) return;
  // A copy, because the queue buffer is freed on the next line while the fields are still being
  // read.
  const std::string queue(page.TitleButtons->View());
  page.TitleButtons.reset();
  size_t pos = 0;
  auto next = [&](std::string& out) {
    const size_t tab = queue.find('\t', pos);
    if (tab == std::string::npos) return false;
    out = queue.substr(pos, tab - pos);
    pos = tab + 1;
    return true;
  };
  std::string url, hint, script;
  // Takes three fields at a time. Text without a closing tab, or an entry short of a field, ends
  // the loop and is not drawn.
  while (next(url) && next(hint) && next(script)) {
    if (ContainsLinkOpen(script)) {
      // A link given as its open tag's inner text: written as it is.
      page.WriteMarkup("<" + script + ">");
      page.WriteMarkup("<img align=\"middle\" src=\"" + HtmlAttrEscapeRaw(url) +
                       "\" Border=\"0\" >");
      page.WriteMarkup("</a>");
    } else if (url.empty() && !script.empty() && !hint.empty()) {
      // A button with no picture of its own is a small text button, never
      // a broken picture.
      page.WriteMarkup("\r<input type=\"button\" onclick=\"" + HtmlAttrEscapeRaw(script) +
                       "\" value=\"" + HtmlEscapeText(hint) +
                       "\" style=\"font-size:11px;vertical-align:middle;cursor:pointer;\">");
    } else {
      WriteTitleImage(page, script, 0, hint, url);
    }
  }
}

// Picture and hint text of one action; hint 0 means a button without hint.
struct TActionPicture {
  int action;
  uint32_t picture;
  uint32_t hint;
};
constexpr std::array<TActionPicture, 11> kActionPictures = {{
    {kActionEnable, 13444, kTextEnable},
    {kActionCancel, 13538, kTextCancel},
    {kActionAdd, 13694, kTextAdd},
    {kActionDelete, 13896, kTextDelete},
    {kActionRefresh, 15990, kTextRefresh},
    {kActionPrint, 19209, kTextPrint},
    {kActionBack, 16788, kTextBack},
    {kActionFirstPage, 11725, 0},
    {kActionPrevPage, 11868, 0},
    {kActionNextPage, 11970, 0},
    {kActionLastPage, 12078, 0},
}};

void WriteTitleAction(THTMLBuffer& page, int action) {
  // An action that is not enabled, or has no entry in kActionPictures, draws nothing, so callers
  // can pass the whole list in display order.
  if (!(page.EnabledActions & ActionBit(action))) return;
  const TActionPicture* ap = nullptr;
  for (const auto& a : kActionPictures)
    if (a.action == action) ap = &a;
  if (!ap) return;
  std::string hint = ap->hint ? TextOf(ap->hint) : std::string();
  // Left empty, the script makes WriteTitleImage write a submit button named by the action number.
  // Add, for example, has no case below and so always posts the form.
  std::string script;
  switch (action) {
    case kActionEnable: script = page.Action12Script; break;
    case kActionCancel:
      // A page's own cancel script replaces the plain form reset.
      script = page.Action10Script.empty() ? "document.forms[0].reset();" : page.Action10Script;
      page.NeedScripts(kFeatureTools);
      break;
    case kActionDelete:
      if (page.CanEdit) {
        // The confirmation window opens on KillConfNode if one is set, otherwise on the path of
        // the current request.
        const std::string url = page.KillConfNode
                                    ? page.NodURL(page.KillConfNode, page.Arg, {})
                                    : SessionPrefixOf(page.SessionId) + page.RequestPath;
        script = "WGUIOpenSubWindow('" + JSEscape(url + "?KillConf", false) +
                 "',WAbsMainFrame().WMain,400,140,false);";
        page.NeedScripts(kFeatureGui);
      } else {
        hint.clear();
      }
      break;
    case kActionRefresh: script = page.Action8Script; break;
    case kActionPrint:
      script = "window.print();";
      page.NeedScripts(kFeatureTools);
      break;
    default: break;
  }
  WriteTitleImage(page, script, action, hint, LibFileURL(ap->picture));
}

bool HasTitleButtons(const THTMLBuffer& page) {
  // Popup and ParamToggle count by themselves because each adds a picture of its own behind the
  // actions.
  return page.Popup || page.ParamToggle || page.EnabledActions != 0 ||
         (page.TitleButtons && page.TitleButtons->Count() > 0);
}

std::string PopupTitle(std::string_view title) {
  // Counted in bytes: 47 pass unchanged, while 48 become the first 47 and three dots, 50 in all.
  if (title.size() > 47) return std::string(title.substr(0, 47)) + "...";
  return std::string(title);
}

}  // namespace

void THTMLBuffer::BeginFormPage(std::string_view title, uint32_t icon, bool scroll_x, bool scroll,
                                uint32_t icon_hint_id, uint8_t body_colour, uint64_t actions,
                                int32_t arg, TNod* node) {
  // Tells EndPage to close the form. Title bar settings such as FormTitleBar, Popup and the queued
  // buttons must be made after the last reset and before this call.
  FormOpen = true;
  EnabledActions = actions;
  // Paging views get the four page buttons on top of the actions the caller asked for.
  if (ViewButtons)
    EnabledActions |= ActionBit(kActionFirstPage) | ActionBit(kActionPrevPage) |
                      ActionBit(kActionNextPage) | ActionBit(kActionLastPage);
  PageNode = node;
  BeginPage(title, body_colour, false, 3);
  const std::string hint = icon_hint_id ? TextOf(icon_hint_id) : std::string();

  if (SmallScreen) {
    WriteMarkup("<FORM height=100% METHOD=\"post\" action=\"" +
                HtmlAttrEscapeRaw(PageURLWithQuery(*this, node, arg)) + "\">");
    WriteSessionTokenInput();
    // Without a title bar the form tag and the token are all that is needed, and the page's
    // content follows directly.
    if (!FormTitleBar) return;
    WriteMarkup(
        "<TABLE id=\"VUMOFormBegin\" "
        "style=\"margin:0;border:none;background-color:#DFDFF4;width:100%\">");
    WriteMarkup("<TR height=25>");
    if (icon) {
      WriteMarkup("<TD style=\"text-align:left;width:30px;\">");
      WriteIconPicture(*this, icon, {});
      WriteMarkup("</td>");
    }
    WriteMarkup("<TD style=\"font-size:12px;color:#000000;text-align:left;width:100%\"><b>" +
                HtmlEscapeText(StrEllipsis(title, 47)) + "</b></TD>");
    if (!HasTitleButtons(*this)) {
      WriteMarkup("</TR></TABLE>");
      return;
    }
    WriteMarkup("<TD align=\"right\"><nobr>");
    WriteQueuedTitleButtons(*this);
    // The order here is the order on screen. The small bar leaves out 17 and doesn't merge
    // TitleActions, so it shows only what was enabled explicitly.
    for (int a : {12, 10, 13, 15, 8, 19, 20, 21, 23, 24}) WriteTitleAction(*this, a);
    WriteMarkup("&nbsp;</nobr></td></TR></TABLE>");
    return;
  }

  FormNode = PageNode;
  // On screen the form fills the window and scrolls inside itself. For print it goes back to
  // normal flow with visible overflow, as otherwise only the part in view would be printed.
  std::string css = "<style scoped>@media screen { form#WFORM { position: absolute; top:0; "
                    "left:0; right:0; bottom:0; margin:0; z-index:0; ";
  // scroll_x counts only together with scroll; without scroll the overflow is simply visible.
  if (scroll) {
    css += scroll_x ? "overflow: auto;" : "overflow: auto; overflow-x: hidden; ";
    css += "-webkit-overflow-scrolling: touch;";
  } else {
    css += "overflow: visible;";
  }
  css += "\r} \r}\r@media print {  form#WFORM{ overflow: visible; width: 100%; float: none; "
         "margin: 0; } }</style>";
  WriteMarkup(css);
  WriteMarkup("<FORM style=\"\" METHOD=\"post\" id=\"WFORM\" name=\"WFORM\"");
  // Without a node the action attribute is left out, and browsers then post to the page's own
  // address.
  if (node) {
    std::string action = NodPathURL(*this, node, arg);
    // A negative arg replaces the request's query by "?Explore"; otherwise the query is carried
    // along so that the post sees the same parameters.
    if (arg < 0)
      action += "?Explore";
    else if (!QueryText.empty())
      action += "?" + QueryText;
    WriteMarkup(" action=\"" + HtmlAttrEscapeRaw(action) + "\"");
  }
  // InlineScript writes no function for an empty slot, while the form tag always calls
  // WFnctScript7. The single space makes sure that the function exists.
  if (!HasScript(7)) AddScript(7, " ");
  WriteMarkup(" OnSubmit=\"WFnctScript7(event);\">");
  WriteMarkup("<input id=\"WLVID\" name=\"WLVID\" type=\"hidden\" value=\"" +
              HtmlAttrEscapeRaw(ContextList) + "\">\r");
  // Posts to the station carry the session's request token.
  WriteSessionTokenInput();
  if (!FormTitleBar) return;

  AddScript(0, "\r\rfunction WThisWinDoClose(event) {");
  // With CloseOnSubmit set outside a popup the function is still defined but has an empty body, so
  // calls to it find a function and close nothing.
  if (!(CloseOnSubmit && !Popup))
    AddScript(0,
              "\rif (parent.Opener) parent.Opener.WGUICloseSubWindow(); else "
              "parent.WGUICloseSubWindow();");
  AddScript(0, "\r}");
  NeedScripts(kFeatureGui);
  AddScriptLine(1, "WAutoHideForm();");
  WriteMarkup(
      "<TABLE id=\"VUMOFormBegin\" cellSpacing=\"0\" cellPadding=\"0\" "
      "style=\"width:100%;background-image:url(" +
      HtmlAttrEscapeRaw(TextOfSkin(24)) + ");border:none;\">");
  WriteMarkup("<TR height=25 WPrint=\"H\">");
  if (icon) {
    WriteMarkup("<TD align=\"center\" width=30>");
    WriteIconPicture(*this, icon, hint);
    WriteMarkup("</td>");
  }
  WriteMarkup(
      "<TD align=\"left\" width=200 "
      "style=\"font-size:14px;font-weight:bold;color:#000000;\"><nobr>" +
      HtmlEscapeText(Popup ? PopupTitle(title) : std::string(title)) + "</nobr></TD>");
  if (HasTitleButtons(*this)) {
    // Merged only after HasTitleButtons has been asked. TitleActions holds print by default, so
    // merging earlier would give a row of buttons to pages that want none.
    EnabledActions |= TitleActions;
    WriteMarkup("\r<TD align=\"right\" style=\"line-height: 0;\"><NoBR>");
    WriteQueuedTitleButtons(*this);
    for (int a : {12, 10, 13, 15, 8, 17, 19, 20, 21, 23, 24}) WriteTitleAction(*this, a);
    WriteMarkup("&nbsp;&nbsp;");
    if (Popup) {
      // The close picture either sends the parent to the given URL or calls the close function
      // defined above.
      const std::string close = HasCloseURL ? "VUMO.H.setUrl(parent,'" +
                                                  JSEscape(CloseURL, false) + "');"
                                            : std::string("WThisWinDoClose();");
      WriteTitleImage(*this, close, 0, TextOf(kTextClose), LibFileURL(kPicTitleClose));
    }
    if (ParamToggle)
      WriteTitleImage(*this, "WParamShowHide(event);", 0, TextOf(kTextParameters),
                      LibFileURL(kPicParameters));
    WriteMarkup("</NoBR></td>");
  }
  WriteMarkup("</TR></TABLE>");
}
