/*
 * Connects the resource pages to record tables through a set of page hooks. Each record-table hook
 * looks up the resource's table with TableOf and passes the request on to it; a resource without
 * one shows nothing and accepts no action.
 */
#include "services/records/vca_ress_pages.h"

#include "resources/pages/ress_page_hooks.h"
#include "resources/ress_base.h"
#include "services/records/record_table.h"
#include "web/toolkit/html_buffer.h"

namespace {

TNodVCA* TableOf(TNodRess& resource) { return NodCast<TNodVCA>(resource.VCAChild()); }

class TVCARessPages final : public TRessExchangePages {
 public:
  void RecordTableSection(TNodRess& resource, THTMLBuffer& page, int32_t section) override {
    if (TNodVCA* vca = TableOf(resource)) vca->HtmlResourceSection(page, section);
  }

  bool RecordTableAction(TNodRess& resource, THTMLBuffer& page, int32_t section,
                         uint8_t code) override {
    (void)section;
    TNodVCA* vca = TableOf(resource);
    // Code 0 is refused before the table sees it, so the caller gets false.
    return vca != nullptr && code != 0 && vca->HandleFormPost(page, code, {});
  }

  void RecordTableButtons(TNodRess& resource, THTMLBuffer& page) override {
    if (TNodVCA* vca = TableOf(resource)) vca->HtmlToolButtons(page);
  }

  void RecordTablePost(TNodRess& resource, THTMLBuffer& page, int32_t section) override {
    TNodVCA* vca = TableOf(resource);
    if (vca == nullptr) return;
    // Section 16 is kVCAEditorSection, where the edit grid's scripts post their commands.
    if (section == 16) vca->ApplyEditorPost(page);
    if (section == 1038) vca->ApplyModelPost(page);
  }

  // The point-exchange objects come with the server's point reflection;
  // until then a resource has none to show.
  void PlannedCommands(TNodRess&, THTMLBuffer&) override {}
  void PointExchangeValue(TNodRess&, THTMLBuffer&) override {}
};

}  // namespace

void InstallVCARessPages() {
  // The hooks keep a pointer to this object, so it must outlive the call.
  static TVCARessPages pages;
  SetRessExchangePages(&pages);
}
