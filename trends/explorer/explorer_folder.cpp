/*
 * Writes the explorer's pages, which are either a tree of variables and resources to drag from or
 * a table of the pictures and sounds in a web folder. HtmlPage turns away low user levels, then
 * chooses the writer by the page argument. Each writer works out its title and content first,
 * clears the page, sets its options and begins the form, and only then writes the body. The first
 * explorer node created is kept in a static slot until its release, which is how ExplorerFolder
 * finds it.
 */
#include "trends/explorer/explorer_folder.h"

#include <string>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "trends/explorer/explorer_ids.h"
#include "trends/explorer/node_pickers.h"
#include "trends/explorer/public_var_tree.h"
#include "web/gui/library_files.h"
#include "web/gui/web_folder.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"
#include "web/toolkit/html_text.h"

namespace {

constexpr int32_t kClassIdExplore = 546;
constexpr uint32_t kPicForm = 158938;
constexpr uint32_t kPicParent = 159066;
constexpr uint32_t kPicLibrary = 46073;
constexpr uint32_t kPicFolder = 159384;
constexpr uint32_t kPicSound = 161313;
constexpr uint32_t kPicFtp = 281781;
constexpr uint32_t kTextFtp = 110464;
// Chooses the picture library in HtmlPage and is also put into each folder link, so that moving
// between folders comes back to the same writer.
constexpr int32_t kArgPictures = 7;
constexpr uint8_t kTreeScripts = 128;

// Returns a reference to the pointer so that Action can set and clear it; it is null before the
// first explorer is created and after that one is released.
TNodFolderExplore*& Slot() {
  static TNodFolderExplore* explorer = nullptr;
  return explorer;
}

struct TExplorerSetup {
  uint32_t Title;
  uint32_t Flags;
};

// Title, branches and class of an argument other than 1 and 8.
TExplorerSetup SetupOf(int32_t arg) {
  // Argument 7 has gone to the picture library before this is reached; any other unlisted value, 0
  // included, shows the variables.
  switch (arg) {
    case 2: return {89153, 7};
    case 3: return {89153, kPVTResources};
    case 4: return {89266, kPVTResourceFolders};
    case 5: return {89430, kPVTKinds};
    case 6: return {89582, kPVTSets};
    default: return {88684, kPVTVariables};
  }
}

// Only the characters of a host name (and its port) go into the script:
// the Host header is the client's to choose.
std::string SafeHost(std::string_view host) {
  std::string out;
  for (char c : host)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '-' || c == ':' || c == '[' || c == ']')
      out += c;
  // Dropped characters leave no gap, so "a');b" becomes "ab". The cut at 255 bounds what a long
  // header can add to the page.
  return out.substr(0, 255);
}

// A name shorter than n is taken whole: "song.mp3" with 3 gives "MP3", "ab" gives "AB".
std::string EndsUpper(std::string_view name, size_t n) {
  return StrUpper(name.substr(name.size() >= n ? name.size() - n : 0));
}

// Opens a new row every `per_row` cells.
struct TCellRows {
  THTMLBuffer& page;
  int per_row;
  int count = 0;
  void Next() {
    // With 5 per row, cells 0, 5 and 10 open a row, and all but the first close the one before.
    // The caller writes the cell itself right after Next.
    if (count % per_row == 0) {
      if (count > 0) page.WriteMarkup("</tr>");
      page.WriteMarkup("<tr>");
    }
    ++count;
  }
  // Call it once after the last cell, as Next closes a row only when another begins. Without cells
  // nothing was opened, so nothing is written.
  void Close() {
    if (count > 0) page.WriteMarkup("</tr>");
  }
};

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodFolderExplore, TNodFolder)

TNodFolderExplore* ExplorerFolder() { return Slot(); }

void TNodFolderExplore::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtNone, kClassIdExplore, kPicExplorer, kTextExplorer);
}

void TNodFolderExplore::Action(int action) {
  TNodFolder::Action(action);
  // A second explorer does not displace the first, and its release leaves the slot alone. Once the
  // first is released the slot stays null until another is created, even if a second still exists.
  if (action == kActCreate && Slot() == nullptr) Slot() = this;
  if (action == kActRelease && Slot() == this) Slot() = nullptr;
}

void TNodFolderExplore::HtmlPage(THTMLBuffer& page) {
  if (page.UserLevel < 3) {
    page.Clear();
    return;
  }
  if (page.Arg == kArgPictures)
    WritePictureLibrary(page);
  else
    WriteExplorerPage(page);
}

void TNodFolderExplore::WriteExplorerPage(THTMLBuffer& page) {
  const int32_t arg = page.Arg;
  std::string title;
  uint32_t flags = 0;
  int32_t class_id = 0;
  // Here the link that opened the page decides: PROMPT gives the title and SET the branch bits.
  // Only argument 8 reads a class from the query; for the others class_id stays 0.
  if (arg == 1) {
    title = page.GetQueryParamStr("PROMPT");
    if (title.empty()) title = Lang(kTextExplorer);
    flags = uint32_t(page.GetQueryParamInt("SET"));
  } else if (arg == 8) {
    title = Lang(89153);
    flags = kPVTResources;
    class_id = page.GetQueryParamInt("VODClass");
  } else {
    const TExplorerSetup s = SetupOf(arg);
    title = Lang(s.Title);
    flags = s.Flags;
  }
  page.LastCommand();
  page.Clear();
  page.NeedScripts(kTreeScripts);
  page.AddOnLoadLine("this.focus();");
  page.SetCompact();
  page.BeginForm(title, kPicForm, false, true, ActionBit(kActionRefresh), arg, this);
  HtmlPublicVarTreePanel(page, this, flags, class_id);
}

void HtmlPublicVarTreePanel(THTMLBuffer& page, TNod* node, uint32_t flags, int32_t class_id) {
  // Asked for here as well as in WriteExplorerPage, because the panel can be written into a page
  // that has not requested the tree's scripts.
  page.NeedScripts(kTreeScripts);
  // Freed with the page's controls.
  auto* tree = new THTMLPublicVarTree(&page, node, class_id, flags, nullptr);
  // Items are dragged onto the pickers (or drop rows) of the page beside.
  tree->DragDrop = true;
  tree->Render();
}

void TNodFolderExplore::WritePictureLibrary(THTMLBuffer& page) {
  TNod* web = Root() != nullptr ? Root()->FindByPath(":WEB") : nullptr;
  TNod* folder = nullptr;
  if (web != nullptr && page.HasQueryParam("FOLDER")) {
    TNod* n = FindByPath(page.GetQueryParamStr("FOLDER"));
    // The path comes from the query and could name any node, so one outside the web tree is
    // ignored and the default folder is shown instead.
    if (n != nullptr && n->IsWithin(web)) folder = n;
  }
  if (folder == nullptr && web != nullptr) folder = web->FindByPath(":WEB.IMG");
  if (folder == nullptr) {
    page.Clear();
    return;
  }
  page.Clear();
  page.AddOnLoadLine("this.focus();");
  page.SetCompact();
  // The host is escaped for the script string first, and the finished script then for HTML; the
  // order matters because the browser undoes the HTML layer before it runs the script.
  const std::string ftp = "window.open('ftp://" + JSEscape(SafeHost(page.HostHeader), false) +
                          "/WEB/IMG/','_blank')";
  page.AddTitleButton(kPicFtp, Lang(kTextFtp), HtmlAttrEscapeRaw(ftp));
  const auto* web_folder = NodCast<TNodForWEB>(folder);
  const std::string name = web_folder != nullptr ? web_folder->FileName() : folder->DisplayName();
  page.BeginForm(Lang(kTextPictureExplorer) + " \"" + name + "\"", kPicPictures, false, true,
                 ActionBit(1) | ActionBit(5), kArgPictures, this);
  page.WriteMarkup("<table>");
  TCellRows folders{page, 5};
  const auto folder_cell = [&]() {
    folders.Next();
    page.WriteMarkup("\r<td style=\"width:100px;\">&nbsp;&nbsp;");
  };
  // The ".." cell needs a parent that is itself within the web tree, so the links cannot climb out
  // of it.
  if (folder->Parent() != nullptr && folder->Parent()->IsWithin(web) && folder != web) {
    folder_cell();
    page.WriteNodLink(this, kArgPictures, QueryPair("FOLDER", folder->Parent()->FullPath()), "..",
                      {}, kPicParent, 0);
    page.WriteMarkup("</td>");
  }
  if (TNod* vil = VILNode()) {
    folder_cell();
    page.WriteNodLink(vil, 1, {}, Lang(kTextPictureLibrary), "VIL", kPicLibrary, 0);
    page.WriteMarkup("</td>");
  }
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (c == VILFolder()) continue;
    // Either kind of folder gets a cell, but a web folder is labelled with its file name and a
    // plain one with its display name.
    const bool plain = c->IsA(TNodFolder::StaticClass());
    auto* wf = NodCast<TNodWEBFolder>(c);
    if (!plain && wf == nullptr) continue;
    folder_cell();
    page.WriteNodLink(this, kArgPictures, QueryPair("FOLDER", c->FullPath()),
                      wf != nullptr ? wf->FileName() : c->DisplayName(), {}, kPicFolder, 0);
    page.WriteMarkup("</td>");
  }
  folders.Close();
  page.WriteMarkup("</table><hr><table>");
  // The same children are walked a second time so that the files follow all the folders, in a
  // table of their own.
  TCellRows files{page, 10};
  for (TNod* c = folder->FirstChild(); c != nullptr; c = c->NextSibling()) {
    auto* file = NodCast<TNodWEBFile>(c);
    if (file == nullptr) continue;
    const std::string file_name = file->FileName();
    const std::string end = EndsUpper(file_name, 3);
    const bool sound = end == "WAV" || end == "MP3";
    const bool picture = c->IsA(TNodWEBFileImg::StaticClass());
    // Sounds are known by their name's ending, pictures by their class. Skipping the rest before
    // Next keeps them from using up one of the row's ten places.
    if (!sound && !picture) continue;
    files.Next();
    page.WriteMarkup(
        "\r<td style=\"width:100px;height:100px;text-align:center;border-style:dotted;\">");
    if (sound) {
      std::string path;
      // Built from the file upwards, each parent put in front and the root left out: a file x in
      // folder B of folder A under the root gives "/A/B/x".
      for (TNod* a = c->Parent(); a != nullptr && a != Root(); a = a->Parent())
        path = "/" + a->DisplayName() + path;
      path += "/" + c->GetCaption();
      page.WriteMarkup("<img src=\"" + LibFileURL(kPicSound) + "\" title=\"" +
                       HtmlEscapeText(file_name) + "\" value=\"" + HtmlAttrEscapeRaw(path) +
                       "\" class=\"WDD\" ondragover=\"return WDD2(event);\" ondrop=\"return "
                       "WDD3(event);\">");
    } else {
      HtmlDraggablePicture(page, c, true, 100, c->DisplayName());
      page.WriteText(" = \"" + file_name + "\"");
    }
    page.WriteMarkup("</td>");
  }
  files.Close();
  page.WriteMarkup("</table>");
}

void RegisterExplorerClasses() { RegisterNodClass(TNodFolderExplore::StaticClass()); }
