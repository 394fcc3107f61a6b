/*
 * Serves the web GUI's frame window and declares the nodes below it. A request for the GUI node is
 * told apart by its page argument: the frameset page holds frames whose URLs lead back to the same
 * node with other arguments, and HtmlPage answers each of them with its part. The first GUI node
 * created is kept process-wide, and the free routines use it to build frame URLs and the home
 * path. Other routines compose the script calls with which pages address the frames and
 * sub-windows. RegisterGUIClasses enters the node classes and connects the toolkit to the skin
 * values.
 */
#include "web/gui/gui_node.h"

#include <cstdlib>

#include "kernel/lib/link_params.h"
#include "kernel/lib/number_text.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/groups/groups_resources.h"
#include "tree/system/standard_classes.h"
#include "tree/system/station_texts.h"
#include "web/gui/gui_menu.h"
#include "web/gui/skins.h"
#include "web/gui/web_styles.h"
#include "web/server/web_session.h"
#include "web/toolkit/gui_look.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr uint8_t kFlagsGUIChild = kPropFlagsStored;  // stored, declared, readable
constexpr uint32_t kFilePageLibrary = 435733;
constexpr uint32_t kFileSlideOpened = 12700;
constexpr uint32_t kFileSlideClosed = 12520;
constexpr uint32_t kFileWelcomeDefault = 8758;
constexpr std::string_view kMakerSite = "https://www.example.com/";
constexpr std::string_view kMakerSiteHint = "Web site";

// Not owned: set by the first node that is created, and cleared only when that same node stops or
// is released, so a second GUI node never displaces the first.
TNodGUI* g_gui = nullptr;

// Ends the text with a carriage return alone, without a line feed.
void Line(THTMLBuffer& page, std::string_view text) {
  page.WriteMarkup(text);
  page.WriteMarkup("\r");
}

// The first node of a class named cls_name (or derived) among the children
// of folder: the synoptic pages belong to a higher layer, known here by name.
TNod* FirstChildOfClassNamed(const TNod* folder, std::string_view cls_name) {
  // A missing folder counts as one without a match, so callers can pass on the result of a lookup
  // unchecked.
  if (folder == nullptr) return nullptr;
  TNod* c = nullptr;
  while (folder->NextChild(c)) {
    // Climbs from the child's class to its ancestors, so a derived class matches by the name of
    // its base although neither class is known here.
    for (const TNodClass* k = &c->Class(); k != nullptr; k = k->Parent())
      if (k->Name() == cls_name) return c;
  }
  return nullptr;
}

// A negative size means per cent: 600 gives "600" and -80 gives "80%". The value is widened before
// abs, so even -32768 has a positive counterpart.
std::string SizeScriptText(int16_t v) {
  const int32_t a = std::abs(int32_t(v));
  return IntToText(a) + (v < 0 ? "%" : "");
}

// The toolkit asks for pictures and colours by number; the answer is already
// checked for CSS (colours) or made of a node path (pictures).
class TGuiNodeLook : public TGuiLook {
 public:
  // Pictures and other values share one numbering, so both calls read the same skin table.
  std::string SkinValue(int n) override { return SkinValueText(n); }
  std::string SkinPicture(int n) override { return SkinValueText(n); }
  std::string HomePagePath() override { return GUIHomePath(); }
};

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodGUI, TNodVarString)

TNodGUI* GUINode() { return g_gui; }

void TNodGUI::Action(int action) {
  // The base class handles the action first; the children are declared on a node whose own part of
  // the creation is done.
  TNodVarString::Action(action);
  switch (action) {
    case kActCreate: {
      if (g_gui == nullptr) g_gui = this;
      menu_folder_ = DeclareNamedChild(kGUIPropMenu, TNodGUIMenuFolder::StaticClass(),
                                       kFlagsGUIChild, "Menu");
      TNod* skins =
          DeclareNamedChild(kGUIPropSkins, TNodFolder::StaticClass(), kFlagsGUIChild, "Skins");
      // Made only when no child has that name, so a skin that already exists keeps its settings.
      if (skins != nullptr && skins->ChildByName("Default") == nullptr) {
        if (TNod* def = skins->AddChild(TNodGUISkin::StaticClass(), "Default", false))
          def->SetBoolean(true);
      }
      // Without a session folder there is nobody to hand the small-screen page to, so the PPC
      // child is not declared at all.
      if (TNodSessionFolder* sessions = SessionFolder()) {
        // The class is looked up by its registered name, so this code needs no header of it.
        TNod* ppc = DeclareNamedChild(kGUIPropPPC, StandardNodeClass("TNodPPC", 0),
                                      kFlagsGUIChild, "PPC");
        if (ppc != nullptr) sessions->SetSmallScreenHome(ppc);
      }
      break;
    }
    case kActStart:
      // The skin is chosen at the start and not at creation, when the Skins folder may just have
      // been made.
      SelectActiveSkin();
      break;
    case kActStop:
      // The menu folder pointer is dropped with the stop, after which the top menu request writes
      // nothing.
      menu_folder_ = nullptr;
      if (g_gui == this) g_gui = nullptr;
      break;
    case kActRelease:
      menu_folder_ = nullptr;
      if (g_gui == this) g_gui = nullptr;
      // The session folder keeps a pointer to the small-screen home. If that node lies within this
      // subtree, it has to be taken back before the subtree goes; a home elsewhere in the tree is
      // left alone.
      if (TNodSessionFolder* sessions = SessionFolder();
          sessions != nullptr && sessions->SmallScreenHome() != nullptr &&
          sessions->SmallScreenHome()->IsWithin(this))
        sessions->SetSmallScreenHome(nullptr);
      break;
    default:
      break;
  }
}

// Empties the buffer and writes the page up to the closing head tag. The html element stays open,
// so the caller has to write the body and the closing tag.
void TNodGUI::WriteMinimalHead(THTMLBuffer& page) {
  page.Clear();
  page.WriteMarkup(THTMLBuffer::DoctypeText(3));
  Line(page, "<html>");
  Line(page, "<head>");
  page.WriteMarkup(THTMLBuffer::CharsetMetaText(3, kCharsetWindows1252));
  Line(page, "</head>");
}

// Writes the outer window: an optional title row with title and logo, below it the menu bar, and
// below that WMain beside WChoice. The script in its head holds the data objects and functions
// that pages in the frames reach through WAbsMainFrame(), so their names are shared with script
// text built elsewhere, such as in FrameDataRef.
void TNodGUI::WriteFrameset(THTMLBuffer& page) {
  const std::string w = IntToText(SkinRightPanelWidth());
  page.Clear();
  page.WriteMarkup(THTMLBuffer::DoctypeText(2));
  Line(page, "<html>");
  Line(page, "<head>");
  page.WriteMarkup(THTMLBuffer::CharsetMetaText(3, kCharsetWindows1252));
  Line(page, "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\" />");
  Line(page, "");
  Line(page, "<title>" + HtmlEscapeText(StationTexts().Identity()) + "</title>");
  Line(page, "<link type=\"text/css\" rel=\"stylesheet\" href=\"" +
                 LibFileURLOfKind(kFileCommonStyle, 8) + FrameBuildQuery() + "\" />");
  Line(page, "<script type=\"text/javascript\" src=\"" + LibFileURLOfKind(kFileCommonScript, 6) +
                 FrameBuildQuery() + "\"></script>");
  // The frameset script below calls document.getFrame, which the page
  // library provides.
  Line(page, "<script type=\"text/javascript\" src=\"" + LibFileURLOfKind(kFilePageLibrary, 6) +
                 FrameBuildQuery() + "\"></script>");
  Line(page, "<script type=\"text/javascript\" >");
  Line(page, "name=\"WAName\";");
  Line(page, "var gWChoiceData=new Object();");
  Line(page, "var gWMainData=new Object();");
  Line(page, "var gWTopMenuData=new Object();");
  // Showing the bar again sets 45 rows, the same height the frameset gives it at first; the two
  // numbers have to change together.
  Line(page,
       "function HideFrameMenu(TheHide){if(TheHide)document.getElementById(\"FrSMM\").rows=\"0,*\";"
       "else document.getElementById(\"FrSMM\").rows=\"45,*\";}");
  Line(page, "function DoRefresh(TheFrameName){ VUMO.H.reload( document.getFrame(TheFrameName)); }");
  Line(page, "function WChoiceShowHide(TheMode,TheNodeImg,TheOpenImgURL,TheCloseImgURL)");
  Line(page, "{ var MyFrame=document.getFrame(\"WChoice\");");
  Line(page, "if(MyFrame) {");
  // Without a mode the call toggles: a panel narrower than 50 pixels counts as closed and is
  // opened (1), a wider one is closed (2).
  Line(page, "if(!TheMode) {TheMode=(MyFrame.document.body.clientWidth<50)?1:2}");
  Line(page, "if(TheMode==1){");
  // Opening gives the panel the skin's width w, the same value as the logo column above, so that
  // both edges line up. With w = 300 the columns become "*,300"; closing sets "*,1".
  Line(page, "document.getElementById(\"FrSWC\").cols=\"*," + w +
                 "\";if(TheNodeImg){TheNodeImg.src=TheCloseImgURL;}");
  Line(page,
       "}else{ document.getElementById(\"FrSWC\").cols=\"*,1\";"
       "if(TheNodeImg){TheNodeImg.src=TheOpenImgURL;}} }");
  Line(page, "}");
  Line(page, "function WOnStructureChange()");
  // Loads the choice panel again by its path alone. Cutting at the question mark drops the query,
  // so an ITEM chosen before is not chosen again.
  Line(page, "{ VUMO.H.setUrl(WChoice.document,WChoice.document.URL.split(\"?\")[0]); }");
  Line(page, "</script>");
  Line(page, "</head>");
  // Decides on both the opening and the closing of the outer frameset; the two tests must agree or
  // the nesting breaks.
  const bool title_row = !page.SScreen && !page.NoMenu;
  if (title_row) {
    Line(page, "<frameset rows=\"70,*\" frameborder=\"0\" framespacing=\"0\">");
    Line(page, "<frameset cols=\"*," + w + "\" frameborder=\"0\" framespacing=\"0\" border=\"0\">");
    WriteGUIFrame(page, "WTitle", kGUIArgTitle);
    page.WriteMarkup("\r");
    WriteGUIFrame(page, "WLogo", kGUIArgLogo);
    page.WriteMarkup("\r");
    Line(page, "</frameset>");
  }
  // The menu bar spans the whole width above the work area and the side
  // panel: opening or closing the panel changes the main frame's width only,
  // so the bar's entries never move under the pointer.
  Line(page, std::string("<frameset id=FrSMM rows=\"") + (page.NoMenu ? "0,*" : "45,*") +
                 "\" frameborder=\"0\" framespacing=\"0\" border=\"0\">");
  WriteGUIFrame(page, "WTopMenu", kGUIArgTopMenu);
  page.WriteMarkup("\r");
  Line(page, "<frameset id=FrSWC cols=\"*,0\" frameborder=\"0\" framespacing=\"0\" border=\"0\">");
  // Without a menu nobody can click an entry, so the main frame gets the page that picks a
  // resource by itself instead of the welcome picture.
  WriteGUIFrame(page, "WMain", page.NoMenu ? kGUIArgNoMenuMain : kGUIArgWelcome);
  page.WriteMarkup("\r");
  // The panel starts with width 0 and stays out of sight until a page calls WChoiceShowHide.
  WriteGUIFrame(page, "WChoice", kGUIArgChoice);
  page.WriteMarkup("\r");
  Line(page, "</frameset>");
  Line(page, "</frameset>");
  if (title_row) Line(page, "</frameset>");
  Line(page, "</html>");
}

// Main page for a window without the menu bar: finds a resource and, once loaded, sends WChoice to
// that resource's choice URL, the same way a click on a menu entry would go. With no resource to
// open, the page stays empty.
void TNodGUI::WriteNoMenuMain(THTMLBuffer& page) {
  page.Clear();
  page.BeginPage("", 0, false, 3);
  // The resources live above the GUI: their folder and their class come
  // through the groups' interface (the folder the resources installed, the
  // class registered under its persistent id).
  TNod* folder = GroupsResourcesFolder();
  const TNodClass* ress_class = ResourceClass();
  if (folder == nullptr || ress_class == nullptr) return;
  // A resource named in the query comes first, and the two names skipped below do not apply to it.
  // The query gets here because WriteGUIFrame passes on that of the frameset.
  TNod* ress = page.QueryParamNod("ITEM", *ress_class);
  if (ress == nullptr) {
    // The folder's own data-centre customer and share resource ("RVEPCust"
    // and "bShare", which the folder makes for itself) are the station's,
    // not resources an operator made: the first of those opens.
    ress = folder->FirstChildOfClass(*ress_class);
    // Skips both names wherever they stand in the folder: with the order bShare, RVEPCust, Lamp,
    // the resource Lamp is opened. If only those two exist, the loop ends with null.
    while (ress != nullptr &&
           (ress->GetName().View() == "RVEPCust" || ress->GetName().View() == "bShare")) {
      ress = ress->NextSiblingOfClass(*ress_class);
    }
  }
  if (ress == nullptr) return;
  const std::string url = MenuChoiceURL(page, folder, ress);
  page.NeedScripts(kFeatureGui);
  // The URL goes into a quoted script string, hence the script escaping. It is set on load of this
  // page and addresses the frame through the main window.
  page.AddOnLoadLine("VUMO.H.setUrl(WAbsMainFrame().WChoice,\"" + JSEscape(url, false) + "\");");
}

void TNodGUI::HtmlPage(THTMLBuffer& page) {
  // Only the high byte picks the page, so the low byte of the argument has no influence here; an
  // argument of an unlisted group writes nothing.
  switch (page.Arg & 0xFF00) {
    case kGUIArgFrameset:
      WriteFrameset(page);
      break;
    case kGUIArgLogo:
      WriteMinimalHead(page);
      WriteLogoFrame(page);
      Line(page, "</html>");
      break;
    case kGUIArgTitle:
      WriteMinimalHead(page);
      // The style attribute is still open at this point; WriteTitleFrameBody has to supply its
      // value and the end of the tag before any content.
      Line(page, "<body style=\"");
      WriteTitleFrameBody(page);
      Line(page, "</body>");
      Line(page, "</html>");
      break;
    case kGUIArgTopMenu:
      // The bar is drawn by the menu folder itself. Argument 0 means the first load, at which the
      // folder opens the menu of its home entry.
      if (menu_folder_ != nullptr) page.RenderNodPage(menu_folder_, 0);
      break;
    case kGUIArgChoice:
      // An empty page that fills the frame until a menu entry's panel is loaded into it.
      page.Clear();
      page.BeginPage("", 0, false, 3);
      break;
    case kGUIArgWelcome: {
      page.Clear();
      page.BeginPage("", 0, false, 3);
      std::string welcome = ResolveLinkURL(page, SkinValueText(kSkinWelcome));
      // With no active skin the skin's value is not used, and the built-in picture from the
      // library takes its place.
      if (ActiveSkin() == nullptr) welcome = LibFileURL(kFileWelcomeDefault);
      page.WriteMarkup(
          "<TABLE height=\"100%\" width=\"100%\" cellSpacing=\"0\" cellPadding=\"0\" "
          "border=\"0\"><TR><TD align=\"center\" valign=\"middle\"><img src=\"" +
          HtmlAttrEscapeRaw(welcome) + "\"></TD></TR></TABLE>");
      page.EndPage();
      break;
    }
    case kGUIArgNoMenuMain:
      WriteNoMenuMain(page);
      break;
    default:
      break;
  }
}

// ---- free routines ----------------------------------------------------------------

std::string GUIHomePath() {
  TNodGUI* gui = g_gui;
  if (gui == nullptr) return {};
  const std::string& value = gui->Value();
  if (value == "SYN") {
    // The folder is looked for beside the GUI node, among the children of its parent. If it or a
    // page in it is missing, the code goes on below, where "SYN" has no slash and so ends at the
    // GUI's own path.
    TNod* process = gui->Parent();
    TNod* folder = process != nullptr ? process->ChildByName("SYN") : nullptr;
    if (TNod* first = FirstChildOfClassNamed(folder, "TNodSynoptique")) return first->WebPath();
  }
  // The path is cut after 255 characters.
  if (value.find('/') != std::string::npos) return value.substr(0, 255);
  return gui->WebPath();
}

void WriteLogoFrame(THTMLBuffer& page) {
  const std::string w = IntToText(SkinRightPanelWidth());
  std::string colour = SkinValueText(kSkinTitleBG);
  // The colour goes straight into the style text, so an empty skin value is replaced by the
  // default to keep the declaration complete.
  if (colour.empty()) colour = std::string(SkinDefaultColor(kSkinTitleBG));
  page.WriteMarkup("<div style=\"position:absolute;height:auto;bottom:0;top:0;width:" + w +
                   "px;right:0;background-color:" + colour + ";text-align:right; \">");
  page.WriteMarkup("<div style=\"position:relative; width: 100%; height: 100%\">");
  // The search for the logo needs a node to start from: the page's own node, or the GUI node when
  // the page has none.
  const TNod* from = page.PageNode != nullptr ? page.PageNode : GUINode();
  TNod* logo = from != nullptr ? from->FindByPath(":WEB.LogoOEM~GIF") : nullptr;
  if (logo != nullptr) {
    // WebPath knows nothing of the session, so the prefix is added here for the browser's separate
    // request for the picture.
    page.WriteMarkup("<img src=\"" + HtmlAttrEscapeRaw(AddSessionPrefix(page, logo->WebPath())) +
                     "\" />");
    page.WriteMarkup("<span style=\"position:absolute;top:43px;right:5px;\">");
    // The badge is laid over the logo only when the station brings its own; the other branch shows
    // the maker's picture as a link.
    page.WriteLibImage(kFileOEMLogoBadge);
    page.WriteMarkup("</span>");
  } else {
    page.WriteImageLink(kMakerSite, kMakerSiteHint, "_New", kFileMakerLogo);
  }
  page.WriteMarkup(
      "<span style=\"position:absolute;top:54px;right:124px;\">"
      "<span style=\"font-size:12px;color:#EEEEEE;font-family:Arial;font-weight:bold;\">");
  page.WriteMarkup(kGUIVersionText);
  page.WriteMarkup("</span></span></div></div>");
}

// Writes one frame whose source is the GUI node with the given argument, or the page's node when
// there is no GUI node. The request's query is repeated in each frame URL, which is how "ITEM=..."
// given to the frameset reaches WriteNoMenuMain.
void WriteGUIFrame(THTMLBuffer& page, std::string_view name, int32_t arg) {
  std::string url = NodPathURL(page, GUINode() != nullptr ? GUINode() : page.PageNode, arg);
  if (!page.QueryText.empty()) url += "?" + page.QueryText;
  page.WriteMarkup("\r<frame name=\"" + HtmlAttrEscapeRaw(name) +
                   "\" frameborder=\"0\" framespacing=\"0\" noresize scrolling=no "
                   "marginheight=0 marginwidth=0 src=\"" +
                   HtmlAttrEscapeRaw(url) + "\">");
}

// Builds the call that opens a sub-window, in the caller's own page when frame is empty, else over
// the named frame of the main window. For url /a, width 600, height -80 and the flags true and
// false it gives WGUIOpenSubWindow('/a', null,'600','80%',true,false); The url and frame are put
// between single quotes unchanged, so the caller has to escape them.
std::string OpenSubWindowScript(std::string_view url, std::string_view frame, int16_t width,
                                int16_t height, bool flag1, bool flag2) {
  std::string s;
  if (frame.empty())
    s = "WGUIOpenSubWindow('" + std::string(url) + "', null";
  else
    s = "WGUIOpenSubWindowOn('" + std::string(url) + "', WAbsMainFrame(),'" + std::string(frame) +
        "'";
  s += ",'" + SizeScriptText(width) + "','" + SizeScriptText(height) + "'," +
       (flag1 ? "true" : "false") + "," + (flag2 ? "true" : "false") + ");";
  return s;
}

std::string CloseSubWindowScript() { return "WGUICloseSubWindow();"; }

// Without a frame the call runs in the page itself, else in that frame of the main window. The
// flag is inserted without quotes, so it must be a script expression such as true; the other texts
// go between single quotes as they are.
std::string SlideAddGroupScript(std::string_view frame, std::string_view caption,
                                std::string_view text, std::string_view url,
                                std::string_view flag) {
  std::string s = frame.empty() ? "" : "WAbsMainFrame()." + std::string(frame) + ".";
  s += "WMSlideAddGroup('" + std::string(caption) + "','" + std::string(text) + "','" +
       std::string(url) + "'," + std::string(flag) + ");";
  return s;
}

// The texts go between single quotes unchanged, so the caller escapes them for script; the frame
// prefix works as in SlideAddGroupScript.
std::string SlideOpenScript(std::string_view frame, std::string_view caption,
                            std::string_view text) {
  std::string s = frame.empty() ? "" : "WAbsMainFrame()." + std::string(frame) + ".";
  s += "WGUISlideOpen('" + std::string(caption) + "','" + std::string(text) + "');";
  return s;
}

// Names a member of one of the three data objects the frameset script creates. Kind 2 with index 1
// gives position 2, "WAbsMainFrame().gWMainData.Args"; kind 3 with index 0 gives position 3, the
// SubFrameId of the top menu. The base offsets depend on the table's order, so a member put in
// between shifts the later ones.
std::string FrameDataRef(int kind, int index) {
  // One table of member names; the three objects start at positions 0, 1
  // and 3 of it.
  static constexpr std::string_view kMembers[] = {"Form", "Form", "Args", "SubFrameId"};
  std::string s = "WAbsMainFrame().";
  int base = 0;
  switch (kind) {
    case 1: s += "gWChoiceData."; base = 0; break;
    case 2: s += "gWMainData."; base = 1; break;
    case 3: s += "gWTopMenuData."; base = 3; break;
    default: return s;
  }
  // An index out of range, like a position past the table, leaves the text ending in the object's
  // dot without a member; an unknown kind ends even before the object.
  if (index < 0 || index > 127) return s;
  const int pos = index + base;
  if (pos < int(std::size(kMembers))) s += kMembers[pos];
  return s;
}

// Adds the script that folds the parameter form and resizes the frame with it. Both heights are
// inserted as script expressions, so a fixed height needs its own quotes, such as '200px'.
void WriteParamShowHideScript(THTMLBuffer& page, std::string_view open_height,
                              std::string_view closed_height) {
  const std::string opened = JSQuoteEscape(LibFileURLOfKind(kFileSlideOpened, 2));
  const std::string closed = JSQuoteEscape(LibFileURLOfKind(kFileSlideClosed, 2));
  page.AddScriptBlockLine("\rfunction WParamDoShowHide(el, TheMode, switchMode){");
  // Works on the second IFRAME of the parent document, so the order of the frames there matters;
  // without one the function does nothing.
  page.AddScriptBlockLine("var MyFrame=parent.document.getElementsByTagName(\"IFRAME\")[1];");
  page.AddScriptBlockLine("if(MyFrame && el){");
  // Without a mode, switchMode decides what the present height means. For a frame 30 pixels high,
  // a click (true) gives 1 and opens it, while the call at load (not given, so false) gives 2 and
  // only brings form and picture in line with the closed frame.
  page.AddScriptBlockLine(
      "if(TheMode==null){TheMode=(MyFrame.clientHeight<50)?(switchMode?1:2):(switchMode?2:1);}");
  page.AddScriptBlockLine("if(TheMode==1){");
  page.AddScriptBlockLine("VUMO.H.showSiblings(document.getElementById(\"VUMOFormBegin\"));");
  page.AddScriptBlockLine("el.src='" + opened + "';");
  page.AddScriptBlockLine("MyFrame.style.height=" + std::string(open_height) + ";");
  page.AddScriptBlockLine("} else {");
  page.AddScriptBlockLine("VUMO.H.hideSiblings(document.getElementById(\"VUMOFormBegin\"));");
  page.AddScriptBlockLine("el.src='" + closed + "';");
  page.AddScriptBlockLine("MyFrame.style.height=" + std::string(closed_height) + ";}");
  page.AddScriptBlockLine("}}");
  page.AddScriptBlockLine("\rfunction WParamShowHide(event, TheMode){");
  page.AddScriptBlockLine("WParamDoShowHide(window.getEvent(event).getTarget(), TheMode, true);");
  page.AddScriptBlockLine("}");
  page.ParamToggle = true;
  // The form may hold several pictures with this button name; the last one is taken as the toggle
  // and its picture is set at load to match the frame.
  page.AddOnLoadLine("var elBtns = document.querySelectorAll('#VUMOFormBegin img[name=\"" +
                     THTMLBuffer::ButtonKey(0) + "\"]')");
  page.AddOnLoadLine("WParamDoShowHide(elBtns[elBtns.length -1]);");
}

void RegisterGUIClasses() {
  RegisterStandardNodeClass(TNodGUI::StaticClass());
  RegisterSkinClasses();
  RegisterWebStyleClasses();
  // The toolkit is given only the address, so the object is static and outlives this call.
  static TGuiNodeLook look;
  SetGuiLook(&look);
}
