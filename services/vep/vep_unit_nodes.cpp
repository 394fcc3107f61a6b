/*
 * Ties the station's remote units in the resource tree to the VDC server. A started unit resource
 * with a usable, free identifier enters one station-wide map, and the server's host calls go
 * through that map to the TVepUnit the resource holds. What an exchange changes in the TVepUnit is
 * picked up by the resource's cycle, which makes or frees point nodes, announces the new figures,
 * follows the title and sets the witness. Operator input comes the other way, through property
 * setters and input pins. The map holds plain pointers keyed by identifier, so an entry must be
 * taken out before its unit's identifier changes or its node goes.
 */
#include "services/vep/vep_unit_nodes.h"

#include <algorithm>
#include <unordered_map>

#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "services/vep/nod_loading.h"
#include "kernel/lib/number_text.h"
#include "tree/core/class_registry.h"
#include "tree/core/root.h"
#include "services/records/vca_text.h"
#include "services/vep/vep_point_nodes.h"
#include "kernel/lib/text_ops.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodRessVEPFolder, TNodRessFolder)
BRIXY_NOD_CLASS_DEFINE(TNodRessVEPUTL, TNodRess)

namespace {

constexpr uint32_t kTextVepFolder = 361190;        // "Dossier d'UTL VEP"
constexpr uint32_t kTextVepUnit = 361323;          // "UTL VEP"
constexpr uint32_t kTextUnitDisconnected = 361357;  // "Quand UTL déconnectée"
constexpr uint32_t kTextConnected = 355641;        // "Connecté"
constexpr uint32_t kTextUnconnected = 355705;      // "Déconnecté"

// 0 and all ones both stand for "no identifier yet". Such a unit never enters the map, so several
// of them can exist side by side.
bool UsableVID(uint32_t vid) { return vid != 0 && vid != 0xFFFFFFFFu; }

// The station's units by identifier: every started unit resource with a
// usable identifier, wherever it sits, and the station's unit folder.
class TVepStationUnits final : public TVepUnitHost {
 public:
  // Set by the first folder that is created or started while this is null, and cleared when that
  // same folder stops or is released.
  TNodRessVEPFolder* Folder = nullptr;
  // Does not own the nodes. Index() adds and removes the entries, and a unit that is stopped, has
  // no usable identifier or came second with a taken one is absent.
  std::unordered_map<uint32_t, TNodRessVEPUTL*> ByVID;
  // Counts the units made by callers. It is raised before use, so the first gets 1 and 0 remains
  // the value of a unit not made this way.
  uint64_t Order = 0;

  TNodRessVEPUTL* Find(uint32_t vid) const {
    const auto it = ByVID.find(vid);
    return it == ByVID.end() ? nullptr : it->second;
  }

  bool HostsUnits() const override { return TNodFolderRessource::Instance() != nullptr; }
  TVepUnit* FindHostedUnit(uint32_t vid) override {
    TNodRessVEPUTL* unit = Find(vid);
    return unit == nullptr ? nullptr : &unit->Unit();
  }
  // Finds or makes the unit folder, then leaves the checks to NewUnit. An identifier that is
  // already in the map gives nullptr, not the existing unit, so a caller that wants either must
  // try FindHostedUnit first.
  TVepUnit* MakeHostedUnit(uint32_t vid, bool by_caller) override {
    TNodRessVEPFolder* folder = Folder;
    if (folder == nullptr) {
      TNodFolderRessource* ress = TNodFolderRessource::Instance();
      if (ress == nullptr) return nullptr;
      folder = NodCast<TNodRessVEPFolder>(
          ress->GetOrCreateChild(TNodRessVEPFolder::StaticClass(), nullptr,
                                 ress->NextRessourceName()));
      if (folder == nullptr) return nullptr;
    }
    TNodRessVEPUTL* unit = folder->NewUnit(vid);
    if (unit == nullptr) return nullptr;
    // Marked after creation has succeeded, so a refused unit uses up no order number.
    if (by_caller) unit->MarkMadeByCaller(++Order);
    return &unit->Unit();
  }
  bool RemoveHostedUnit(uint32_t vid) override {
    TNodRessVEPUTL* unit = Find(vid);
    if (unit == nullptr) return false;
    // The TVepUnit is a member of the node and dies with it, so a pointer got earlier from
    // FindHostedUnit or MakeHostedUnit must not be used after this.
    TNod::Free(unit);
    return true;
  }
  // Counts map entries, so it can be lower than the folder's UnitCount(), which counts nodes
  // whether or not they are started or have an identifier.
  size_t HostedUnitCount() const override { return ByVID.size(); }
  std::vector<TVepUnit*> HostedUnitsMadeByCallers() const override {
    std::vector<TNodRessVEPUTL*> made;
    for (const auto& [vid, unit] : ByVID) {
      if (unit->MadeByCaller()) made.push_back(unit);
    }
    // An unordered map yields its entries in no useful order. Sorting by the creation number gives
    // the oldest caller-made unit first.
    std::sort(made.begin(), made.end(),
              [](const auto* a, const auto* b) { return a->Order() < b->Order(); });
    std::vector<TVepUnit*> units;
    for (TNodRessVEPUTL* unit : made) units.push_back(&unit->Unit());
    return units;
  }
};

TVepStationUnits& Units() {
  static TVepStationUnits units;
  return units;
}

// Looks at every ancestor, so a unit in a folder nested inside a unit folder qualifies too. The
// node itself is not tested. The const_cast is there for NodCast's parameter, and nothing is
// changed through it.
bool InsideUnitFolder(const TNod* node) {
  for (const TNod* p = node->Parent(); p != nullptr; p = p->Parent()) {
    if (NodCast<TNodRessVEPFolder>(const_cast<TNod*>(p)) != nullptr) return true;
  }
  return false;
}

}  // namespace

TVepUnitHost& StationVepUnits() { return Units(); }

void RegisterVepUnitNodeClasses() {
  RegisterNodClass(TNodRessVEPFolder::StaticClass());
  RegisterNodClass(TNodRessVEPUTL::StaticClass());
}

// ---------------------------------------------------------------------------
// The unit folder

void TNodRessVEPFolder::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, kClassIdRessVEPFolder, kIconFolder, kTextVepFolder);
}

TNodRessVEPFolder* TNodRessVEPFolder::Station() { return Units().Folder; }

void TNodRessVEPFolder::Action(int action) {
  TNodRessFolder::Action(action);
  switch (action) {
    case kActCreate: {
      TVODRecord label;
      MakeValueString(label, std::string_view(GetLangText(kTextVepFolder)).substr(0, 63));
      SetValue(label);
      // A new folder registers itself at creation as well as at start, so a folder just made for a
      // first unit can be found through Station() at once.
      [[fallthrough]];
    }
    case kActStart:
      if (Units().Folder == nullptr) Units().Folder = this;
      break;
    case kActStop:
    case kActRelease:
      // A second folder that stops must not clear the entry of the one in use.
      if (Units().Folder == this) Units().Folder = nullptr;
      break;
    default:
      break;
  }
}

TNodRessVEPUTL* TNodRessVEPFolder::FindUnit(uint32_t vid) const { return Units().Find(vid); }

// The identifier is checked before a node is made, so the usual refusals leave nothing behind. The
// order after that matters: the node must sit under this folder before SetVID, which refuses a
// usable identifier outside a unit folder.
TNodRessVEPUTL* TNodRessVEPFolder::NewUnit(uint32_t vid) {
  if (!UsableVID(vid) || Units().Find(vid) != nullptr) return nullptr;
  TNodFolderRessource* ress = TNodFolderRessource::Instance();
  if (ress == nullptr) return nullptr;
  auto* unit = NodCast<TNodRessVEPUTL>(ress->CreateRessource(TNodRessVEPUTL::StaticClass(), this));
  if (unit == nullptr) return nullptr;
  // Until here the unit has identifier 0, so a start during creation put nothing in the map.
  // SetVID enters it if the node is running or starting, otherwise its own kActStart does.
  if (!unit->SetVID(vid)) {
    TNod::Free(unit);
    return nullptr;
  }
  TVODRecord title;
  MakeValueString(title, "UTL [" + SerialToText(vid) + "]");
  unit->SetProperty(kRessPropTitle, title);
  return unit;
}

// Descends through nested unit folders: two units here and three in a subfolder give 5. Units
// below a node of another kind are not reached.
size_t TNodRessVEPFolder::UnitCount() const {
  size_t count = 0;
  for (TNod* n = FirstChild(); n != nullptr; n = n->NextSibling()) {
    if (NodCast<TNodRessVEPUTL>(n) != nullptr) ++count;
    if (auto* sub = NodCast<TNodRessVEPFolder>(n)) count += sub->UnitCount();
  }
  return count;
}

// ---------------------------------------------------------------------------
// The unit

void TNodRessVEPUTL::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdRessVEPUTL, kIconRess, kTextVepUnit);
}

const TPropTable<TNodRessVEPUTL>& TNodRessVEPUTL::Props() {
  using P = TProps<TNodRessVEPUTL>;
  using T = TNodRessVEPUTL;
  using namespace virtual_prop_classes;
  // The stored rows are the three settings with a setter: identifier, watch delay and offered file
  // name. The shown rows read the software description the unit holds and have no setter.
  constexpr uint8_t kStored = kPropFlagsStored;
  constexpr uint8_t kShown = kPropFlagsShown;
  static constexpr TPropRow<T> kRows[] = {
      P::Computed(PropByHand(kUtlPropDateExchange),
                  [](T& u, TVODRecord& rec) {
                    const int32_t date = u.unit_.DateExchange();
                    // Date 0 means no exchange has taken place yet and shows as an empty text, not
                    // as a date.
                    MakeValueString(rec, date == 0 ? std::string() : TimeToCompactText(date));
                    return true;
                  })
          .Named("DateExchange"),
      P::Computed(PropByHand(kUtlPropCountExchange),
                  [](T& u, TVODRecord& rec) {
                    MakeValueLong(rec, int32_t(u.unit_.CountExchange()));
                    return true;
                  })
          .Named("CountExchange"),
      P::Declared(PropByHand(kUtlPropCmdSend)).Named("_CmdSend"),
      P::Declared(PropByHand(kUtlPropCmdCancel)).Named("_CmdCancel"),
      P::Computed({kUtlPropVID, kVString, kStored, 0},
                  [](T& u, TVODRecord& rec) {
                    MakeValueString(rec, SerialToText(u.unit_.VID()));
                    return true;
                  },
                  [](T& u, int32_t, const TVODRecord& rec) {
                    // A refusal by SetVID becomes the result of the property write, so the writer
                    // learns that the identifier was not taken.
                    return u.SetVID(TextToSerial(ValueAsText(rec)));
                  })
          .Named("VID"),
      P::Computed({kUtlPropWDDelay, kVLong, kStored, 0},
                  [](T& u, TVODRecord& rec) {
                    MakeValueLong(rec, int32_t(u.unit_.WatchDelay()));
                    return true;
                  },
                  [](T& u, int32_t index, const TVODRecord& rec) {
                    // The clamp must come before the unsigned conversion: -5 would otherwise
                    // become 4294967291 and be cut to the maximum of 604800, where it now gives 0.
                    const uint32_t delay = uint32_t(std::max<int32_t>(ValueAsLong(rec), 0));
                    const uint32_t before = u.unit_.WatchDelay();
                    u.unit_.SetWatchDelay(delay);
                    // Compares the delay after SetWatchDelay has capped it. Writing 700000 while
                    // 604800 is in force changes nothing and announces nothing.
                    if (u.unit_.WatchDelay() != before) u.NotifyChildChange(index);
                    return true;
                  })
          .Named("WDDelay"),
      P::Computed({kUtlPropGFileName, kVString, kStored, 0},
                  [](T& u, TVODRecord& rec) {
                    MakeValueString(rec, u.unit_.Offer.Name());
                    return true;
                  },
                  [](T& u, int32_t index, const TVODRecord& rec) {
                    const std::string name = ValueAsText(rec).substr(0, 255);
                    // Writing the same name again, compared after the cut to 255 characters,
                    // succeeds without calling SetName, so the current offer is left as it is.
                    if (name == u.unit_.Offer.Name()) return true;
                    if (!u.unit_.Offer.SetName(name)) return false;
                    u.NotifyChildChange(index);
                    return true;
                  })
          .Named("GFileName"),
      P::Computed({kUtlPropSoftClass, kVString, kShown, 0},
                  [](T& u, TVODRecord& rec) {
                    MakeValueString(rec, u.unit_.Header().Values[kSoftClass]);
                    return true;
                  })
          .Named("UTLSoftClass"),
      P::Computed({kUtlPropSoftName, kVString, kShown, 0},
                  [](T& u, TVODRecord& rec) {
                    MakeValueString(rec, u.unit_.Header().Values[kSoftName]);
                    return true;
                  })
          .Named("UTLSoftName"),
      P::Computed({kUtlPropSoftVersion, kVString, kShown, 0},
                  [](T& u, TVODRecord& rec) {
                    MakeValueString(rec, u.unit_.Header().Values[kSoftVersion]);
                    return true;
                  })
          .Named("UTLSoftVersion"),
      P::Computed({kUtlPropSoftDate, kVString, kShown, 0},
                  [](T& u, TVODRecord& rec) {
                    MakeValueString(rec, u.unit_.Header().Values[kSoftDate]);
                    return true;
                  })
          .Named("UTLSoftDate"),
      P::Computed({kUtlPropURL, kVString, kShown, 0},
                  [](T& u, TVODRecord& rec) {
                    MakeValueString(rec, u.unit_.Header().Values[kSoftURL]);
                    return true;
                  })
          .Named("UTLURL"),
      P::Computed({kUtlPropGMTOffset, kVLong, kShown, 0},
                  [](T& u, TVODRecord& rec) {
                    MakeValueLong(rec, u.unit_.Header().Int(kSoftGMTOffset));
                    return true;
                  })
          .Named("UTLGMTOffset"),
      P::Computed({kUtlPropWinSum, kVLong, kShown, 0},
                  [](T& u, TVODRecord& rec) {
                    MakeValueLong(rec, u.unit_.Header().Int(kSoftWinSum));
                    return true;
                  })
          .Named("UTLWinSum"),
      P::Computed({kUtlPropNextCall, kVString, kShown, 0},
                  [](T& u, TVODRecord& rec) {
                    MakeValueString(rec, u.unit_.Header().Values[kSoftNextCall]);
                    return true;
                  })
          .Named("UTLNextCall"),
      P::Computed({kUtlPropStartDate, kVString, kShown, 0},
                  [](T& u, TVODRecord& rec) {
                    MakeValueString(rec, u.unit_.Header().Values[kSoftStartDate]);
                    return true;
                  })
          .Named("UTLStartDate"),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

TNodName TNodRessVEPUTL::PropertyName(int32_t index) const {
  if (const std::string_view name = Props().Name(index); !name.empty()) return TNodName(name);
  return TNodRess::PropertyName(index);
}

bool TNodRessVEPUTL::GetProperty(int32_t index, TVODRecord& rec) {
  // The test asks whether the table has answered for this index, not whether the answer was true.
  // A false from a row is returned as it is; the base class gets just the indexes the table does
  // not serve. SetProperty works the same way, so a refused write is not tried again there.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodRess::GetProperty(index, rec);
}

bool TNodRessVEPUTL::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodRess::SetProperty(index, rec);
}

void TNodRessVEPUTL::Action(int action) {
  if (action == kActCreate) SetActivationTextId(kTextUnitDisconnected);
  TNodRess::Action(action);
  switch (action) {
    case kActCreate:
      NodDeclarePinNamed(this, kUtlPropDateExchange, TNodPropIOOutVirtualString::StaticClass(),
                         "DateExchange", true, true, 6);
      NodDeclarePinNamed(this, kUtlPropCountExchange, TNodPropIOOutVirtualInteger::StaticClass(),
                         "CountExchange", true, true, 8);
      NodDeclarePinNamed(this, kUtlPropCmdSend, TNodPropIOInBoolean::StaticClass(), "_CmdSend",
                         true, true, 6);
      NodDeclarePinNamed(this, kUtlPropCmdCancel, TNodPropIOInBoolean::StaticClass(),
                         "_CmdCancel", true, true, 8);
      // Covers the properties from kUtlPropVID (39) to kUtlPropStartDate (50). Numbers 35 to 38
      // are the pins declared by hand just above, so a new property outside this range needs its
      // own declaration.
      Props().Declare(*this, kUtlPropVID, kUtlPropStartDate);
      NodSetPinState(this, kRessPropWitness, false, true, 1);
      break;
    case kActStart:
      unit_.SetActive(Enabled());
      Index(true);
      // Moved at the first cycle: not while the tree starts its nodes.
      place_ = true;
      break;
    case kActStop:
    case kActRelease:
      // Reached on stop and again on release. The second call finds indexed_ false and does
      // nothing.
      Index(false);
      break;
    default:
      break;
  }
}

// Takes out the present entry first, whatever is asked, then enters the unit again if on is true.
// The removal looks up the current identifier, so call Index(false) before changing it; afterwards
// the old key could no longer be found.
void TNodRessVEPUTL::Index(bool on) {
  auto& by_vid = Units().ByVID;
  if (indexed_) {
    const auto it = by_vid.find(unit_.VID());
    // Checks the owner as well as the key, so that one unit cannot remove the entry of another
    // with the same identifier.
    if (it != by_vid.end() && it->second == this) by_vid.erase(it);
    indexed_ = false;
  }
  if (!on || !UsableVID(unit_.VID())) return;
  // Two units of one identifier (a copy, a merged structure file): the
  // first started keeps it, the other answers to nobody until it gets
  // another.
  indexed_ = by_vid.emplace(unit_.VID(), this).second;
}

bool TNodRessVEPUTL::SetVID(uint32_t vid) {
  if (vid == unit_.VID()) return true;
  // Clearing the identifier to 0 or all ones skips both checks, so it works wherever the unit
  // sits.
  if (UsableVID(vid)) {
    if (!InsideUnitFolder(this)) return false;
    if (TNodRessVEPUTL* other = Units().Find(vid); other != nullptr && other != this) return false;
  }
  const bool was_indexed = indexed_;
  Index(false);
  unit_.SetVID(vid);
  // The unit's own SetVID put back the default title, so a title the resource already has is
  // handed over again.
  if (!Title().empty()) unit_.SetTitle(Title());
  // The state is tested as well as the former entry, because a running unit that lost its
  // identifier to a duplicate was not in the map and must enter it under the new one.
  if (was_indexed || State() == kNodRunning || State() == kNodStarting) Index(true);
  NotifyChildChange(kUtlPropVID);
  return true;
}

void TNodRessVEPUTL::Changed(TNod* node) {
  // Gives 0 for the unit itself, the property number for a direct child and -1 for anything
  // deeper, so a point's inner nodes cannot be mistaken for the command pins.
  const int32_t index = node == this ? 0 : node->Parent() == this ? node->PropertyIndex() : -1;
  switch (index) {
    case kRessPropTitle:
      if (!Title().empty()) unit_.SetTitle(Title());
      // Recorded as already shown, so that SyncTitle does not take the operator's title for one
      // sent by the unit.
      shown_title_ = unit_.Title();
      break;
    case kUtlPropCmdSend:
    case kUtlPropCmdCancel: {
      auto* pin = NodCast<TNodPropIOInBoolean>(node);
      const bool value = pin != nullptr && pin->Value();
      bool& last = index == kUtlPropCmdSend ? send_in_ : cancel_in_;
      // The commands act on the change from false to true. The pin values false, true, true,
      // false, true give two commands, not three.
      const bool rose = value && !last;
      // Kept up to date even while loading: a pin restored as true sends nothing then, and is not
      // taken for a new command when it is written true again later.
      last = value;
      if (rose && !Loading(*this)) {
        if (index == kUtlPropCmdSend) {
          unit_.SendAll();
        } else {
          unit_.CancelAll();
        }
      }
      break;
    }
    default:
      break;
  }
  TNodRess::Changed(node);
}

void TNodRessVEPUTL::RunStateChanged() { unit_.SetActive(Enabled()); }

void TNodRessVEPUTL::AfterCopy(TNod* from) {
  TNodRess::AfterCopy(from);
  // A copy is another unit: it waits for an identifier of its own.
  // Its exchange figures and software description are the new node's own
  // (none yet).
  Index(false);
  // Set on the unit directly, with the map entry already gone. The default title this brings is
  // replaced below if the copy has a title.
  unit_.SetVID(0);
  if (!Title().empty()) unit_.SetTitle(Title());
}

void TNodRessVEPUTL::ShowExchange() {
  // shown_date_ starts at -1 while a new unit's date is 0, so the first cycle announces both
  // figures even before any exchange.
  if (unit_.DateExchange() != shown_date_ || unit_.CountExchange() != shown_count_) {
    shown_date_ = unit_.DateExchange();
    shown_count_ = unit_.CountExchange();
    NotifyChildChange(kUtlPropDateExchange);
    NotifyChildChange(kUtlPropCountExchange);
  }
  const std::string& start = unit_.Header().Values[kSoftStartDate];
  if (start != shown_start_) {
    // A unit that restarted gets every command again; its first call after
    // the station started is not a restart.
    if (!shown_start_.empty()) unit_.SendAll();
    shown_start_ = start;
    NotifyChildChange(kUtlPropStartDate);
  }
}

void TNodRessVEPUTL::SyncTitle() {
  // The unit names itself in its identification; the resource follows.
  // A resource an operator made keeps its name as caption until then.
  if (unit_.Title() == shown_title_) return;
  shown_title_ = unit_.Title();
  const bool named = shown_title_ != "UTL [" + SerialToText(unit_.VID()) + "]";
  // Writes a name the unit gave itself, or replaces a title that is already there. With an empty
  // resource title and the default "UTL [...]" in the unit, nothing is written and the resource
  // keeps its name as caption.
  if (shown_title_ != Title() && (named || !Title().empty())) {
    TVODRecord rec;
    MakeValueString(rec, std::string_view(shown_title_).substr(0, kRessTitleMax));
    // Goes straight to the base class, since the title is not a row of this class's table.
    TNodRess::SetProperty(kRessPropTitle, rec);
  }
}

// Matches nodes to points by address, not by name, because a node may have had to take another
// name than its point.
void TNodRessVEPUTL::SyncPoints() {
  synced_count_ = unit_.CountExchange();
  // Recorded before any node is freed or made. If that work changes the number of points, the next
  // Cycle sees the difference and synchronizes again.
  synced_points_ = unit_.Points().size();
  const bool start = State() == kNodRunning || State() == kNodStarting;
  // Nodes whose point went (or changed kind) go first, so that a new node
  // may take the name; the others by the point they show.
  std::vector<TNod*> gone;
  std::unordered_map<const TSharedPoint*, TNodRessPTS*> shown;
  for (TNod* n = FirstChild(); n != nullptr; n = n->NextSibling()) {
    auto* node = NodCast<TNodRessPTS>(n);
    if (node == nullptr) continue;
    if (const TSharedPoint* point = node->Point(); point == nullptr) {
      gone.push_back(node);
    } else {
      shown.emplace(point, node);
    }
  }
  for (TNod* node : gone) TNod::Free(node);
  // A separate list of pointers, so the loop does not walk the unit's own vector while AddChild
  // and Refresh run node code that might change it.
  std::vector<TSharedPoint*> points;
  points.reserve(unit_.Points().size());
  for (const auto& point : unit_.Points()) points.push_back(point.get());
  for (TSharedPoint* point : points) {
    TNodRessPTS* node = nullptr;
    if (const auto it = shown.find(point); it != shown.end()) node = it->second;
    if (node == nullptr) {
      const TNodClass* cls = PtsNodeClass(point->Kind().Kind);
      // A kind without a node class stays in the unit with no node to show it.
      if (cls == nullptr) continue;
      // A point named like one of the unit's own properties (or another
      // node) gets the first free "<name>_1", "<name>_2", ...
      std::string name = point->Name();
      if (ChildByName(name) != nullptr) name = UniqueChildName(name + "_");
      // Tells the node under construction which point is its own when its name differs, for
      // example a node "VID_1" for the point "VID". It is valid during AddChild alone and cleared
      // right after.
      adopting_ = point->Name();
      node = NodCast<TNodRessPTS>(AddChild(*cls, name, start));
      adopting_.clear();
      if (node == nullptr || node->Point() != point) continue;
      shown.emplace(point, node);
    }
    node->Refresh();
  }
}

void TNodRessVEPUTL::PlaceInFolder() {
  // Cleared before anything can fail, so the move is tried once per start and not at every cycle.
  place_ = false;
  TNodRessVEPFolder* folder = Units().Folder;
  if (folder == nullptr) {
    TNodFolderRessource* ress = TNodFolderRessource::Instance();
    if (ress == nullptr) return;
    folder = NodCast<TNodRessVEPFolder>(ress->GetOrCreateChild(
        TNodRessVEPFolder::StaticClass(), nullptr, ress->NextRessourceName()));
    if (folder == nullptr) return;
  }
  // A unit the operator put in a subfolder of the unit folder stays there.
  if (IsWithin(folder)) return;
  // Renamed when the folder holds the name already.
  MoveToParent(folder, true, {});
}

void TNodRessVEPUTL::RemoveInvalidPoints() {
  std::vector<TNod*> invalid;
  for (TNod* n = LastChild(); n != nullptr; n = n->PrevSibling()) {
    auto* node = NodCast<TNodRessPTS>(n);
    if (node == nullptr) continue;
    const TSharedPoint* point = node->Point();
    if (point == nullptr || !point->Valid()) invalid.push_back(node);
  }
  // Freeing a node takes its point with it; the points without a node go
  // after.
  for (TNod* node : invalid) TNod::Free(node);
  unit_.RemoveInvalid();
  // Without this the next Cycle would see a different number of points and run SyncPoints for a
  // removal already dealt with here.
  synced_points_ = unit_.Points().size();
}

// Placement comes first, then the points, the figures and the title. The witness is set last, from
// the current time and the unit's watch delay.
void TNodRessVEPUTL::Cycle() {
  if (place_) PlaceInFolder();
  unit_.SetActive(Enabled());
  // The exchange count is tested besides the number of points, because an exchange can change
  // points without adding or removing one. Between exchanges the walk over the nodes is skipped.
  if (unit_.CountExchange() != synced_count_ || unit_.Points().size() != synced_points_) {
    SyncPoints();
  }
  ShowExchange();
  SyncTitle();
  SetWitnessInput(unit_.WitnessActive(UTCNow()));
}

std::string TNodRessVEPUTL::ValueText() {
  return std::string(GetLangText(Witness() ? kTextUnconnected : kTextConnected));
}
