// A balance table's own page: the table drawn in its balance's colours,
// titled with its period, and its TAB (TXT) and ';' (CSV) text forms as
// downloads. A table outside a balance has no text form and no table.
#include "energy/balances/balance_resource.h"
#include "energy/balances/balance_html.h"
#include "energy/balances/balance_table_node.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/link_params.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/page_access.h"

namespace {

constexpr int32_t kTablePageArg = 1;
constexpr uint8_t kCmdExportTxt = 25;
constexpr uint8_t kCmdExportCsv = 26;
constexpr uint32_t kTextExportTxt = 303776;
constexpr uint32_t kTextExportCsv = 303893;
constexpr uint32_t kPicExportTxt = 2601086;
constexpr uint32_t kPicExportCsv = 2601275;

TNodRessBilan* BalanceOf(const TNod& table) {
  for (TNod* n = table.Parent(); n != nullptr; n = n->Parent())
    if (auto* b = NodCast<TNodRessBilan>(n)) return b;
  return nullptr;
}

}  // namespace

void TNodBilan::HtmlPage(THTMLBuffer& page) {
  if (page.Arg != kTablePageArg) {
    TNodForWEB::HtmlPage(page);
    return;
  }
  TNodRessBilan* balance = BalanceOf(*this);
  table_->SetName(GetName().Str());
  const uint8_t cmd = page.Method == kHttpPost && page.PostValid ? page.LastCommand() : uint8_t{0};
  if ((cmd == kCmdExportTxt || cmd == kCmdExportCsv) && balance != nullptr &&
      page_access::MayView(page, *this)) {
    // The display name without its extension names the file.
    std::string name = table_->DisplayName();
    name = name.substr(0, name.size() > 4 ? name.size() - 4 : 0);
    const bool csv = cmd == kCmdExportCsv;
    page.Clear();
    page.BeginRaw();
    page.SetDownloadName(kContentTextPlain, name, false, csv ? "csv" : "txt");
    page.WriteMarkup(balance->Engine().WriteText(*table_, csv));
    page.EndRaw();
    return;
  }
  page.Clear();
  page.SetCompact();
  std::string title = table_->DisplayName();
  if (balance != nullptr) {
    const std::string caption = BilanPeriodCaption(Kind(), table_->Start());
    if (!caption.empty()) title = caption + " (" + title + ")";
    if (!page.SmallScreen) {
      page.AddTitleSubmitButton(kPicExportTxt, Lang(kTextExportTxt), kCmdExportTxt);
      page.AddTitleSubmitButton(kPicExportCsv, Lang(kTextExportCsv), kCmdExportCsv);
    }
  }
  page.BeginForm(title, IconID(), true, true, 0, page.Arg, this);
  if (balance != nullptr) page.WriteMarkup(BilanHtmlTable(balance->Engine(), *table_));
}
