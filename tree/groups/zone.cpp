/*
 * Keeps the tree of supervision zones and turns the alarms of their resources into flags and a
 * state per zone. A refresh enters at ZoneRefresh, which asks the zone's subscribers, recurses
 * into the sub-zones and hands the result to ApplyRefresh, where flags and state are stored. Zones
 * reach their folder and the key access through two file-level pointers, either of which may be
 * null. Export and import choose their root in the same way, so paths written by ZonesToText can
 * be resolved again through ZoneByPath.
 */
#include "tree/groups/zone.h"

#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/file_ids.h"
#include "kernel/lib/text_ops.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/groups/groups_resources.h"
#include "tree/groups/groups_ids.h"
#include "tree/groups/zone_keys.h"
#include "tree/groups/zone_resource.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodFolderAttribZone, TNodFolder)
BRIXY_NOD_CLASS_DEFINE(TNodAttribZone, TNodAliasBoolean)
BRIXY_NOD_ABSTRACT_CLASS_DEFINE(TZoneResource, TNodVarBoolean)

namespace {

TZoneKeys* g_zone_keys = nullptr;

}  // namespace

void SetZoneKeys(TZoneKeys* keys) { g_zone_keys = keys; }
TZoneKeys* ZoneKeys() { return g_zone_keys; }

namespace {

// The first folder created sets this and a later one does not replace it. While it is null, zones
// skip the counting.
TNodFolderAttribZone* g_zone_folder = nullptr;

constexpr uint32_t kZoneIcons[6] = {kIconZoneState0, kIconZoneState1, kIconZoneState2,
                                    kIconZoneState3, kIconZoneState4, kIconZoneState5};

bool IsZone(const TNod* node) {
  return node != nullptr && node->IsA(TNodAttribZone::StaticClass());
}

}  // namespace

// ---------------------------------------------------------------------------
// The zone folder

void TNodFolderAttribZone::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtLong, 0, kIconZone, 0);
}

TNodFolderAttribZone* TNodFolderAttribZone::Instance() { return g_zone_folder; }

void TNodFolderAttribZone::Forget() { g_zone_folder = nullptr; }

void TNodFolderAttribZone::Action(int action) {
  TNodFolder::Action(action);
  if (action == kActCreate) {
    if (g_zone_folder == nullptr) g_zone_folder = this;
    SetViewLevel(1);
  } else if (action == kActRelease && g_zone_folder == this) {
    g_zone_folder = nullptr;
  }
}

std::string TNodFolderAttribZone::GetCaption() const {
  return std::string(GetLangText(kTextZones));
}

bool TNodFolderAttribZone::GetValue(TVODRecord& rec) {
  MakeValueLong(rec, zone_count_);
  return true;
}

// Zones at any depth call this, so nested ones count too. A removal at 0 changes nothing and
// therefore reports nothing.
void TNodFolderAttribZone::CountZone(bool added) {
  if (added) {
    ++zone_count_;
  } else if (zone_count_ > 0) {
    --zone_count_;
  } else {
    return;
  }
  NotifyChange();
}

// ---------------------------------------------------------------------------
// Zones

void TNodAttribZone::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdAttribZone, kIconZone, kTextZone);
}

void TNodAttribZone::Action(int action) {
  TNodAliasBoolean::Action(action);
  switch (action) {
    case kActCreate: {
      if (g_zone_folder != nullptr) g_zone_folder->CountZone(true);
      value_ = true;
      TNod* title = Props().Declare(*this, kZonePropTitle);
      Props().Declare(*this, kZonePropAlarm, kZonePropCancelKey);
      if (title != nullptr) title->SetText(GetName().View());
      break;
    }
    case kActStart:
      SetPublic(true);
      break;
    case kActRelease: {
      if (g_zone_folder != nullptr) g_zone_folder->CountZone(false);
      // Records of the key access may be bound to this zone, so they are cancelled while it still
      // exists.
      if (TZoneKeys* keys = ZoneKeys()) keys->CancelZoneKeys(this);
      break;
    }
    default:
      break;
  }
}

uint32_t TNodAttribZone::IconID() const { return kZoneIcons[status_ > 5 ? 5 : status_]; }

uint32_t TNodAttribZone::LabelID() const { return kTextZoneStates[status_ > 5 ? 5 : status_]; }

std::string TNodAttribZone::Title() const {
  TNod* title = PropertyNode(kZonePropTitle);
  return title != nullptr ? title->AsText() : std::string();
}

// Asks the parent for its caption, which asks its own parent in turn, until a parent is no zone.
// Each level cuts its own result, so a deep zone appends to a text that may already be cut.
std::string TNodAttribZone::GetCaption() const {
  std::string own = Title();
  if (own.empty()) own = FullPath();
  if (IsZone(Parent())) own = Parent()->GetCaption() + " > " + own;
  return Cut(std::move(own), kNodCaptionMax);
}

TNod* TNodAttribZone::CaptionNode() const { return PropertyNode(kZonePropTitle); }

// Covers indexes 2 to 8; index 1, the Link, is left to the base class. The four flag rows are
// bound to the members that ApplyRefresh stores.
const TPropTable<TNodAttribZone>& TNodAttribZone::Props() {
  using P = TProps<TNodAttribZone>;
  using T = TNodAttribZone;
  using namespace virtual_prop_classes;
  constexpr uint8_t kAlarmFlags = kPropFlagsReadOnlyPublished;
  static constexpr TPropRow<T> kRows[] = {
      P::Declared({kZonePropTitle, &TNodPropStr31::StaticClass, kPropFlagsStored, kTextPropTitle}),
      P::Bool({kZonePropAlarm, kVBool, kAlarmFlags, kTextAlarm}, &T::alarm_).ReadOnly(),
      P::Bool({kZonePropAlarmTop, kVBool, kAlarmFlags, kTextAlarmTop}, &T::alarm_top_).ReadOnly(),
      P::Bool({kZonePropAlarmIS, kVBool, kAlarmFlags, kTextAlarmIS}, &T::alarm_is_).ReadOnly(),
      P::Bool({kZonePropAlarmOS, kVBool, kAlarmFlags, kTextAlarmOS}, &T::alarm_os_).ReadOnly(),
      P::Computed({kZonePropStatusID, &TNodPropVirtualSmall::StaticClass, kPropFlagsShown,
                   kTextPropStatusID},
                  [](T& n, TVODRecord& rec) {
                    MakeValueSmall(rec, int8_t(n.status_));
                    return true;
                  }),
      P::Declared({kZonePropCancelKey, &TNodAliasBoolean::StaticClass, kPropFlagsStored,
                   kTextCancelKey}),
  };
  static constexpr TPropTable<T> kTable{kRows};
  return kTable;
}

bool TNodAttribZone::GetProperty(int32_t index, TVODRecord& rec) {
  // An empty result means the table has no answer for this index and the base class is asked. A
  // row that served false has still answered.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodAliasBoolean::GetProperty(index, rec);
}

void TNodAttribZone::Changed(TNod* node) {
  TNodAliasBoolean::Changed(node);
  // Acts only when CancelKey reads true, so its change back to false cancels nothing.
  if (node != nullptr && node == PropertyNode(kZonePropCancelKey) && node->AsBoolean()) {
    if (TZoneKeys* keys = ZoneKeys()) keys->CancelZoneKeys(this);
  }
}

// Stores the flags first, because the state is computed from the members just stored. In service,
// alarm true sets Alarm and AlarmIS and gives state 1; a next call with alarm false clears
// AlarmIS, holds Alarm and gives state 3. State 2 is not set here.
void TNodAttribZone::ApplyRefresh(bool alarm, bool appeared) {
  if (InService()) {
    StoreBoolean(kZonePropAlarm, alarm_ || alarm, alarm_);
    StoreBoolean(kZonePropAlarmTop, appeared, alarm_top_);
    StoreBoolean(kZonePropAlarmIS, alarm, alarm_is_);
    StoreBoolean(kZonePropAlarmOS, false, alarm_os_);
  } else {
    // A held Alarm is dropped only here, so the zone must go through a refresh while out of
    // service to lose it.
    StoreBoolean(kZonePropAlarm, false, alarm_);
    StoreBoolean(kZonePropAlarmTop, false, alarm_top_);
    StoreBoolean(kZonePropAlarmIS, false, alarm_is_);
    StoreBoolean(kZonePropAlarmOS, alarm, alarm_os_);
  }
  uint8_t status;
  if (InService()) {
    status = alarm_is_ ? kZoneAlarm : alarm_ ? kZoneStandbyNotAck : kZoneStandby;
  } else {
    status = alarm_os_ ? kZoneDisabledFault : kZoneDisabled;
  }
  StoreByte(kZonePropStatusID, status, status_);
}

void TNodAttribZone::SetServiceLinks(TNodAttribZone* zone, bool remove) {
  if (zone == nullptr) return;
  const TNodClass& link_class = TNodLinkR::StaticClass();
  // The zone's own Link first, then those below it.
  for (TNod* n = zone; n != nullptr; n = n->NextInTreeOfClass(zone, link_class)) {
    if (n == zone) continue;
    TNod* owner = n->Parent();
    // Links occur elsewhere too, such as below a zone's CancelKey alias. Their direct parent is no
    // zone, so they keep their target.
    if (!IsZone(owner)) continue;
    auto* link = static_cast<TNodAlias*>(n);
    if (remove) {
      link->SetTargetPath("");
    } else if (owner->Parent() != nullptr && owner->Parent()->ChildByName("Link") != nullptr) {
      // Reached only if the owner's parent has a Link of its own. A zone directly below the folder
      // fails that test and keeps its target.
      link->SetTargetPath("...");
    }
  }
}

// ---------------------------------------------------------------------------
// Refresh

void ZoneRefresh(TNodAttribZone* zone, bool& alarm, bool& appeared) {
  alarm = false;
  appeared = false;
  if (zone == nullptr) return;
  // The subscribers that count are the Zone aliases of resources.
  zone->RestartSubscriberScan();
  TMethode method;
  // The zone itself keeps the scan position, hence the restart above. The loop goes on after the
  // first alarm, because a later resource may still hold a new event.
  while (zone->NextSubscriberOfClass(TNodAlias::StaticClass(), method)) {
    auto* owner = dynamic_cast<TNod*>(static_cast<TObject*>(method.data));
    TNod* resource = owner != nullptr ? owner->Parent() : nullptr;
    if (!IsResource(resource) || !ResourceWatchesZone(resource)) continue;
    auto* member = NodCast<TZoneResource>(resource);
    if (member == nullptr) continue;
    if (!alarm && member->ZoneAlarmActive()) alarm = true;
    // Once appeared, later latches stay set for the next refresh.
    if (!appeared && member->TakeZoneNewEvent()) appeared = true;
  }
  // Sub-zones in child order; collected first, as their refresh reports
  // changes whose receivers may reshape the tree.
  std::vector<TNodAttribZone*> subs;
  for (TNod* c = zone->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (IsZone(c)) subs.push_back(static_cast<TNodAttribZone*>(c));
  }
  for (TNodAttribZone* sub : subs) {
    bool sub_alarm = false;
    bool sub_appeared = false;
    ZoneRefresh(sub, sub_alarm, sub_appeared);
    // A new event below counts as an alarm here even if its condition is gone: sub_alarm false
    // with sub_appeared true makes both results true. What goes up is the gathered result, not the
    // stored flags, so a sub-zone out of service still raises its parent.
    alarm = alarm || sub_alarm || sub_appeared;
    appeared = appeared || sub_appeared;
  }
  zone->ApplyRefresh(alarm, appeared);
}

// ---------------------------------------------------------------------------
// Paths and texts

TNodAttribZone* ZoneByPath(TNod* root, std::string_view path) {
  if (root == nullptr) return nullptr;
  TNod* node = root;
  size_t start = 0;
  // Each round takes one part: "North.Hall" gives North from 0 to 5, then Hall from 6 to 10. An
  // empty path or a trailing dot gives an empty name and so null, but zones made for earlier parts
  // stay.
  for (;;) {
    size_t end = path.find('.', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string name = CleanNodName(path.substr(start, end - start));
    if (name.empty()) return nullptr;
    TNod* child = node->ChildByName(name);
    if (child == nullptr) {
      child = node->AddChild(TNodAttribZone::StaticClass(), name, true);
    } else if (!IsZone(child)) {
      // A zone is never made below another kind of node (a zone's Link).
      return nullptr;
    }
    if (child == nullptr) return nullptr;
    node = child;
    if (end == path.size()) break;
    start = end + 1;
  }
  return NodCast<TNodAttribZone>(node);
}

namespace {

// The root of a text exchange: node when it is a zone inside the folder,
// else the folder.
TNod* ExchangeRoot(TNodFolderAttribZone* folder, TNod* node) {
  if (IsZone(node) && folder != nullptr && node->IsWithin(folder)) return node;
  return folder;
}

// Fields count from 1 and a missing one reads as empty. With the fields True, Hall and North,
// field 2 starts at 5 and its tab is at 9.
std::string FieldAt(std::string_view line, int n) {
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    const size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) return {};
    start = tab + 1;
  }
  const size_t tab = line.find('\t', start);
  return std::string(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start));
}

}  // namespace

bool ZonesToText(TNodFolderAttribZone* folder, TNod* node, TBuffer* buffer) {
  if (buffer == nullptr) return false;
  buffer->Clear();
  TNod* root = ExchangeRoot(folder, node);
  if (root == nullptr) return false;
  bool wrote = false;
  const TNodClass& zone_class = TNodAttribZone::StaticClass();
  for (TNod* n = root->NextInTreeOfClass(root, zone_class); n != nullptr;
       n = n->NextInTreeOfClass(root, zone_class)) {
    auto* zone = static_cast<TNodAttribZone*>(n);
    buffer->AppendStr(zone->InService() ? "True" : "False");
    buffer->AppendByte('\t');
    buffer->AppendStr(zone->Title());
    buffer->AppendByte('\t');
    buffer->AppendStr(zone->PathBetween(root, false));
    buffer->AppendByte('\t');
    buffer->AppendByte('\r');
    wrote = true;
  }
  return wrote;
}

bool ZonesFromText(TNodFolderAttribZone* folder, TNod* node, const TBuffer* buffer) {
  TNod* root = ExchangeRoot(folder, node);
  if (root == nullptr || buffer == nullptr) return false;
  const TNodClass& zone_class = TNodAttribZone::StaticClass();
  for (TNod* n = root->NextInTreeOfClass(root, zone_class); n != nullptr;
       n = n->NextInTreeOfClass(root, zone_class)) {
    // Marks the zones that already exist as candidates for removal. Zones made during the import
    // start unmarked and so survive the sweep.
    static_cast<TNodAttribZone*>(n)->import_mark_ = true;
  }
  bool applied = false;
  const std::string_view text = buffer->View();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\r', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const std::string path = StrRemoveCtrlChars(FieldAt(line, 3));
    // An empty path ends the whole reading, not just this line. An LF left after the last CR ends
    // it too.
    if (path.empty()) break;
    TNodAttribZone* zone = ZoneByPath(root, path);
    if (zone == nullptr) break;
    // With CR LF line ends, the LF opens the next line's first field, so it must be stripped
    // before the value is set.
    zone->SetText(StrRemoveCtrlChars(FieldAt(line, 1)));
    zone->SetCaption(FieldAt(line, 2));
    zone->import_mark_ = false;
    applied = true;
  }
  // Without this return, a text that names no zone would free all the marked ones.
  if (!applied) return false;
  // Zones that no line named go; the walk goes on from a freed zone's parent.
  TNod* n = root->NextInTreeOfClass(root, zone_class);
  while (n != nullptr) {
    auto* zone = static_cast<TNodAttribZone*>(n);
    if (!zone->import_mark_) {
      n = n->NextInTreeOfClass(root, zone_class);
      continue;
    }
    // The successor is found before the free, which also takes the sub-zones and leaves zone
    // dangling.
    TNod* next = zone->NextInTree(root, true);
    while (next != nullptr && !next->IsA(zone_class)) next = next->NextInTree(root, false);
    TNod::Free(zone);
    n = next;
  }
  return true;
}

void RegisterZoneClasses() { RegisterNodClass(TNodAttribZone::StaticClass()); }
