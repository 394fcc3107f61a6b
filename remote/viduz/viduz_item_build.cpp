// TItemBuildDorle: the local points of a site-network station, built from
// its resource list while the site's Build is on (viduz_items.h).
#include <algorithm>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "remote/core/ie_point.h"
#include "remote/core/vn_points.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_items.h"
#include "resources/ress_folder.h"
#include "resources/ress_ids.h"

namespace {

constexpr int32_t kListStep = 10;
constexpr int32_t kNumberMax = 999;
constexpr size_t kCaptionMax = 63;
constexpr int kGroupFields = 4;

}  // namespace

bool VidUZReadRessList(const TVidUZLine& line, int32_t& first, std::vector<TVidUZRessEntry>& out) {
  out.clear();
  first = -1;
  if (line.Keyword() != "RESS=") return false;
  std::vector<std::string_view> f;
  std::string_view rest = line.Payload;
  const size_t fields_max = 2 + size_t(kNumberMax + 1) * kGroupFields;
  while (!rest.empty() && f.size() < fields_max) {
    const size_t tab = rest.find('\t');
    f.push_back(rest.substr(0, tab));
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
  }
  first = f.size() >= 2 ? TextToIntLoose(f[1]) : -1;
  if (first < 0 || first > kNumberMax) {
    first = -1;
    return true;
  }
  for (size_t at = 2; at + kGroupFields <= f.size() + 1; at += kGroupFields) {
    const int32_t n = first + int32_t((at - 2) / kGroupFields);
    if (n > kNumberMax) break;
    const size_t caption_at = at + kGroupFields - 1;
    const std::string caption = StrTrim(caption_at < f.size() ? f[caption_at] : std::string_view());
    out.push_back({n, Cut(caption, kCaptionMax)});
  }
  return true;
}

std::string TItemBuildDorle::CodeText(int32_t code) {
  return code == kBuildRessRead ? "RESS Read" : TVidUZItem::CodeText(code);
}

TNodRessIESiteVN* TItemBuildDorle::Site() const {
  auto* site = NodCast<TNodRessIESiteVN>(Socket().Site());
  return site != nullptr && site->Build() && site->Kind() != 4 ? site : nullptr;
}

void TItemBuildDorle::Event(uint8_t kind) {
  if (kind == kVidUZItemStart) {
    step_ = 0;
    return;
  }
  if (kind != kVidUZItemTick || Site() == nullptr) return;
  if (step_ == 0) {
    list_start_ = 0;
    found_.reset();
    step_ = 1;
    Queue(kBuildRessRead, false);
  }
}

bool TItemBuildDorle::BuildRequest(int32_t& code, TBuffer& buffer) {
  if (code != kBuildRessRead || Site() == nullptr) return false;
  buffer.AppendStr("RESS?\t" + IntToText(list_start_) + "\t" + IntToText(kListStep));
  return true;
}

void TItemBuildDorle::HandleReply(const TVidUZLine& line, int32_t& code, bool& keep,
                                  uint8_t& result) {
  (void)code;
  TNodRessIESiteVN* site = Site();
  if (site == nullptr) {
    keep = false;
    return;
  }
  if (result == kVidUZNone) {
    int32_t first = -1;
    std::vector<TVidUZRessEntry> entries;
    if (VidUZReadRessList(line, first, entries)) {
      SetKindState(kVidUZKindBuild, 2);
      for (const TVidUZRessEntry& e : entries) {
        if (e.Caption.empty()) continue;
        if (site->Kind() != 7) MakePoint(*site, e.Number, e.Caption);
        found_.set(size_t(e.Number));
      }
    }
    list_start_ += kListStep;
    keep = list_start_ <= kNumberMax;
    if (!keep) Finish(*site);
    return;
  }
  if (result == kVidUZEnd || result == kVidUZBadParameter) {
    keep = false;
    Finish(*site);
    return;
  }
  // A time-out keeps the request as the socket decided; any other status
  // drops it, and the build waits for the next call.
  if (result != kVidUZNoReply) keep = false;
}

void TItemBuildDorle::Finish(TNodRessIESiteVN& site) {
  SetKindState(kVidUZKindBuild, 3);
  step_ = 0;
  site.SetChildLong(kIESitePropBuild, 0);
}

void TItemBuildDorle::MakePoint(TNodRessIESiteVN& site, int32_t number,
                                const std::string& caption) {
  TNodRessImportExport_* point = site.PointByAddress(number);
  if (point != nullptr && NodCast<TNodRessIEVNet>(point) == nullptr) {
    TNod::Free(point);
    point = nullptr;
  }
  if (point != nullptr) {
    point->SetChildText(kRessPropTitle, caption);
    if (TNod* address = point->AddressProperty()) address->SetChildLong(kVNAddressPropCmdActif, 0);
    return;
  }
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return;
  auto* made =
      NodCast<TNodRessImportExport_>(folder->CreateRessource(TNodRessIEVNet::StaticClass(), &site));
  if (made == nullptr) return;
  auto* address = NodCast<TNodPropIEAddressVN>(made->AddressProperty());
  if (address == nullptr) return;
  made->SetChildText(kRessPropTitle, caption);
  address->SetNumber(number);
  address->SetChildLong(kVNAddressPropCmdActif, 0);
  made->SetChildLong(kIEPropKind, 1);
}
