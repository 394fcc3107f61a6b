// The status list of a folder's or a resource's subtree: acknowledgement,
// auto-refresh, back and the TAB-separated export.
#include <memory>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/text_ids.h"
#include "resources/grid/ress_folder_pages.h"
#include "resources/grid/ress_grid.h"
#include "resources/grid/ress_grid_texts.h"
#include "resources/ress_base.h"
#include "resources/ress_folder.h"
#include "tree/users/user.h"
#include "web/pages/set_pages_common.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"
#include "web/toolkit/text_download.h"

namespace {

constexpr std::string_view kAckParam = "ItemAck";
constexpr std::string_view kRefreshVar = "StatRefresh";
constexpr uint16_t kRefreshSecs = 30;

TNodUser* UserOf(const THTMLBuffer& page) { return NodCast<TNodUser>(page.User); }

// The acknowledgement the query names, applied when the request is a
// tokened POST of a viewer who may command the resource.
void ApplyAck(THTMLBuffer& page, TNod& node) {
  std::string path;
  if (!page.GetQueryParam(kAckParam, path)) return;
  page.DeleteQueryParam(kAckParam);
  if (page.ServedRoot == nullptr || !page_access::IsGenuinePost(page)) return;
  TNodRess* r = NodCast<TNodRess>(page.ServedRoot->FindByPath(path));
  if (r == nullptr || !r->IsWithin(&node) || !r->MayCommand(page.UserLevel, UserOf(page))) return;
  r->Acknowledge();
}

void WriteExport(THTMLBuffer& page, THTMLGridRessource& grid) {
  TBuffer text;
  grid.ExportText(text);
  WriteTextDownload(page, "ETAT", true, "Txt", text.View());
}

// Back: to the parent's status list below a resource, else to the resource
// folder's status grid.
void WriteBack(THTMLBuffer& page, TNod& node) {
  TNod* parent = node.Parent();
  if (parent != nullptr && node.AncestorOfClass(TNodRess::StaticClass()) != nullptr) {
    page.WriteRedirect(parent, kRessArgStatusList, {});
    return;
  }
  page.WriteRedirect(TNodFolderRessource::Instance(), kRessArgStatusGrid, {});
}

}  // namespace

void HtmlRessStatusList(THTMLBuffer& page, TNod& node, bool with_folders) {
  ApplyAck(page, node);
  TAttribSet view, command;
  if (TNodUser* user = UserOf(page)) {
    user->GetViewGroups(view);
    user->GetCmdGroups(command);
  }
  // Freed with the page's controls.
  auto* grid = new THTMLGridRessource(&page, &node, kRessGridAll, view, command, true, true,
                                      with_folders, false, true, 0, nullptr);
  grid->ShowFilter = false;
  const uint8_t cmd = set_pages::PostedCommand(page);
  if (cmd == kRessCmdRefresh)
    page.SetSessVarBool(kRefreshVar, !page.GetSessVarBool(kRefreshVar, false));
  if (cmd == kRessCmdBack) {
    WriteBack(page, node);
    return;
  }
  if (cmd == kRessCmdExport) {
    grid->Prepare();
    WriteExport(page, *grid);
    return;
  }
  page.Clear();
  page.AddTitleSubmitButton(kRessPicExport, GetLangText(kTextExport), kRessCmdExport);
  page.WriteAutoRefreshToggle(kRefreshVar, kRefreshSecs, kRessCmdRefresh);
  const std::string title =
      std::string(kRessTextStatusOf) + " \"" + node.GetCaption() + "\"";
  page.BeginForm(title, node.IconID(), false, true, 0, page.Arg, &node);
  grid->Prepare();
  grid->Render();
}
