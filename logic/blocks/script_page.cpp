/*
 * Serves the web pages on which a script node is read, edited and monitored. WriteScriptPage is
 * the entry: it applies a posted change first, then picks one writer by the page argument, and a
 * pending script diverts the listing and the plain menu to their editing forms. The frames steer
 * each other through small load scripts: a menu button loads the main frame, and the main frame,
 * once loaded, fetches the menu with the matching buttons. No state is held here between requests;
 * what lasts lives in the nodes.
 */
#include "logic/blocks/script_page.h"

#include <algorithm>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "kernel/lib/text_ops.h"
#include "logic/blocks/script_node.h"
#include "logic/blocks/script_node_texts.h"
#include "logic/blocks/script_routine_grid.h"
#include "logic/formula/function_table.h"
#include "logic/formula/function_tree.h"
#include "logic/formula/structure_tree.h"
#include "tree/core/root.h"
#include "tree/system/process_node.h"
#include "tree/values/pins.h"
#include "web/pages/page_registry.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/page_access.h"

namespace {

// These numbers travel in the page URLs and come back as page.Arg. script_routine_grid.cpp repeats
// the 8 of kArgRoutines in a constant of its own, so the two must change together.
enum : int32_t {
  kArgFrames = 0,
  kArgMenu = 1,
  kArgMenuEdit = 2,
  kArgMenuInfo = 3,
  kArgMenuRoutines = 4,
  kArgListing = 5,
  kArgEdit = 6,
  kArgInfo = 7,
  kArgRoutines = 8,
  kArgSide = 9,
  kArgMonitor = 10,
};

constexpr int kCmdAdd = 13;
// Both frame names appear again as literals in the markup of WriteFrames; a name changed in one
// place alone would leave LoadFrame pointing at no frame.
constexpr std::string_view kMenuFrame = "FrScriptMenu";
constexpr std::string_view kMainFrame = "FrScriptMain";

std::string Title(TNodScript& s) {
  return NodClassLabel(s.Class()) + " \"" + s.GetCaption() + "\"";
}

// A script that loads node-arg into a sibling frame.
std::string LoadFrame(const THTMLBuffer& page, std::string_view frame, const TNod& node,
                      int32_t arg) {
  // Menu, main area and side panel belong to one frameset document, so parent reaches each of them
  // by name. location.replace adds no history entry, which keeps these reloads out of the
  // browser's Back list. The closing semicolon lets two results be joined, as WriteMenu does for
  // its cancel action.
  return "parent." + std::string(frame) + ".location.replace('" +
         JSEscapeUrl(AddSessionPrefix(page, NodPathURL(page, &node, arg))) + "');";
}

uint32_t PictureOf(const TNodScript& s) {
  if (NodCast<TNodScriptRoutine>(const_cast<TNodScript*>(&s))) return kIconScriptRoutine;
  if (NodCast<TNodScriptSyn>(const_cast<TNodScript*>(&s))) return kIconSynopticScript;
  return kIconScriptTask;
}

// ---- posted values --------------------------------------------------------------

struct TInfoPost {
  TNodScript* Node;
  THTMLBuffer* Page;
};

// Callback of ProcessFields for the information page. WriteInfo numbers its fields 1,1 for the
// routine's name and 1,2 for the line counts; other keys are passed over. The result is true on
// each path, also for a value that is turned down.
bool ApplyInfoField(void* context, std::string_view key, TBuffer& value) {
  auto* post = static_cast<TInfoPost*>(context);
  uint16_t a = 0, b = 0;
  if (!ParseFieldKey(key, a, b) || a != 1) return true;
  if (!post->Page->CanEdit || post->Page->UserLevel < post->Node->EditLevel()) return true;
  const std::string text(value.View());
  if (b == 2) post->Node->SetLineCounts(TextToBoolLoose(text));
  if (b == 1 && NodCast<TNodScriptRoutine>(post->Node) != nullptr) {
    const std::string name = CleanNodName(text);
    // A name borne by another child of the same parent is refused without a message. Finding the
    // routine itself is accepted, as when the form is posted with its name unchanged. Text that
    // CleanNodName reduces to nothing leaves the old name.
    TNod* parent = post->Node->Parent();
    TNod* same = parent != nullptr ? parent->ChildByName(name) : nullptr;
    if (!name.empty() && (same == nullptr || same == post->Node)) post->Node->SetName(name);
  }
  return true;
}

// Creates a routine in the LIB folder under a free name built from "SR", and starts it if the
// folder is running. Without a process node, a folder, the edit right or a user level of at least
// 3 it returns silently.
void AddRoutine(THTMLBuffer& page) {
  TNodProcess* process = ProcessNode();
  TNod* lib = process != nullptr ? process->Library() : nullptr;
  if (lib == nullptr || !page.CanEdit || page.UserLevel < 3) return;
  TNod* routine = TNod::Create(TNodScriptRoutine::StaticClass(), lib->UniqueChildName("SR"), lib);
  if (routine != nullptr && lib->State() == kNodRunning) routine->ApplyAction(kActStart);
}

// ---- frames ---------------------------------------------------------------------

void WriteFrames(TNodScript& s, THTMLBuffer& page) {
  const auto src = [&](int32_t arg) {
    return HtmlAttrEscapeRaw(AddSessionPrefix(page, NodPathURL(page, &s, arg)));
  };
  page.WriteMarkup("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\"><html><head><title>");
  page.WriteText(Title(s));
  // The outer frameset gives the side panel a 250 pixel column; the inner one stacks a 25 pixel
  // menu over the main area. Arguments 1 and 5 are asked for here, and WriteScriptPage turns them
  // into 2 and 6 while a script is pending.
  page.WriteMarkup(
      "</title></head><frameset name=\"FrSWC\" id=\"FrSWC\" cols=\"*,250\" frameborder=\"1\">"
      "<frameset name=\"FrSMM\" id=\"FrSMM\" rows=\"25,*\" frameborder=\"0\">"
      "<frame name=\"FrScriptMenu\" id=\"FrScriptMenu\" scrolling=\"no\" marginwidth=\"0\" "
      "marginheight=\"0\" src=\"" + src(kArgMenu) + "\">"
      "<frame name=\"FrScriptMain\" id=\"FrScriptMain\" scrolling=\"auto\" src=\"" +
      src(kArgListing) + "\"></frameset>"
      "<frame name=\"FrScriptSlide\" id=\"FrScriptSlide\" scrolling=\"no\" src=\"" +
      src(kArgSide) + "\"></frameset></html>");
}

void WriteMenu(TNodScript& s, THTMLBuffer& page, int32_t arg) {
  uint64_t actions = ActionBit(kActionRefresh);
  switch (arg) {
    case kArgMenu:
      page.AddTitleButton(kPicScriptInfo, Lang(kTextScriptInformations),
                          LoadFrame(page, kMainFrame, s, kArgInfo));
      page.AddTitleButton(kPicScriptEdit, Lang(kTextScriptEdition),
                          LoadFrame(page, kMainFrame, s, kArgEdit));
      page.AddTitleButton(kPicRoutines, Lang(kTextRoutinesList),
                          LoadFrame(page, kMainFrame, s, kArgRoutines));
      page.Action8Script = LoadFrame(page, kMainFrame, s, kArgListing);
      break;
    case kArgMenuEdit:
      actions |= ActionBit(kActionEnable) | ActionBit(kActionCancel);
      // The fields to save sit in another frame, so the main frame's form is submitted instead of
      // the menu's own.
      page.Action12Script = "WFrameSubmit('" + std::string(kMainFrame) + "');";
      page.Action10Script =
          LoadFrame(page, kMenuFrame, s, kArgMenu) + LoadFrame(page, kMainFrame, s, kArgListing);
      page.Action8Script = LoadFrame(page, kMainFrame, s, kArgEdit);
      page.NeedScripts(kFeatureTools | kFeatureGui);
      break;
    case kArgMenuInfo:
      actions |= ActionBit(kActionEnable);
      page.Action12Script = "WFrameSubmit('" + std::string(kMainFrame) + "');";
      page.Action8Script = LoadFrame(page, kMainFrame, s, kArgInfo);
      page.AddTitleButton(kPicBackToScript, Lang(kTextReturnToScript),
                          LoadFrame(page, kMainFrame, s, kArgListing));
      page.NeedScripts(kFeatureTools | kFeatureGui);
      break;
    default:  // the routine list
      page.Action8Script = LoadFrame(page, kMainFrame, s, kArgRoutines);
      page.AddTitleButton(kPicBackToScript, Lang(kTextReturnToScript),
                          LoadFrame(page, kMainFrame, s, kArgListing));
      // Decides just whether the button is offered; AddRoutine tests folder, right and user level
      // when the command arrives.
      if (NodCast<TNodScriptRoutine>(&s) != nullptr || ProcessNode() != nullptr) {
        actions |= ActionBit(kActionAdd);
      }
      break;
  }
  page.BeginForm(Title(s), PictureOf(s), false, false, actions, arg, &s);
  page.EndPage();
}

// The main frame's pages first tell the menu which buttons to show.
void BeginMain(TNodScript& s, THTMLBuffer& page, int32_t arg, int32_t menu_arg) {
  page.BeginPlainForm(Title(s), &s, false, true, 0, arg);
  // As each main page fetches its own menu, a menu button has to load the main frame alone and the
  // two stay in step.
  page.AddOnLoad(LoadFrame(page, kMenuFrame, s, menu_arg));
}

void WriteListing(TNodScript& s, THTMLBuffer& page) {
  BeginMain(s, page, kArgListing, kArgMenu);
  TBuffer listing;
  s.Script()->WriteSource(listing, true, s.LineCounts(), LibFileURL(kPicScriptLineFailed));
  page.WriteMarkup(listing.View());
  page.EndPage();
}

// A pending script takes precedence over the stored text and is shown on a red ground, so the user
// finds the unfinished text again. The pending source is brought to one CR per line end,
// SourceText supplies the other case, and a second pass turns each CR into CR LF.
void WriteEditor(TNodScript& s, THTMLBuffer& page) {
  BeginMain(s, page, kArgEdit, kArgMenuEdit);
  TNod* source = s.PropertyNode(1);
  const bool pending = s.PendingScript() != nullptr;
  std::string text;
  if (pending) {
    // Every line end (CR LF, CR or LF alone) shown once.
    const std::string& source = s.PendingScript()->Source();
    // In a CR LF pair the CR is skipped and the LF is written as CR, so the pair does not count as
    // two line ends: a CR LF b LF c becomes a CR b CR c.
    for (size_t i = 0; i < source.size(); ++i) {
      if (source[i] == '\r' && i + 1 < source.size() && source[i + 1] == '\n') continue;
      text += source[i] == '\n' ? '\r' : source[i];
    }
  } else {
    TBuffer b;
    s.SourceText(b);
    text.assign(b.View());
    // The listing's blank column and leading empty lines stay out of the
    // editor.
    while (!text.empty() && (text[0] == '\r' || text[0] == '\n')) text.erase(0, 1);
  }
  // Drops one blank at the start of the text and one after each CR, no more, so deeper indentation
  // survives: a line held with three leading blanks is shown with two.
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      shown += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == ' ') ++i;
    } else if (i == 0 && text[i] == ' ') {
      continue;
    } else {
      shown += text[i];
    }
  }
  // The field is named by the path of property 1. ProcessFields gets no callback when this page is
  // posted, so that name alone says where the text belongs. The id must equal kSourceField, which
  // the side panel's insert scripts are given.
  page.WriteMarkup("<textarea name=\"" + HtmlAttrEscapeRaw(source != nullptr ? source->FullPath() : "") +
                   "\" id=\"ScriptSource\" spellcheck=\"false\" wrap=\"off\" style=\"position:absolute;"
                   "left:0;top:0;width:100%;height:100%;box-sizing:border-box;border:0;"
                   "font-family:courier new;font-size:13px;background-color:" +
                   std::string(pending ? "#FF8080" : "transparent") + ";\">");
  page.WriteMarkup(HtmlTextAreaEscape(shown));
  page.WriteMarkup("</textarea>");
  page.EndPage();
}

void WriteStatRow(THTMLBuffer& page, uint32_t label, uint32_t value) {
  page.BeginLabelRow(Lang(label), 0);
  page.WriteText(std::to_string(value));
  page.EndLabelRow();
}

void WriteInfo(TNodScript& s, THTMLBuffer& page) {
  BeginMain(s, page, kArgInfo, kArgMenuInfo);
  auto* routine = NodCast<TNodScriptRoutine>(&s);
  page.BeginFieldset(Lang(kTextScriptInformations), kPicScriptInfo);
  page.BeginTable(0, 0, 100, {});
  // The pairs 1,2 here and 1,1 below are the keys ApplyInfoField takes apart, so both places must
  // change together.
  page.WriteFieldCheckBoxRowId(kTextShowLineCounts, 1, 2, s.LineCounts(), page.CanEdit);
  if (routine != nullptr) {
    page.WriteFieldInputRowId(kTextLabel, 1, 1, routine->GetName().View(), page.CanEdit, 19);
    page.WritePropRowId(kTextLibraryName, 2);
  }
  page.EndTable();
  page.EndFieldset();
  page.BeginFieldset(Lang(kTextStatistics), 0);
  page.BeginTable(0, 0, 100, {});
  const TScript& script = *s.Script();
  WriteStatRow(page, kTextExecutionsCount, script.RunCount());
  if (routine != nullptr) {
    WriteStatRow(page, kTextLastExecMs, script.LastMs());
    WriteStatRow(page, kTextMaxExecMs, script.LongestMs());
    WriteStatRow(page, kTextMinExecMs, script.ShortestMs());
  }
  page.EndTable();
  page.EndFieldset();
  page.EndPage();
}

// Looks at the direct children of LIB alone and keeps their order; without a process node or
// folder the list is empty. The tree still owns the nodes.
std::vector<TNodScriptRoutine*> LibRoutines() {
  std::vector<TNodScriptRoutine*> out;
  TNodProcess* process = ProcessNode();
  TNod* lib = process != nullptr ? process->Library() : nullptr;
  for (TNod* c = lib != nullptr ? lib->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) {
    if (auto* r = NodCast<TNodScriptRoutine>(c)) out.push_back(r);
  }
  return out;
}

void WriteRoutines(TNodScript& s, THTMLBuffer& page) {
  BeginMain(s, page, kArgRoutines, kArgMenuRoutines);
  auto* grid = new THTMLGridScriptRoutine(&page, &s, true);  // freed with the page's controls
  grid->FullHeight = false;
  grid->Prepare();
  page.WriteMarkup("<div id=\"Routines\">");
  grid->Render();
  page.WriteMarkup("</div>");
  page.EndPage();
}

// ---- side panel -----------------------------------------------------------------

// The editing area, where choosing an item of a side-panel tree inserts the
// item's key at the caret.
constexpr std::string_view kSourceField = "ScriptSource";
// Value types a public variable of the side panel may have: Boolean .. BLOB.
constexpr uint32_t kVariableTypes = 0x1FE;

// A tree inside a slide: it is filled by fill, drawn, and inserts what is
// chosen into the main frame's editing area.
template <typename Tree, typename Fill>
void WriteTreeSlide(TNodScript& s, THTMLBuffer& page, std::string_view name, Fill fill) {
  {
    // The inner scope destroys the tree before the insert script is written. Both get the same
    // name, which ties the script to this tree.
    Tree tree(&page, &s, nullptr, name, {}, false, false);
    fill(tree);
    tree.Render();
  }
  AddTreeInsertScript(page, name, kMainFrame, kSourceField);
}

// The routines of "LIB" by library name (letters compared without case):
// one folder per library, one item per routine in its call form.
void FillRoutineTree(THTMLTree& tree) {
  // The sort is stable, so routines of one library keep their folder order. Libraries Math, io,
  // math come out as io, Math, math and give two folders, the second labelled Math after its first
  // routine.
  std::vector<TNodScriptRoutine*> list = LibRoutines();
  std::stable_sort(list.begin(), list.end(), [](TNodScriptRoutine* a, TNodScriptRoutine* b) {
    return NodNameKey(a->Library()) < NodNameKey(b->Library());
  });
  TTreeItem* folder = nullptr;
  std::string library;
  for (TNodScriptRoutine* r : list) {
    const std::string lib = r->Library();
    // The null test is needed for routines without a library: their empty name equals the initial
    // value of library, so the comparison alone would open no folder for them.
    if (folder == nullptr || !StrSameText(lib, library)) {
      library = lib;
      folder = tree.AddItem(nullptr, lib.empty() ? std::string_view("-") : std::string_view(lib), {},
                            kIconFolder, false, false, {}, 0);
      if (folder == nullptr) return;
    }
    const std::string call = r->GetCaption();
    tree.AddItem(folder, call, {}, kIconScriptRoutine, false, false, call, 0);
  }
}

// Every item with children opens: the tree holds only the public variables
// and the way to them.
void OpenAll(TTreeItem* item) {
  // The loop walks the siblings and the recursion the levels, so stack use follows the depth of
  // the tree and not its width. A null item does nothing.
  for (; item != nullptr; item = item->NextSibling) {
    if (item->FirstChild == nullptr) continue;
    item->Open = 1;
    OpenAll(item->FirstChild);
  }
}

void FillVariableTree(THTMLTree& tree, TNodScript& s, const THTMLBuffer& page) {
  TNod* top = page.ServedRoot != nullptr ? page.ServedRoot : static_cast<TNod*>(s.Root());
  tree.AddNodTree(nullptr, top, true, kVariableTypes, TNod::StaticClass());
  OpenAll(tree.FirstRoot());
}

// A synoptic script names its own properties "." + name.
void FillPropertyTree(THTMLTree& tree, TNodScript& s) {
  TTreeItem* root = tree.AddItem(nullptr, s.GetName().View(), {}, THTMLTree::IconOf(&s), false, true,
                                 {}, 0);
  if (root == nullptr) return;
  for (TNod* c = s.FirstChild(); c != nullptr; c = c->NextSibling()) {
    const std::string name = "." + c->GetName().Str();
    tree.AddItem(root, name, {}, THTMLTree::IconOf(c), false, false, name, 0);
  }
}

void WriteSide(TNodScript& s, THTMLBuffer& page) {
  page.BeginPlainForm(Title(s), &s, false, false, 0, kArgSide);
  page.BeginSlidePanel(0, 0, 0);
  const TScript& script = *s.Script();
  page.BeginSlide(kTextStructure, kPicScriptEdit, true, 0, true);
  WriteTreeSlide<THTMLTreeStructure>(s, page, "ScriptStructures", [&](THTMLTree& t) {
    FillStructureTree(t, script.IsRoutine(), script.NoTask());
  });
  page.EndSlide();
  page.BeginSlide(kTextFunction, kPicScriptInfo, true, 0, false);
  WriteTreeSlide<THTMLTreeFonction>(s, page, "ScriptFunctions",
                                    [&](THTMLTree& t) { FillFunctionTree(t, s.ContextSet()); });
  page.EndSlide();
  page.BeginSlide(kTextRoutine, kPicRoutines, true, 0, false);
  WriteTreeSlide<THTMLTree>(s, page, "ScriptRoutines", FillRoutineTree);
  page.EndSlide();
  page.BeginSlide(kTextVariable, kIconNode, true, 0, false);
  WriteTreeSlide<THTMLTree>(s, page, "ScriptVariables",
                            [&](THTMLTree& t) { FillVariableTree(t, s, page); });
  page.EndSlide();
  if (NodCast<TNodScriptSyn>(&s) != nullptr) {
    page.BeginSlide(kTextProperty, kIconSynopticScript, true, 0, false);
    WriteTreeSlide<THTMLTree>(s, page, "ScriptProperties",
                              [&](THTMLTree& t) { FillPropertyTree(t, s); });
    page.EndSlide();
  }
  // The monitor is a page of its own in a frame, so its 5 second refresh does not reload the trees
  // above it.
  page.WriteFrameSlide(kTextMonitorValues, kPicScriptInfo,
                       AddSessionPrefix(page, NodPathURL(page, &s, kArgMonitor)), false);
  page.EndSlidePanel();
  page.EndPage();
}

void WriteMonitor(TNodScript& s, THTMLBuffer& page) {
  page.MarkAutomatic();
  page.RefreshSecs = 5;
  page.BeginPlainForm(Title(s), &s, false, true, 0, kArgMonitor);
  page.WriteMarkup("<table id=\"ScriptValues\" style=\"font-family:courier new;font-size:12px;\">");
  // The arguments are views, some of them of temporary strings that die after the call, so row has
  // to write them out at once and must not keep them.
  const auto row = [&](std::string_view kind, std::string_view name, std::string_view value) {
    page.WriteMarkup("<tr><td>");
    page.WriteText(kind);
    page.WriteMarkup("</td><td>");
    page.WriteText(name);
    page.WriteMarkup("</td><td> = </td><td>");
    page.WriteText(value);
    page.WriteMarkup("</td></tr>");
  };
  TScript& script = *s.Script();
  TNod* owner = script.Owner();
  for (TNod* c = owner != nullptr ? owner->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) {
    if (c->IsA(TNodPropIOIn::StaticClass())) row("in", "." + c->GetName().Str(), c->AsText());
    if (c->IsA(TNodPropIOOut::StaticClass())) row("out", "." + c->GetName().Str(), c->AsText());
  }
  if (TBuffer* blob = script.CurrentBLOB()) {
    row("var", "BLOB", blob->View().substr(0, 255));
  }
  for (const TMathArg* v = script.Vars(); v != nullptr; v = v->NextVar()) {
    row("var", v->Name(), v->GetTextString());
  }
  page.WriteMarkup("</table>");
  page.EndPage();
}

}  // namespace

// Applies the post, clears the page, then writes. Leaving early when Script() is null is what lets
// the writers dereference it without a test.
void WriteScriptPage(TNod& node, THTMLBuffer& page) {
  auto* s = NodCast<TNodScript>(&node);
  if (s == nullptr || s->Script() == nullptr) return;
  KillQueryNod(page);
  int32_t arg = page.Arg;
  // Changes come only from a checked post of a user allowed to edit.
  const bool may_change = page_access::MayPostChange(page, *s);
  bool added = false;
  if (arg == kArgEdit && may_change) {
    page.ProcessFields(nullptr, nullptr);
    // After a save the listing is wanted, but if the text is still pending the diversion below
    // returns to the editor. A post without the right to change keeps argument 6 and skips the
    // field processing.
    arg = kArgListing;
  } else if (arg == kArgInfo && may_change) {
    TInfoPost post{s, &page};
    page.ProcessFields(&ApplyInfoField, &post);
  } else if (arg == kArgMenuRoutines && may_change && page.LastCommand() == kCmdAdd) {
    AddRoutine(page);
    added = true;
  }
  page.Clear();
  // The command was posted with the menu's argument, so the list in the main frame is still the
  // old one. Once reloaded, that list fetches the menu again without a command, and the exchange
  // ends there.
  if (added) page.AddOnLoad(LoadFrame(page, kMainFrame, *s, kArgRoutines));
  // Stored before a pending script changes arg, so page.Arg stays 5 for a diverted listing
  // although the editor is written.
  page.Arg = arg;
  if (s->PendingScript() != nullptr) {
    if (arg == kArgMenu) arg = kArgMenuEdit;
    if (arg == kArgListing) arg = kArgEdit;
  }
  switch (arg) {
    case kArgFrames: WriteFrames(*s, page); return;
    case kArgMenu:
    case kArgMenuEdit:
    case kArgMenuInfo:
    case kArgMenuRoutines: WriteMenu(*s, page, arg); return;
    case kArgListing: WriteListing(*s, page); return;
    case kArgEdit: WriteEditor(*s, page); return;
    case kArgInfo: WriteInfo(*s, page); return;
    case kArgRoutines: WriteRoutines(*s, page); return;
    case kArgSide: WriteSide(*s, page); return;
    case kArgMonitor: WriteMonitor(*s, page); return;
    default: WriteListing(*s, page); return;
  }
}

void RegisterScriptPages() { RegisterNodePage(TNodScript::StaticClass(), &WriteScriptPage); }
