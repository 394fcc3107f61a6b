/*
 * Queues value changes, markers and journal lines in a ring and hands them out as text, either as
 * pushes over a connection or as answers to a VidUZ peer's GET?. AddItem subscribes to a node,
 * whose change notices come back through ItemEvent to AddValue, which appends an entry. BuildPush
 * turns waiting entries into lines that PushDone acknowledges on status 0, while AnswerGet takes
 * its lines as it answers. Cycle lists the items when a build is asked, follows the connected
 * state and can switch the connection on. ResetRing makes the ring while the publication runs and
 * drops it otherwise, so code that adds entries checks for it first.
 */
#include "remote/vop/vop_publication.h"

#include <algorithm>
#include <optional>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "links/core/connexion.h"
#include "remote/core/ie_stored_flags.h"
#include "remote/vop/remote_vop_texts.h"
#include "remote/core/ie_site.h"
#include "remote/vop/vop_publication_folder.h"
#include "remote/vop/vop_push_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/grid/ress_kinds.h"
#include "resources/ress_folder.h"
#include "resources/ress_function_block.h"
#include "resources/ress_ids.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "tree/groups/node_set.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/process_node.h"
#include "tree/system/station_texts.h"
#include "tree/values/links.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

using namespace virtual_prop_classes;

BRIXY_NOD_CLASS_DEFINE(TNodRessVOPExport, TNodRess)

namespace {

// How long one push attempt or GET? keeps the publication connected, in seconds of uptime.
constexpr int32_t kConnectedSecs = 10;
constexpr std::string_view kDefaultIdentity = "brixy-Data-PC";
// VidUZ statuses of a GET? answer.
constexpr int kVidUZNothingToSend = 3;
constexpr int kVidUZLineGone = 17;

// The resource a node belongs to: itself or its nearest resource ancestor.
const TNodRess* ResourceOf(TNod* node) {
  for (TNod* n = node; n != nullptr; n = n->Parent()) {
    if (const auto* r = NodCast<TNodRess>(n)) return r;
  }
  return nullptr;
}

// With the process option VNet, the site-network label of the node's
// resource (empty without one); nullopt without the option.
std::optional<std::string> VNetLabel(TNod* node) {
  const TNodProcess* process = ProcessNode();
  if (process == nullptr || !process->Option(kProcOptVumoNet)) return std::nullopt;
  for (TNod* n = node; n != nullptr; n = n->Parent()) {
    if (auto* r = NodCast<TNodRess>(n)) return r->ChildText(kRessPropVNVarLabel);
  }
  return std::string();
}

// The cases are the value type codes that AddValue and AddRouted store in Type. It selects the
// member of Number to read, so both must agree; other types, strings among them, fall to the
// entry's text.
std::string EntryValueText(const TVOPRingEntry& e) {
  switch (e.Type) {
    case 1:
      return e.Number.Bool ? "True" : "False";
    case 2:
    case 3:
    case 4:
      return std::to_string(e.Number.Long);
    case 5:
    case 6:
      return FloatToTextTrim(e.Number.Real);
    default:
      return std::string(e.TextView());
  }
}

}  // namespace

void TNodRessVOPExport::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdVOPExport, kIconRess, kTextVOPPublication);
}

void RegisterVOPPublicationClasses() {
  RegisterNodClass(TNodRessVOPExport::StaticClass());
  // Offered beside the VOP sites.
  RegisterRessKindCategory(TNodRessVOPExport::StaticClass(), kTextIECategory);
}

TNodName TNodRessVOPExport::PropertyName(int32_t index) const {
  // The names stand in the order of the property indices from kPubPropItemList to
  // kPubPropPushLogin: the index three past the first gives "ItemClear". A property added to the
  // range needs its name at the same place here.
  static constexpr const char* kNames[] = {
      "ItemList",     "ItemAdd",       "ItemSub",     "ItemClear",  "PushAll",
      "PushClear",    "PushHold",      "ItemCount",   "PushWaiting", "PushCount",
      "PushConnected", "PushWatchDog", "PushJrnl",    "PushRoute",  "PushOnCnx",
      "PushIdentity", "PushLast",      "TraceIdentExt", "PushCnx",  "PushAutoStart",
      "PushLogin"};
  if (index >= kPubPropItemList && index <= kPubPropPushLogin)
    return TNodName(kNames[index - kPubPropItemList]);
  return TNodRess::PropertyName(index);
}

const TPropTable<TNodRessVOPExport>& TNodRessVOPExport::Props() {
  using P = TProps<TNodRessVOPExport>;
  using T = TNodRessVOPExport;
  static constexpr P::Row kRows[] = {
      P::Computed({kPubPropItemList, kVBLOB, kFlags, 0},
                  [](T& n, TVODRecord& rec) {
                    // Static because its address goes into MakeValueBLOB and the record is used
                    // after this getter returns. The next read of the list, from whichever
                    // publication, fills the same buffer again.
                    static TBuffer list;
                    // Until a start has turned the written paths into items, the paths themselves
                    // are read back, so a tree saved in between keeps its list.
                    list.SetStr(n.pending_list_.empty() ? n.ItemListText() : n.pending_list_);
                    MakeValueBLOB(rec, &list);
                    return true;
                  },
                  [](T& n, int32_t, const TVODRecord& rec) {
                    // The paths become the items at the next start (the
                    // nodes may not exist yet while the tree loads).
                    n.ClearItems();
                    n.pending_list_ = ValueAsText(rec);
                    return true;
                  }),
      P::Computed({kPubPropItemAdd, kVPath, kFlags, 0},
                  [](T&, TVODRecord& rec) { return MakeValueString(rec, ""), true; },
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    // The path is resolved from the property's own node, not from the publication,
                    // and the write fails when it leads to no node.
                    TNod* at = n.PropertyNode(index);
                    TNod* node = at != nullptr ? at->FindByPath(ValueAsText(rec)) : nullptr;
                    if (node != nullptr) n.AddItem(node);
                    return node != nullptr;
                  }),
      P::Computed({kPubPropItemSub, kVPath, kFlags, 0},
                  [](T&, TVODRecord& rec) { return MakeValueString(rec, ""), true; },
                  [](T& n, int32_t index, const TVODRecord& rec) {
                    TNod* at = n.PropertyNode(index);
                    TNod* node = at != nullptr ? at->FindByPath(ValueAsText(rec)) : nullptr;
                    if (node != nullptr) n.RemoveItem(node);
                    return node != nullptr;
                  }),
      P::Computed(PropByHand(kPubPropItemCount),
                  [](T& n, TVODRecord& rec) {
                    return MakeValueLong(rec, int32_t(n.items_.size())), true;
                  }),
      P::Computed(PropByHand(kPubPropPushWaiting),
                  [](T& n, TVODRecord& rec) {
                    // A stopped publication has no ring and reads as nothing waiting.
                    return MakeValueLong(rec, n.ring_ ? int32_t(n.ring_->Waiting()) : 0), true;
                  }),
      P::Computed(PropByHand(kPubPropPushCount),
                  [](T& n, TVODRecord& rec) { return MakeValueLong(rec, n.push_count_), true; }),
      P::Computed(PropByHand(kPubPropPushConnected),
                  [](T& n, TVODRecord& rec) { return MakeValueBoolean(rec, n.Connected()), true; }),
      P::Long({kPubPropPushWatchDog, kVLong, kFlags, 0}, &T::watchdog_secs_),
      P::Bool({kPubPropPushJrnl, kVBool, kFlags, 0}, &T::jrnl_),
      P::Bool({kPubPropPushRoute, kVBool, kFlags, 0}, &T::route_),
      P::Bool({kPubPropPushOnCnx, kVBool, kFlags, 0}, &T::on_cnx_),
      P::Text({kPubPropPushIdentity, kVString, kFlags, 0}, &T::identity_, 63),
      P::Bool({kPubPropPushLast, kVBool, kFlags, 0}, &T::push_last_),
      P::Bool({kPubPropTraceIdentExt, kVBool, kFlags, 0}, &T::trace_ident_ext_),
      P::Declared({kPubPropPushCnx, &TNodAlias::StaticClass, kFlags, 0}),
      P::Bool({kPubPropPushAutoStart, kVBool, kFlags, 0}, &T::auto_start_),
      P::Text({kPubPropPushLogin, kVString, kFlags, 0}, &T::login_, 127)
          .ReadBy([](T& n, TVODRecord& rec) {
            // Write-only: the credential leaves the node only into the
            // structure file (and in the push header it exists for).
            MakeValueString(rec, n.Root() != nullptr && n.Root()->Saving()
                                     ? std::string_view(n.login_)
                                     : std::string_view());
            return true;
          }),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

bool TNodRessVOPExport::GetProperty(int32_t index, TVODRecord& rec) {
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessVOPExport::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessVOPExport::Action(int action) {
  if (action == kActCreate) {
    SetOptions(uint16_t(Options() | kRessOptNoWitnessDelays));
    SetActivationTextId(kTextVOPIfUnconnected);
  }
  TNodRess::Action(action);
  switch (action) {
    case kActCreate: {
      // Properties are declared in two batches around the pins, whose indices lie between ItemSub
      // and PushWatchDog, so the children come in index order.
      Props().Declare(*this, kPubPropItemList, kPubPropItemSub);
      const TNodClass& in = TNodPropIOInBoolean::StaticClass();
      item_clear_ = NodCast<TNodPropIOInBoolean>(
          NodDeclarePinNamed(this, kPubPropItemClear, in, "ItemClear", true, true, 2));
      push_all_ = NodCast<TNodPropIOInBoolean>(
          NodDeclarePinNamed(this, kPubPropPushAll, in, "PushAll", true, true, 4));
      push_clear_ = NodCast<TNodPropIOInBoolean>(
          NodDeclarePinNamed(this, kPubPropPushClear, in, "PushClear", true, true, 6));
      push_hold_ = NodCast<TNodPropIOInBoolean>(
          NodDeclarePinNamed(this, kPubPropPushHold, in, "PushHold", true, true, 8));
      const TNodClass& count = TNodPropIOOutVirtualInteger::StaticClass();
      NodDeclarePinNamed(this, kPubPropItemCount, count, "ItemCount", true, true, 2);
      NodDeclarePinNamed(this, kPubPropPushWaiting, count, "PushWaiting", true, true, 4);
      NodDeclarePinNamed(this, kPubPropPushCount, count, "PushCount", true, true, 6);
      NodDeclarePinNamed(this, kPubPropPushConnected,
                         TNodPropIOOutVirtualDigital::StaticClass(), "PushConnected", true, true,
                         8);
      Props().Declare(*this, kPubPropPushWatchDog, kPubPropPushLogin);
      if (auto* alias = NodCast<TNodAlias>(PropertyNode(kPubPropPushCnx)))
        alias->SetTargetClass(TNodConnexion::StaticClass());
      break;
    }
    case kActStart: {
      if (TNodVOPExport* folder = TNodVOPExport::Instance()) folder->Register(this);
      ResetRing();
      // Asked after ResetRing, which sets every request back to idle and would wipe one made
      // earlier.
      if (on_cnx_) RequestBuildAll();
      const std::string list = std::move(pending_list_);
      // A moved-from string has no guaranteed content. A leftover would make the ItemList property
      // return the old paths instead of the items.
      pending_list_.clear();
      AddListedItems(list);
      break;
    }
    case kActStop:
    case kActRelease:
      // Every folder forgets it (the station's may have changed since).
      if (TNodVOPExport* folder = TNodVOPExport::Instance()) folder->Unregister(this);
      ClearItems();
      ring_.reset();
      break;
    default:
      break;
  }
}

void TNodRessVOPExport::ChildRemoved(TNod* child) {
  TNodRess::ChildRemoved(child);
  // The pins are held as plain pointers to child nodes. Clearing them here keeps PinRose,
  // HeldOrEmpty and AutoStartStep from reading a removed node; a missing pin counts as off.
  for (TNodPropIOInBoolean** pin : {&item_clear_, &push_all_, &push_clear_, &push_hold_}) {
    if (*pin == child) *pin = nullptr;
  }
}

// Reports only the step from off to on and keeps the state in last: readings off, on, on, off, on
// give two rises. The state must be updated on a fall too, or the next rise would be missed.
bool TNodRessVOPExport::PinRose(TNodPropIOInBoolean* pin, bool& last) {
  const bool now = pin != nullptr && pin->Value();
  const bool rose = now && !last;
  last = now;
  return rose;
}

// PushHold is absent here because it acts by its level, read at each push attempt, not by its
// edge.
void TNodRessVOPExport::Changed(TNod* node) {
  if (node != nullptr && node == item_clear_ && PinRose(item_clear_, last_item_clear_))
    ClearItems();
  if (node != nullptr && node == push_all_ && PinRose(push_all_, last_push_all_))
    RequestBuildAll();
  if (node != nullptr && node == push_clear_ && PinRose(push_clear_, last_push_clear_))
    ResetRing();
  TNodRess::Changed(node);
}

void TNodRessVOPExport::RunStateChanged() {
  if (Running()) {
    // Together with a push answered by status 0, a new start is what lifts the block set by
    // repeated refusals.
    fail_count_ = 0;
    // A folder made after this publication started knows it from now on.
    if (TNodVOPExport* folder = TNodVOPExport::Instance()) folder->Register(this);
  }
  ResetRing();
}

// ---------------------------------------------------------------------------
// Items

void TNodRessVOPExport::AddListedItems(std::string_view list) {
  // Paths are separated by '\r'. Empty stretches and paths that lead to no node are skipped, and
  // the last path needs no '\r': "a\r\rb" yields a and b.
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\r', start);
    if (end == std::string_view::npos) end = list.size();
    if (end > start) {
      if (TNod* node = FindByPath(list.substr(start, end - start))) AddItem(node);
    }
    start = end + 1;
  }
}

std::string TNodRessVOPExport::ItemListText() const {
  std::string text;
  for (const TNod* n : items_) {
    text += n->FullPath();
    text += '\r';
  }
  return text;
}

namespace {

// Sets inside sets are followed this deep, so that two sets holding each
// other end.
constexpr int kSetDepthMax = 8;

// Calls each with every member of the set that is no set itself, members
// of the sets among them included.
template <class F>
void EachSetMember(TNodSet& set, F&& each, int depth = 0) {
  // Members are numbered from 1.
  for (int32_t n = 1; n <= set.MemberCount(); ++n) {
    TNod* member = set.Member(n);
    if (member == nullptr) continue;
    if (auto* inner = NodCast<TNodSet>(member)) {
      // The outer set is at depth 0, so sets down to depth 8 are walked and deeper ones are passed
      // over. A member reached by two ways is handed out twice; AddItem ignores the second.
      if (depth < kSetDepthMax) EachSetMember(*inner, each, depth + 1);
    } else {
      each(member);
    }
  }
}

}  // namespace

void TNodRessVOPExport::AddItem(TNod* node) {
  if (auto* set = NodCast<TNodSet>(node)) {
    // A set stands for its members as they are now.
    const bool was_bulk = bulk_;
    // While bulk_ is set the single additions stay quiet, so a set of 50 members announces
    // ItemCount once. The former value is put back because the call may itself run inside a bulk
    // change.
    bulk_ = true;
    EachSetMember(*set, [this](TNod* member) { AddItem(member); });
    bulk_ = was_bulk;
    if (!bulk_) NotifyChildChange(kPubPropItemCount);
    return;
  }
  // The publication cannot be its own item, and a node is listed once however often it is added.
  if (node == nullptr || node == this || std::find(items_.begin(), items_.end(), node) != items_.end())
    return;
  // A node that refuses the subscription is not listed, since its changes would never arrive.
  if (!node->Subscribe(NodNoticeMethod<&TNodRessVOPExport::ItemEvent>(this))) return;
  if (std::find(items_.begin(), items_.end(), node) == items_.end()) items_.push_back(node);
  if (!bulk_) NotifyChildChange(kPubPropItemCount);
}

void TNodRessVOPExport::RemoveItem(TNod* node) {
  if (auto* set = NodCast<TNodSet>(node)) {
    const bool was_bulk = bulk_;
    bulk_ = true;
    EachSetMember(*set, [this](TNod* member) { RemoveItem(member); });
    bulk_ = was_bulk;
    if (!bulk_) NotifyChildChange(kPubPropItemCount);
    return;
  }
  if (std::find(items_.begin(), items_.end(), node) == items_.end()) return;
  // The unsubscription's notice removes it from the list.
  node->Unsubscribe(NodNoticeMethod<&TNodRessVOPExport::ItemEvent>(this));
}

bool TNodRessVOPExport::MoveItem(TNod* node, int delta) {
  const auto it = std::find(items_.begin(), items_.end(), node);
  if (it == items_.end() || (delta != -1 && delta != 1)) return false;
  const auto other = it + delta;
  if (other < items_.begin() || other >= items_.end()) return false;
  std::iter_swap(it, other);
  return true;
}

void TNodRessVOPExport::ClearItems() {
  bulk_ = true;
  while (!items_.empty()) {
    TNod* node = items_.back();
    // Each turn takes the last node off the list, through the notice or by the pop below, so the
    // loop ends. A set cannot stand in the list, as AddItem enters its members instead.
    RemoveItem(node);
    // A node that no longer knows the subscription still leaves the list.
    if (!items_.empty() && items_.back() == node) items_.pop_back();
  }
  bulk_ = false;
  NotifyChildChange(kPubPropItemCount);
}

void TNodRessVOPExport::ItemEvent(TNod* node, int notice) {
  switch (notice) {
    // Both RemoveItem and a node that ends the subscription itself arrive here, so the list and
    // the ring are tidied in one place. The node's entries are voided because PushLine and GetLine
    // would otherwise read a node that may be gone.
    case kNoticeUnsubscribed: {
      const auto at = std::find(items_.begin(), items_.end(), node);
      if (at == items_.end()) return;
      items_.erase(at);
      if (ring_) ring_->Void(node);
      if (!bulk_) NotifyChildChange(kPubPropItemCount);
      break;
    }
    case kNoticeChanged:
      if (Running()) AddValue(node, true);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Entries

void TNodRessVOPExport::AddValue(TNod* node, bool from_change) {
  if (!ring_ || node == nullptr) return;
  // An item inside another resource is recorded only while that resource runs. The publication's
  // own nodes and nodes outside any resource are exempt from the test.
  if (const TNodRess* r = ResourceOf(node); r != nullptr && r != this && !r->Running()) return;
  if (const TRessTraceBlock* block = RessTraceBlockOf(node)) {
    AddTrace(node, *block);
    return;
  }
  TVODRecord rec;
  // A value that cannot be read is treated as having no type, falls to the default case below and
  // costs the node its place in the items.
  if (!node->GetValue(rec)) rec.ValueType = kVtNone;
  TVOPRingEntry entry;
  switch (rec.ValueType) {
    case kVtBoolean:
      entry.Number.Bool = rec.BoolValue();
      break;
    case kVtSmall:
    case kVtShort:
    case kVtLong:
      entry.Number.Long = ValueAsLong(rec);
      break;
    case kVtSingle:
    case kVtDouble:
      entry.Number.Real = ValueAsDouble(rec);
      break;
    case kVtString:
      entry.SetText(rec.Text());
      break;
    default:
      // Nothing a line can carry: the node is no item.
      RemoveItem(node);
      return;
  }
  entry.Used = 1;
  entry.Type = rec.ValueType;
  entry.Node = node;
  // A change carries the node's own stamp, a listing the present time. Both are local and are
  // converted, as entries hold UTC.
  const int32_t stamp = from_change ? node->ChangeStamp() : 0;
  entry.Time = LocalToUTC(stamp != 0 ? stamp : LocalNow());
  // With PushLast a waiting entry of the same node is overwritten where it stands: changes to 5, 6
  // and 7 before a push leave one line with 7 and its time, at the place of the first.
  if (push_last_ && ring_->Waiting() > 0) {
    if (TVOPRingEntry* waiting = ring_->WaitingEntryOf(node)) {
      *waiting = entry;
      return;
    }
  }
  ring_->Append(entry);
}

void TNodRessVOPExport::AddRouted(TNod* node, std::string_view value, int32_t date,
                                  uint8_t type) {
  // The caller gives value, type and date, so the node is not read. The date is stored as it
  // comes, without the local-to-UTC conversion AddValue makes, and 0 stands for now. An unlisted
  // type adds nothing.
  if (!ring_ || node == nullptr) return;
  TVOPRingEntry entry;
  switch (type) {
    case 1:
      entry.Number.Bool = TextToBoolLoose(value);
      break;
    case 2:
    case 3:
    case 4:
      entry.Number.Long = TextToIntLoose(value);
      break;
    case 5:
    case 6:
      entry.Number.Real = TextToFloatLoose(value);
      break;
    case 7:
      entry.SetText(value);
      break;
    default:
      return;
  }
  entry.Used = 1;
  entry.Type = type;
  entry.Node = node;
  entry.Time = date != 0 ? date : UTCNow();
  ring_->Append(entry);
}

void TNodRessVOPExport::AddMarker(std::string_view text) {
  if (ring_) ring_->AppendMarker(text, UTCNow());
}

void TNodRessVOPExport::AddJournalLine(std::string_view text, bool build) {
  if (!ring_) return;
  TVOPRingEntry entry;
  entry.Used = 1;
  // An event is stamped with the present time. A listing gets time 0 and carries its date inside
  // the text, as ListJournaledResources composes it.
  entry.Kind = build ? kVOPEntryListing : kVOPEntryEvent;
  entry.Type = 7;
  entry.Time = build ? 0 : UTCNow();
  entry.SetText(text);
  ring_->Append(entry);
}

void TNodRessVOPExport::ApplyOptions(std::string_view letters) {
  constexpr std::pair<char, uint8_t> kLetters[] = {
      {'E', kPubReqEvents}, {'T', kPubReqTraces}, {'V', kPubReqValues}, {'B', kPubReqBuild}};
  for (const auto& [letter, index] : kLetters) {
    // Every request is set one way or the other: "VB" asks for values and a build, and puts events
    // and traces back to idle even if they were asked before.
    requests_[index] = letters.find(letter) != std::string_view::npos ? kPubReqAsked : kPubReqIdle;
  }
}

void TNodRessVOPExport::ResetRing() {
  if (Running()) {
    if (!ring_) {
      ring_ = std::make_unique<TVOPRing>();
    } else {
      // The push count restarts with the ring, but the failure count stays: clearing the ring
      // through PushClear does not lift a block.
      ring_->Reset();
    }
    push_count_ = 0;
  } else {
    ring_.reset();
  }
  requests_.fill(kPubReqIdle);
  item_cursor_ = 0;
  build_count_ = 0;
  // Does nothing when the ring was just dropped. On a running publication this entry waits like
  // any other, so a build is held back until it has been acknowledged.
  AddMarker("START");
}

// ---------------------------------------------------------------------------
// The cycle

void TNodRessVOPExport::Cycle() {
  // Runs before the waiting count is taken, so that entries listed in this pass are announced in
  // it.
  BuildStep();
  const int32_t waiting = ring_ ? int32_t(ring_->Waiting()) : 0;
  if (waiting != last_waiting_) {
    last_waiting_ = waiting;
    NotifyChildChange(kPubPropPushWaiting);
  }
  const bool connected = Connected();
  if (connected != was_connected_) {
    was_connected_ = connected;
    NotifyChildChange(kPubPropPushConnected);
    // A full listing is asked only on the change to connected, not on each pass while it lasts.
    if (connected && on_cnx_) RequestBuildAll();
  }
  SetFault(fail_count_ >= kPubFailLimit);
  SetWitnessInput(!connected);
  AutoStartStep();
}

void TNodRessVOPExport::BuildStep() {
  bool listing = false;
  // Noted before the loop turns asked into listing. In a later pass the request is already listing
  // and this is false, which decides about the journaled resources below.
  const bool build_asked = requests_[kPubReqBuild] == kPubReqAsked;
  for (uint8_t index : {kPubReqBuild, kPubReqTraces, kPubReqValues}) {
    // A request goes from asked to listing to done. It stays in listing over as many passes as the
    // ring needs to empty, and several requests at once share a single listing.
    if (requests_[index] == kPubReqAsked) {
      requests_[index] = kPubReqListing;
      item_cursor_ = 1;
      build_count_ = 0;
    }
    listing = listing || requests_[index] == kPubReqListing;
  }
  // A build lists the items once everything before it is acknowledged.
  if (!listing || !ring_ || ring_->Waiting() != 0) return;
  AddMarker("BuildBegin");
  // Every item is listed: a build that stops after as many items as the
  // folder has resources hands the peer a partial listing it cannot tell
  // from a whole one.
  for (TNod* item : std::vector<TNod*>(items_)) {
    if (!ListsItem(item)) continue;
    AddValue(item, false);
    ++build_count_;
  }
  item_cursor_ = int32_t(items_.size()) + 1;
  // Journaled resources are listed only by a build that runs in the very
  // pass it was asked in (one asked while entries waited lists the items
  // alone).
  if (jrnl_ && build_asked) ListJournaledResources();
  if (ring_) {
    const uint32_t at = ring_->AppendMarker("BuildEnd", UTCNow());
    // The number can only be filled in once the marker has its place in the ring. PushLine then
    // writes it behind the version column: 12 listed items give "V7.R.|12". Journaled resources
    // are not in this count.
    const_cast<TVOPRingEntry&>(ring_->At(at)).Number.Long = build_count_;
  }
  for (uint8_t& r : requests_) {
    if (r == kPubReqListing) r = kPubReqDone;
  }
}

void TNodRessVOPExport::ListJournaledResources() {
  TNodFolderRessource* folder = TNodFolderRessource::Instance();
  if (folder == nullptr) return;
  TAttribSet own;
  GetGroupSet(own);
  // One date is taken for the whole listing, so its lines agree.
  const std::string date = VOPDateText(UTCNow());
  for (TNod* n = folder->NextInTreeOfClass(folder, TNodRess::StaticClass()); n != nullptr;
       n = n->NextInTreeOfClass(folder, TNodRess::StaticClass())) {
    auto* r = NodCast<TNodRess>(n);
    // Only other running resources with journaling on are listed, and of those the ones sharing a
    // group with this publication.
    if (r == this || !r->Running() || r->JrnlMode() <= 0) continue;
    TAttribSet groups;
    r->GetGroupSet(groups);
    if (!AttribSetOverlaps(own, groups)) continue;
    // The fields are path, caption, date, status and a closing "#". PushLine splits off the first
    // two and passes the rest on as one column, so their order must not change.
    AddJournalLine(r->FullPath() + "|" + r->GetCaption() + "|" + date + "|" +
                       r->StatusValueText() + "|#",
                   true);
  }
}

void TNodRessVOPExport::AutoStartStep() {
  if (!auto_start_ || !ring_ || ring_->Waiting() == 0) return;
  if (push_hold_ != nullptr && push_hold_->Value()) return;
  auto* cnx = NodCast<TNodConnexion>(Connexion());
  if (cnx == nullptr) {
    // Without a connection to start, the setting is switched off and has to be set again once one
    // is bound.
    auto_start_ = false;
    return;
  }
  cnx->SetAutoStart(false);
  // Switched on only when off, so a running connection is not written to on every pass.
  if (!cnx->AsBoolean()) cnx->SetBoolean(true);
}

void TNodRessVOPExport::ArmWatchdog() { watchdog_due_ = LocalNow() + watchdog_secs_; }

std::string TNodRessVOPExport::ValueText() {
  return std::string(GetLangText(Connected() ? kTextVOPConnected : kTextVOPUnconnected));
}

// Measured in uptime, so setting the clock does not disturb it. A contact at uptime 100 counts
// through 109 and has lapsed at 110. It tells that a session asked, not that a push succeeded.
bool TNodRessVOPExport::Connected() const { return UptimeSecs() < connected_until_; }

TNod* TNodRessVOPExport::Connexion() {
  auto* alias = NodCast<TNodAlias>(PropertyNode(kPubPropPushCnx));
  return alias != nullptr ? alias->Target() : nullptr;
}

std::string TNodRessVOPExport::PublishedIdentity() const {
  // The publication's own identity comes first, then the station's, then the default. Control
  // characters are blanked because tabs and '\r' separate the columns and lines of a push.
  if (!identity_.empty()) return VOPBlankControls(identity_);
  const std::string& station = StationTexts().Identity();
  return VOPBlankControls(station.empty() ? kDefaultIdentity : std::string_view(station));
}

// ---------------------------------------------------------------------------
// The push

std::string TNodRessVOPExport::PushLine(const TVOPRingEntry& e) const {
  if (!e.Used) return {};
  if (e.Kind == kVOPEntryTrace) return TracePushLine(e);
  std::string line = VOPDateText(e.Time);
  line += '\t';
  if (e.IsMarker()) {
    line += "SITE\t" + PublishedIdentity() + "\tV7.R.";
    // The other markers have no count, so their version column ends at "V7.R.".
    if (e.TextView() == "BuildEnd") line += "|" + std::to_string(e.Number.Long);
    line += '\t';
    line += VOPBlankControls(e.TextView());
    return line;
  }
  if (e.Kind == kVOPEntryEvent || e.Kind == kVOPEntryListing) {
    // Object path; caption; the kind; the journal text from its third field on.
    const std::string_view text = e.TextView();
    // For "p|c|d|s|#" the path is p, the caption c and the last column "d|s|#". With one bar,
    // "p|c", the length runs past the end and substr stops there, leaving c and an empty last
    // column; without a bar the whole text is the path.
    const size_t first = text.find('|');
    const size_t second = first == std::string_view::npos ? first : text.find('|', first + 1);
    line += VOPBlankControls(text.substr(0, first)) + '\t';
    line += first == std::string_view::npos
                ? std::string()
                : VOPBlankControls(text.substr(first + 1, second - first - 1));
    line += e.Kind == kVOPEntryEvent ? "\tE7.R.\t" : "\tJ7.R.\t";
    if (second != std::string_view::npos) line += VOPBlankControls(text.substr(second + 1));
    return line;
  }
  if (e.Node == nullptr) return {};
  line += e.Node->FullPath() + '\t';
  line += VOPBlankControls(e.Node->GetCaption()) + '\t';
  line += VOPKindColumn('V', e.Type, e.Node->IsSettable(), e.Node->IsReadable(), e.Flag != 0);
  line += '\t';
  line += VOPBlankControls(EntryValueText(e));
  // The column is present whenever the process option is on, empty if the resource has no label,
  // so its absence means the option is off.
  if (const auto label = VNetLabel(e.Node)) line += '\t' + VOPBlankControls(*label);
  return line;
}

bool TNodRessVOPExport::BuildPush(std::string& text) {
  text.clear();
  // Renewed before the checks, so even an attempt with nothing to send, or one blocked by
  // failures, keeps the publication connected.
  connected_until_ = UptimeSecs() + kConnectedSecs;
  if (!Running() || !ring_ || PropertyNode(kPubPropPushCnx) == nullptr ||
      fail_count_ >= kPubFailLimit)
    return false;
  if (HeldOrEmpty()) {
    // After a quiet stretch a marker is queued, though this attempt still returns false: the
    // marker goes out with the next one. The timer is armed again at once, so the following
    // attempts do not add more, and a held publication sends none.
    if (!hold_memory_ && watchdog_secs_ > 0 && LocalNow() >= watchdog_due_) {
      AddMarker("WATCHDOG");
      ArmWatchdog();
    }
    return false;
  }
  text = VOPPushHeaderLine(PublishedIdentity(), login_, TimeZoneSecs(), KernelClock().SummerTime());
  uint32_t last = ring_->ReadIndex();
  bool taken = false;
  for (uint32_t i = ring_->ReadIndex(); i != ring_->WriteIndex(); i = ring_->Next(i)) {
    const TVOPRingEntry& e = ring_->At(i);
    // An entry voided when its item went is passed over and acknowledged
    // with the lines around it.
    if (!e.Used) {
      last = i;
      continue;
    }
    const std::string line = PushLine(e);
    // The added 1 is the closing '\r', so the text with its separators stays within the limit. A
    // line that no longer fits is left, with those after it, for a later push.
    if (line.empty() || text.size() + line.size() + 1 > kVOPPushTextMax) break;
    text += line;
    text += '\r';
    last = i;
    taken = true;
  }
  if (!taken) {
    text.clear();
    return false;
  }
  // The last index passed over is noted here, while acknowledgement is left to PushDone with
  // status 0.
  ring_->HandOut(last);
  return true;
}

// A hold takes effect once an attempt found nothing waiting while it was
// asked, and lasts while it stays asked.
bool TNodRessVOPExport::HeldOrEmpty() {
  const bool hold = push_hold_ != nullptr && push_hold_->Value();
  // Setting the hold with three entries waiting still lets those three go out. Once an attempt
  // finds the ring empty with the pin on, later entries stay back until the pin goes off.
  if ((hold_memory_ && hold) || ring_->Waiting() == 0) {
    hold_memory_ = hold;
    return true;
  }
  hold_memory_ = false;
  return false;
}

void TNodRessVOPExport::PushDone(uint8_t status) {
  status = std::min<uint8_t>(status, 9);
  last_status_ = status;
  if (status == 0) {
    fail_count_ = 0;
    // Acknowledged only on status 0. Any other status leaves the entries unacknowledged.
    if (ring_) ring_->Acknowledge();
    ArmWatchdog();
    if (push_count_ < kPubPushCountMax) ++push_count_;
    NotifyChildChange(kPubPropPushCount);
  } else if (status == 3 && fail_count_ < kPubFailLimit) {
    ++fail_count_;
  }
}

// ---------------------------------------------------------------------------
// A VidUZ peer's GET?

std::string TNodRessVOPExport::GetLine(uint32_t index) const {
  if (!ring_) return {};
  const TVOPRingEntry& e = ring_->At(index);
  if (!e.Used) return {};
  // Widened to 64 bits so that adding 1 to the highest index cannot wrap to 0.
  std::string line = "#" + std::to_string(uint64_t(index) + 1) + '\t';
  switch (e.Kind) {
    case kVOPEntryTrace: {
      const std::string trace = TraceGetLine(e);
      return trace.empty() ? trace : line + trace;
    }
    case kVOPEntryMarker:
      return line + "SITE." + PublishedIdentity() + '\t' + VOPBlankControls(e.TextView());
    case kVOPEntryEvent:
    case kVOPEntryListing: {
      // The caption (second field), the journal's path, the date (third).
      std::vector<std::string_view> fields;
      std::string_view text = e.TextView();
      // Stops after three fields or at the end of the text. The third ends at its own bar, so
      // "p|c|d|s|#" gives p, c and d.
      for (size_t at = 0; fields.size() < 3;) {
        const size_t bar = text.find('|', at);
        fields.push_back(text.substr(at, bar == std::string_view::npos ? bar : bar - at));
        if (bar == std::string_view::npos) break;
        at = bar + 1;
      }
      // A text with fewer bars gets empty fields, so the second and third can be read below.
      fields.resize(3);
      const TNodJrnl* journal = TNodJrnl::Instance();
      return line + VOPBlankControls(fields[1]) + '\t' +
             (journal != nullptr ? journal->FullPath() : std::string()) + '\t' +
             std::string(fields[2]);
    }
    default:
      break;
  }
  if (e.Node == nullptr) return {};
  std::string value = EntryValueText(e);
  // Booleans and strings go out in capitals on this path, "True" as "TRUE", unlike in a push line.
  if (e.Type == 1 || e.Type == 7) value = StrUpper(value);
  const TNodFolderRessource* folder = TNodFolderRessource::Instance();
  // A node below a remote site is named after that site, any other after this station.
  const auto* site = NodCast<TNodRessIESite>(e.Node->AncestorOfClass(TNodRessIESite::StaticClass()));
  const std::string where = site != nullptr ? site->GetCaption() : StationTexts().Identity();
  line += VOPDateText(e.Time) + '\t';
  line += (folder != nullptr ? folder->FullPath() : std::string()) + "." + where + ".Var.";
  if (const auto label = VNetLabel(e.Node)) line += VOPBlankControls(*label);
  line += '\t' + VOPBlankControls(value);
  return line;
}

int TNodRessVOPExport::AnswerGet(int64_t acknowledged, std::string& answer, int32_t max_lines) {
  answer.clear();
  connected_until_ = UptimeSecs() + kConnectedSecs;
  if (!Running() || !ring_ || fail_count_ >= kPubFailLimit) return kGetNothing;
  if (HeldOrEmpty()) return kVidUZNothingToSend;
  uint32_t at = ring_->LastSent();
  // A negative number means nothing is acknowledged. Otherwise the walk goes from the last sent
  // entry to the index equal to the number: 5 stops at index 5, whose line is numbered #6. It also
  // ends at the read index, and an entry without a line ends it as gone.
  if (acknowledged >= 0) {
    bool empty = false;
    while (int64_t(at) != acknowledged && at != ring_->ReadIndex()) {
      if (GetLine(at).empty()) {
        empty = true;
        break;
      }
      at = ring_->Next(at);
    }
    if (empty || int64_t(ring_->LastSent()) == acknowledged) return kVidUZLineGone;
  }
  // A limit of 0 or less counts as 1, and no more lines are tried than entries wait: a limit of 10
  // with 4 waiting tries 4.
  const uint32_t count = std::max<uint32_t>(1, std::min<uint32_t>(uint32_t(std::max(max_lines, 1)),
                                                                  ring_->Waiting()));
  for (uint32_t i = 0; i < count && at != ring_->WriteIndex(); ++i) {
    const std::string line = GetLine(at);
    // The answer ends at the first entry that gives no line. If that is the very first, the answer
    // stays empty and the peer is told there is nothing to send.
    if (line.empty()) break;
    if (answer.empty()) answer = "GET=";
    answer += '\t';
    answer += line;
    // Lines answered to a VidUZ peer count as taken.
    ring_->HandOutAndTake(at);
    at = ring_->Next(at);
  }
  return answer.empty() ? kVidUZNothingToSend : kGetLines;
}
