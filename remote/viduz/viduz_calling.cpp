// The calling side's part of the VidUZ socket: the site it serves, the
// collection items it makes once the station is known, the walk over the
// site's pending points and the kinds' states.
#include <algorithm>

#include "kernel/lib/clock.h"
#include "kernel/lib/text_ops.h"
#include "links/core/tele_action.h"
#include "links/serial/net_com.h"
#include "remote/core/ie_point.h"
#include "remote/core/tele_site.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_driver.h"
#include "remote/viduz/viduz_items.h"
#include "resources/ress_folder.h"
#include "tree/core/root.h"

namespace {

constexpr int32_t kKindRetrySecs = 120;
constexpr int32_t kItemErrorsBlocking = 3;
constexpr int32_t kIdleRaiseMin = 14;

// The point after `from` in a depth-first walk of the subtree of `top`
// (the first one when from is nil) whose import or export is pending.
TNodRessImportExport_* NextPending(TNod* top, TNod* from) {
  TNod* n = from != nullptr ? from : top;
  for (;;) {
    // Depth first: the first child, else the next sibling of the node or
    // of an ancestor below top.
    TNod* next = n->FirstChild();
    while (next == nullptr && n != top) {
      next = n->NextSibling();
      if (next == nullptr) n = n->Parent();
      if (n == nullptr) return nullptr;
    }
    if (next == nullptr) return nullptr;
    n = next;
    if (auto* point = NodCast<TNodRessImportExport_>(n)) {
      uint16_t number = 0;
      if (point->ExportPending() || point->ImportPending(number)) return point;
    }
  }
}

}  // namespace

// ---- Items ------------------------------------------------------------------------

bool TVidUZItem::KindBlocked(uint8_t k) {
  TSocketVidUZ& s = Socket();
  const uint8_t state = s.Kind(k);
  if (errors_ >= kItemErrorsBlocking && state >= 1 && state <= 3) {
    SecTimerStart(retry_timer_, kKindRetrySecs);
    s.SetKindState(k, 4);
  }
  if (s.Kind(k) != 4) return false;
  // A socket of its own retries a failed kind once the pause is over.
  if (s.TeleAction() == nullptr && !s.DirectSerial() && SecTimerDone(retry_timer_)) {
    errors_ = 0;
    s.SetKindState(k, 1);
  }
  return true;
}

void TVidUZItem::SetKindState(uint8_t k, uint8_t s) {
  Socket().SetKindState(k, s);
  if (s == 1 || s == 2) errors_ = 0;
  if (TATAction* action = Socket().TeleAction()) action->SetMark(k, s);
}

// ---- The socket -------------------------------------------------------------------

TNodRessIESite* TSocketVidUZ::Site() const {
  if (!site_path_.empty()) {
    TNod* cnx = Connexion();
    TNod* root = cnx != nullptr ? static_cast<TNod*>(cnx->Root()) : nullptr;
    if (root != nullptr) {
      if (auto* site = NodCast<TNodRessIESite>(root->FindByPath(site_path_))) return site;
    }
  }
  return NodCast<TNodRessIESite>(IESite());
}

bool TSocketVidUZ::BindSite(std::string_view identity) {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  const std::string wanted = StrTrim(identity);
  if (folder == nullptr || wanted.empty()) return false;
  TNod* found = nullptr;
  std::vector<TNod*> stack{folder};
  while (!stack.empty() && found == nullptr) {
    TNod* n = stack.back();
    stack.pop_back();
    for (TNod* c = n->FirstChild(); c != nullptr; c = c->NextSibling()) {
      auto* site = NodCast<TNodRessIESiteVN>(c);
      if (site != nullptr && StrSameText(StrTrim(site->SiteCaption()), wanted)) {
        found = site;
        break;
      }
      if (NodCast<TNodRessImportExport_>(c) == nullptr) stack.push_back(c);
    }
  }
  if (found == nullptr) return false;
  site_path_ = found->FullPath();
  if (!Answering()) NodCast<TNodRessIESite>(found)->SetDisconnectDelay(idle_period_);
  return true;
}

bool TSocketVidUZ::DirectSerial() const {
  return NodCast<TNodNetCom>(Net()) != nullptr;
}

void TSocketVidUZ::LoadKindFlags() {
  kinds_.fill(0);
  if (TATAction* action = TeleAction()) {
    for (uint8_t k = 0; k < kVidUZKindCount; ++k) kinds_[k] = action->Mark(k);
    return;
  }
  auto* site = NodCast<TNodRessIESiteTele>(Site());
  if (site == nullptr) return;
  const auto flags = site->RecordFlags();
  kinds_[kVidUZKindJournal] = flags[kTeleRecordJrnl] ? 1 : 0;
  kinds_[kVidUZKindTraces] = flags[kTeleRecordLine] ? 1 : 0;
  kinds_[kVidUZKindStates] = flags[kTeleRecordStatus] ? 1 : 0;
  kinds_[kVidUZKindBuild] = flags[kTeleRecordBuild] ? 1 : 0;
}

void TSocketVidUZ::CreateItems() {
  LoadKindFlags();
  // The state, journal and build items serve site-network sites (the build
  // item works while the site's Build is on), the trace item every site
  // with a function folder.
  const bool has_etat = std::any_of(items_.begin(), items_.end(), [](const auto& item) {
    return dynamic_cast<TItemEtat*>(item.get()) != nullptr;
  });
  if (kinds_[kVidUZKindStates] != 0 && !has_etat) {
    TVidUZItem* item = AddItem(std::make_unique<TItemEtat>(*this));
    item->Event(kVidUZItemStart);
  }
  const bool has_jrnl = std::any_of(items_.begin(), items_.end(), [](const auto& item) {
    return dynamic_cast<TItemJrnl*>(item.get()) != nullptr;
  });
  if (kinds_[kVidUZKindJournal] != 0 && !has_jrnl && NodCast<TNodRessIESiteVN>(Site()) != nullptr) {
    TVidUZItem* item = AddItem(std::make_unique<TItemJrnl>(*this));
    item->Event(kVidUZItemStart);
  }
  const bool has_build = std::any_of(items_.begin(), items_.end(), [](const auto& item) {
    return dynamic_cast<TItemBuildDorle*>(item.get()) != nullptr;
  });
  if (!has_build && NodCast<TNodRessIESiteVN>(Site()) != nullptr) {
    TVidUZItem* item = AddItem(std::make_unique<TItemBuildDorle>(*this));
    item->Event(kVidUZItemStart);
  }
  const bool has_trace = std::any_of(items_.begin(), items_.end(), [](const auto& item) {
    return dynamic_cast<TItemTrace*>(item.get()) != nullptr;
  });
  if (kinds_[kVidUZKindTraces] != 0 && !has_trace && Site() != nullptr &&
      Site()->FnctFolder() != nullptr) {
    TVidUZItem* item = AddItem(std::make_unique<TItemTrace>(*this));
    item->Event(kVidUZItemStart);
  }
}

TNodRessImportExport_* TSocketVidUZ::NextExchangePoint() {
  TNodRessIESite* site = Site();
  if (site == nullptr) return nullptr;
  TNod* from = nullptr;
  if (!last_point_.empty()) {
    from = site->FindByPath(last_point_);
    if (from == nullptr) {
      // The point went: start again from the site next time.
      last_point_.clear();
      return nullptr;
    }
  }
  TNodRessImportExport_* point = NextPending(site, from);
  last_point_ = point != nullptr ? point->FullPath() : std::string();
  return point;
}

void TSocketVidUZ::RaiseIdlePeriod(int32_t secs) {
  if (secs > kIdleRaiseMin && secs > idle_period_) idle_period_ = secs;
}

void TSocketVidUZ::RequeueLogin() {
  for (auto& item : items_) {
    if (auto* start = dynamic_cast<TItemStart*>(item.get())) {
      start->Queue(kStartAcces, true);
      return;
    }
  }
  TVidUZItem* start = AddItem(MakeStartItem(*this));
  start->Event(kVidUZItemStart);
}
