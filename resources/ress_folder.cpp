/*
 * Keeps the index of registered resources and resource folders and answers from it: free names,
 * counts, lookups by number, title or caption, and filtered selections. The first folder created
 * takes the instance slot and owns the index; nodes join through Register and leave through
 * Unregister, whose holes Pass packs out later. Each kActCycle runs Pass, which rebuilds the group
 * and equipment sets by state, tells resources whether their equipment is in service and moves the
 * trace backup on by one step. Sub-folders register themselves on start and unregister on stop.
 */
#include "resources/ress_folder.h"

#include <algorithm>
#include <unordered_set>

#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "resources/ress_base.h"
#include "resources/ress_function_block.h"
#include "resources/ress_plugin_classes.h"
#include "resources/ress_tele_site.h"
#include "tree/core/class_registry.h"
#include "tree/core/node_props.h"
#include "tree/groups/attribute_model.h"
#include "tree/groups/groups_resources.h"
#include "tree/groups/node_set.h"
#include "tree/groups/zone.h"
#include "kernel/lib/dictionary.h"
#include "tree/system/station_texts.h"
#include "tree/values/pins.h"
#include "tree/values/typed_props.h"

BRIXY_NOD_CLASS_DEFINE(TNodFolderRessource, TNodMajor)
BRIXY_NOD_CLASS_DEFINE(TNodRessFolder, TNodVarStr63)

namespace {

// Null until SetRessFolderActorControl is called; ActorControl then falls back to TNodMajor.
TRessFolderActorControl g_actor_control = nullptr;

// Returns a reference so that callers can both read and assign the slot. It is null before the
// first kActCreate and again after the owner's release.
TNodFolderRessource*& InstanceSlot() {
  static TNodFolderRessource* instance = nullptr;
  return instance;
}

constexpr uint32_t kIndexGranule = 4096;
// Captions of the selected resource lists.
constexpr uint32_t kTextSet = 22271;          // "Ensemble"
constexpr uint32_t kTextArea = 14954;         // "Zone"
constexpr uint32_t kTextStatusRoot = 279765;  // "Racine des états"
constexpr uint32_t kTextSitesStatus = 99609;  // "État des sites"
constexpr uint32_t kTextAllStatus = 279961;   // "Tous les états"
constexpr uint32_t kTextStatusOf = 99639;     // "État de"

constexpr uint8_t kFlagsPrefGRS = 191;
constexpr uint8_t kFlagsStoredBool = kPropFlagsStored;
constexpr uint8_t kFlagsProcedure = 167;

// A class id that is not registered gives false, so the tests below simply fail when the layer
// that brings the class is absent.
bool IsOfId(const TNod* node, int32_t class_id) {
  const TNodClass* cls = RegisteredClassOf(class_id);
  return cls != nullptr && node->IsA(*cls);
}

bool IsSite(const TNod* node) { return IsOfId(node, kClassIdRessIESiteBase); }
bool IsBXSNet(const TNod* node) {
  return IsOfId(node, kClassIdRessIEBXSNet) || IsOfId(node, kClassIdRessIEBXSNetOld);
}
bool IsScript(const TNod* node) { return IsOfId(node, kClassIdRessScriptRes); }
// Scripts are left out because TotalCount adds them from its own walk. Register and Unregister
// must both use this same test, or resource_count_ drifts.
bool IsCountedResource(const TNod* node) {
  return node->IsA(TNodRess::StaticClass()) && !IsOfId(node, kClassIdRessIEVOPEvent) &&
         !IsScript(node);
}

// "R" and the number on five digits (more when it needs them).
std::string RessName(uint32_t n) {
  // 42 gives "R00042" and 123456 gives "R123456".
  return "R" + (n < 100000 ? IntToTextPadded(int32_t(n), 5) : CardinalToText(n));
}

// The number of an "R" name written as RessName writes it; -1 otherwise.
int64_t RessNameNumber(std::string_view name) {
  // One letter plus five to ten digits, the lengths RessName can produce for a 32-bit number.
  if (name.size() < 6 || name.size() > 11 || (name[0] != 'R' && name[0] != 'r')) return -1;
  const std::string_view digits = name.substr(1);
  if (!IsDigitText(digits)) return -1;
  const uint32_t n = uint32_t(std::stoul(std::string(digits)));
  const std::string canonical = RessName(n);
  // Writing the number back and comparing rejects surplus zeros: "R000042" reads as 42, whose
  // proper form is "R00042", so the result is -1 and the name does not reserve 42.
  return std::string_view(canonical).substr(1) == digits ? int64_t(n) : -1;
}

// List entries are TObject pointers (as the node sets keep theirs).
TNod* AsNod(void* p) { return p != nullptr ? static_cast<TNod*>(static_cast<TObject*>(p)) : nullptr; }
// Contains and Unset look for the stored pointer, so it must go through TObject on the way in as
// it does on the way out in AsNod; a direct cast from TNod to void could give another address.
void* AsEntry(const TNod* node) {
  return static_cast<void*>(static_cast<TObject*>(const_cast<TNod*>(node)));
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

// ---------------------------------------------------------------------------
// Lifecycle

TNodFolderRessource* TNodFolderRessource::Instance() { return InstanceSlot(); }

// Covers a folder destroyed without kActRelease. The comparison keeps a second folder from
// clearing the slot of the one that holds it.
TNodFolderRessource::~TNodFolderRessource() {
  if (InstanceSlot() == this) InstanceSlot() = nullptr;
}

// The status grid's preferences are of a class of a higher layer, declared
// by hand when it is registered.
const TPropTable<TNodFolderRessource>& TNodFolderRessource::Props() {
  using P = TProps<TNodFolderRessource>;
  static constexpr P::Row kRows[] = {
      P::Declared(PropByHand(kRessFolderPropPrefGRS)).Named("PrefGRS"),
      P::Declared({kRessFolderPropVNLibRess, &TNodPropBoolean::StaticClass, kFlagsStoredBool, 0})
          .Named("VNLibRess"),
      P::Declared({kRessFolderPropClearIOLib, &TNodPropProcedure::StaticClass, kFlagsProcedure, 0})
          .Named("ClearIOLib"),
      P::Declared(
          {kRessFolderPropTraceBackUp, &TNodPropProcedure::StaticClass, kFlagsProcedure, 0})
          .Named("TraceBackUp"),
  };
  static constexpr TPropTable<TNodFolderRessource> kTable(kRows);
  return kTable;
}

// Names come from the table first; an index it does not name is left to the base class.
TNodName TNodFolderRessource::PropertyName(int32_t index) const {
  const std::string_view name = Props().Name(index);
  return name.empty() ? TNodMajor::PropertyName(index) : TNodName(name);
}

void TNodFolderRessource::Action(int action) {
  TNodMajor::Action(action);
  switch (action) {
    case kActCreate: {
      // Only the first folder gets the slot and an index. In any other one index_ stays null, so
      // Register refuses nodes, NextRessourceName returns an empty name and the walks find
      // nothing. The index is made before the children below, so that it is there if they
      // register.
      if (InstanceSlot() == nullptr) {
        InstanceSlot() = this;
        index_ = std::make_unique<TObjList>();
        index_->SetGranule(kIndexGranule);
      }
      if (const TNodClass* prefs = RessClass(TRessClassSlot::StatusGridPrefs)) {
        DeclareProperty(kRessFolderPropPrefGRS, *prefs, kFlagsPrefGRS, 0);
      }
      // Declares the table's rows from VNLibRess to TraceBackUp as one range; PrefGRS lies outside
      // it because its class is only known at run time and may be missing.
      Props().Declare(*this, kRessFolderPropVNLibRess, kRessFolderPropTraceBackUp);
      if (const TNodClass* customer =
              RessClassById(kClassIdVEPCustomerRess, TNodRess::StaticClass())) {
        // Stays null if the resource refuses creation, as GetOrCreateChild then deletes it again.
        vep_customer_ = GetOrCreateChild(*customer, this, "RVEPCust");
      }
      if (const TNodClass* share = RessClass(TRessClassSlot::ShareResource)) {
        bshare_ = GetOrCreateChild(*share, this, "bShare");
      }
      break;
    }
    case kActStart:
      // The status and resources entries of the web menu come with the
      // folder's pages.
      SetScheduled(true);
      break;
    case kActCycle:
      Pass();
      break;
    case kActRelease:
      // Later calls to Instance give null, which the sub-folders test before they unregister.
      if (InstanceSlot() == this) {
        InstanceSlot() = nullptr;
        index_.reset();
      }
      break;
    default:
      break;
  }
}

void TNodFolderRessource::Changed(TNod* node) {
  // Only direct children count as properties here; the folder itself or a deeper node gets -1 and
  // goes on to the base class.
  const int32_t index = node != this && node->Parent() == this ? node->PropertyIndex() : -1;
  if (index == kRessFolderPropClearIOLib) {
    if (node->AsBoolean()) NodDropPinLabels(this);
    return;
  }
  if (index == kRessFolderPropTraceBackUp) {
    // Only arms the backup: the saving is done from Pass, one step per cycle. A new trigger during
    // a walk starts again from the first trace.
    if (node->AsBoolean()) trace_step_ = kTraceBackupStart;
    return;
  }
  TNodMajor::Changed(node);
}

// ---------------------------------------------------------------------------
// Registry

bool TNodFolderRessource::Register(TNod* node) {
  // False means there is no index or no node. A node already present gets true, so callers may
  // take the result as "is registered".
  if (!index_ || node == nullptr) return false;
  // Counted once: a node registered twice is not counted twice.
  if (index_->Contains(AsEntry(node))) return true;
  index_->Add(AsEntry(node));
  if (IsSite(node) && !IsBXSNet(node)) ++site_count_;
  if (IsCountedResource(node)) ++resource_count_;
  return true;
}

// The membership test comes first, so a second call for the same node cannot lower the counts
// twice.
void TNodFolderRessource::Unregister(TNod* node) {
  if (!index_ || node == nullptr || !index_->Contains(AsEntry(node))) return;
  // Leaves an empty entry instead of moving the others, so a walk in progress keeps its positions.
  // This is why the walks in this class test their entries for null; Pass removes the holes.
  index_->Unset(AsEntry(node));
  if (IsSite(node) && !IsBXSNet(node) && site_count_ > 0) --site_count_;
  if (IsCountedResource(node) && resource_count_ > 0) --resource_count_;
  // Starts the name search again from 1, so that the number this node held can be given out again.
  name_counter_ = 0;
}

bool TNodFolderRessource::IsRegistered(const TNod* node) const {
  return index_ && index_->Contains(AsEntry(node));
}

// ---------------------------------------------------------------------------
// Names and creation

std::string TNodFolderRessource::NextRessourceName() {
  if (!index_) return {};
  // The numbers already held by registered "R" names.
  std::unordered_set<uint32_t> taken;
  // The index is numbered from 1 to Count() inclusive, and Count() still includes the holes.
  const int32_t count = index_->Count();
  for (int32_t i = 1; i <= count; ++i) {
    auto* node = AsNod(index_->Item(i));
    if (node == nullptr) continue;
    const int64_t n = RessNameNumber(node->GetName().View());
    if (n >= 0) taken.insert(uint32_t(n));
  }
  for (;;) {
    ++name_counter_;
    // The counter is raised before it is tested, so R00000 is never proposed. With R00001 and
    // R00002 registered and the counter at 0, 1 and 2 are skipped and the result is "R00003". The
    // counter keeps its value between calls, so the next search goes on from there.
    if (taken.erase(name_counter_) != 0) continue;
    std::string candidate = RessName(name_counter_);
    // Catches a direct child that has the name but is not in the index, for instance one that has
    // not started.
    if (ChildByName(candidate) != nullptr) continue;
    return candidate;
  }
}

// A null parent means this folder. Returns null for an empty name or when the new resource refuses
// to exist; callers must expect that.
TNod* TNodFolderRessource::GetOrCreateChild(const TNodClass& cls, TNod* parent,
                                            std::string_view name) {
  if (parent == nullptr) parent = this;
  name = name.substr(0, kVODNameMax);
  if (name.empty()) return nullptr;
  TNod* existing = parent->ChildByName(name);
  // A child of another class is deleted to free its name for the wanted class, and its contents go
  // with it.
  if (existing != nullptr && !existing->IsA(cls)) parent->DeleteChild(existing);
  const bool start = parent->State() == kNodStarting || parent->State() == kNodRunning;
  TNod* node = parent->AddChild(cls, name, start);
  // CanCreate is a question to the instance, so the resource has to be added before it can refuse;
  // a refused one is removed at once.
  if (auto* resource = NodCast<TNodRess>(node); resource != nullptr && !resource->CanCreate()) {
    parent->DeleteChild(resource);
    return nullptr;
  }
  return node;
}

TNod* TNodFolderRessource::CreateRessource(const TNodClass& cls, TNod* parent) {
  const std::string name = NextRessourceName();
  // The name is empty only when this folder has no index, that is, when it does not hold the
  // instance slot.
  if (name.empty()) return nullptr;
  return GetOrCreateChild(cls, parent, name);
}

// Folders draw names from the same "R" series as resources. They are not TNodRess, so there is no
// CanCreate to ask and AddChild is called directly.
TNodRessFolder* TNodFolderRessource::CreateFolder(TNod* parent) {
  if (parent == nullptr) parent = this;
  const std::string name = NextRessourceName();
  if (name.empty()) return nullptr;
  const bool start = parent->State() == kNodStarting || parent->State() == kNodRunning;
  return NodCast<TNodRessFolder>(parent->AddChild(TNodRessFolder::StaticClass(), name, start));
}

// Accepts resource and resource folder classes only; any other class gives null and nothing is
// created.
TNod* TNodFolderRessource::CreateByClassID(int32_t class_id, TNod* parent) {
  const TNodClass& cls = NodClassByID(class_id);
  if (cls.InheritsFrom(TNodRess::StaticClass())) return CreateRessource(cls, parent);
  if (cls.InheritsFrom(TNodRessFolder::StaticClass())) return CreateFolder(parent);
  return nullptr;
}

TNod* TNodFolderRessource::CreateNamedRessource(const TNodClass& cls, TNod* parent,
                                                int32_t number, std::string_view name) {
  if (parent == nullptr) parent = this;
  std::string own(name.substr(0, kVODNameMax));
  // Number 12 gives "RO0012". The letter O makes RessNameNumber return -1, so these names never
  // use up a number of the "R" series.
  if (own.empty()) own = "RO" + IntToTextPadded(number, 4);
  const bool start = parent->State() == kNodStarting || parent->State() == kNodRunning;
  return parent->AddFixedChild(cls, own, start, number);
}

// ---------------------------------------------------------------------------
// Counts

int32_t TNodFolderRessource::CountOfClass(const TNodClass& cls) const {
  if (!index_) return 0;
  int32_t n = 0;
  const int32_t count = index_->Count();
  for (int32_t i = 1; i <= count; ++i) {
    auto* node = AsNod(index_->Item(i));
    if (node != nullptr && node->IsA(cls)) ++n;
  }
  return n;
}

int32_t TNodFolderRessource::CountScripts() const {
  const TNodClass* cls = RegisteredClassOf(kClassIdRessScriptRes);
  return cls != nullptr ? CountOfClass(*cls) : 0;
}

// Walks the index and takes all nodes of the site class, whereas site_count_ leaves out those that
// IsBXSNet recognises. The two figures can therefore differ.
int32_t TNodFolderRessource::CountSites() const {
  const TNodClass* cls = RegisteredClassOf(kClassIdRessIESiteBase);
  return cls != nullptr ? CountOfClass(*cls) : 0;
}

uint32_t TNodFolderRessource::TotalCount() {
  return resource_count_ + site_count_ + uint32_t(CountScripts());
}

// ---------------------------------------------------------------------------
// VumNet numbers

bool TNodFolderRessource::ClaimVNNumber(TNodRess* resource, int32_t number) {
  // Both ends are valid, so vn_table_ needs kRessVNMax + 1 entries.
  if (number < 0 || number > kRessVNMax) return false;
  TNodRess*& slot = vn_table_[size_t(number)];
  // The first holder keeps the number; claiming it again for the same resource succeeds. The table
  // holds bare pointers and Unregister does not touch it, so a holder has to give its number back
  // through ReleaseVNNumber.
  if (slot != nullptr && slot != resource) return false;
  slot = resource;
  return true;
}

bool TNodFolderRessource::ReleaseVNNumber(TNodRess* resource, int32_t number) {
  if (number < 0 || number > kRessVNMax) return false;
  TNodRess*& slot = vn_table_[size_t(number)];
  // Only the holder can free a number, so a resource whose claim was refused cannot take it from
  // the one that won.
  if (slot != resource) return false;
  slot = nullptr;
  return true;
}

TNodRess* TNodFolderRessource::VNHolder(int32_t number) const {
  if (number < 0 || number > kRessVNMax) return nullptr;
  return vn_table_[size_t(number)];
}

// Unlike VNHolder, this asks the registered resources for their own number and does not read the
// claim table. It returns the first match in index order and costs a full walk when there is none.
TNodRess* TNodFolderRessource::FindByVNNumber(int32_t number) const {
  if (number < 0 || !index_) return nullptr;
  const int32_t count = index_->Count();
  for (int32_t i = 1; i <= count; ++i) {
    auto* resource = NodCast<TNodRess>(AsNod(index_->Item(i)));
    if (resource != nullptr && resource->VNNumber() == number) return resource;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Sites

std::string TNodFolderRessource::SiteCaptionOf(TNod* node) const {
  if (node == nullptr) return {};
  const TNodClass* site_class = RegisteredClassOf(kClassIdRessIESiteBase);
  TNod* site = nullptr;
  // The node itself if it is a site, otherwise the site above it. Without either, or when no site
  // class is registered, the node belongs to the station and its identity is returned.
  if (site_class != nullptr) site = node->IsA(*site_class) ? node : node->AncestorOfClass(*site_class);
  if (site == nullptr) return StationTexts().Identity();
  return site->GetCaption();
}

TNod* TNodFolderRessource::FindSiteByTitle(std::string_view title) const {
  const TNodClass* site_class = RegisteredClassOf(kClassIdRessIESiteBase);
  // An empty title is refused, since it would otherwise match the first site without a title.
  if (title.empty() || !index_ || site_class == nullptr) return nullptr;
  const int32_t count = index_->Count();
  for (int32_t i = 1; i <= count; ++i) {
    auto* node = AsNod(index_->Item(i));
    if (node == nullptr || !node->IsA(*site_class)) continue;
    auto* resource = NodCast<TNodRess>(node);
    if (resource != nullptr && StrSameText(resource->Title(), title)) return node;
  }
  return nullptr;
}

TNod* TNodFolderRessource::FindSiteByCaption(std::string_view caption,
                                             const TNodClass& cls) const {
  const std::string wanted = StrTrim(caption);
  if (wanted.empty() || !index_) return nullptr;
  const int32_t count = index_->Count();
  for (int32_t i = 1; i <= count; ++i) {
    auto* node = AsNod(index_->Item(i));
    if (node == nullptr || !node->IsA(cls)) continue;
    auto* tele = NodCast<TRessTeleSite>(node);
    // Tele sites are compared by their SiteCaption, other classes by their ordinary caption. Only
    // the wanted text is trimmed.
    const std::string site = tele != nullptr ? tele->SiteCaption() : node->GetCaption();
    if (StrSameText(site, wanted)) return node;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Selections

bool TNodFolderRessource::Inside(const TNod* node, const TRessSelection& sel,
                                 bool set_root) const {
  // Members of a node set are accepted wherever they stand in the tree.
  if (set_root) return true;
  // DirectChildren is ignored when sites are wanted: a site is found through the resources below
  // it, which are seldom direct children of the root.
  if (sel.DirectChildren && !sel.Sites) return node->Parent() == sel.Root;
  return node->IsWithin(sel.Root);
}

// Each set bit can only reject, so bits combine as "and". Asking for both kSelectRunning and
// kSelectNotRunning lets nothing through.
bool TNodFolderRessource::PassesFilter(TNodRess* r, uint16_t filter) const {
  if (filter == 0) return true;
  const uint8_t s = r->StatusID();
  bool forced = false;
  r->StateFlag(forced);
  struct Rule {
    uint16_t bit;
    bool rejects;
  };
  // The last four rules split the status in two ways: 1 and 2 are active, 0 and 3 inactive; 0 and
  // 2 are acknowledged, 1 and 3 not. kSelectNoActive with kSelectNoAcknowledged rejects 1, 2 and
  // 0, so only status 3 remains.
  const Rule rules[] = {
      {kSelectNotRunning, r->Running()},
      {kSelectRunning, !r->Running()},
      {kSelectWitnessOff, r->Witness()},
      {kSelectWitnessOn, !r->Witness()},
      {kSelectNoFault, r->Fault()},
      {kSelectFault, !r->Fault()},
      {kSelectNoStateFlag, forced},
      {kSelectStateFlag, !forced},
      {kSelectNoWAlarm, r->WAlarm()},
      {kSelectWAlarm, !r->WAlarm()},
      {kSelectNoActive, s == 1 || s == 2},
      {kSelectNoInactive, s == 0 || s == 3},
      {kSelectNoAcknowledged, s == 0 || s == 2},
      {kSelectNoUnacknowledged, s == 1 || s == 3},
  };
  for (const Rule& rule : rules) {
    if ((filter & rule.bit) && rule.rejects) return false;
  }
  return true;
}

void TNodFolderRessource::TestCandidate(TNod* node, const TRessSelection& sel, bool set_root,
                                        TObjList& list) {
  const TNodClass& cls = NodClassByID(sel.ClassId);
  // The callers have already checked that the node is of the class or derives from it; ExactClass
  // also drops the derived ones.
  if (sel.ExactClass && node->ClassID() != NodClassID(cls)) return;
  if (auto* r = NodCast<TNodRess>(node)) {
    if (!Inside(node, sel, set_root) || !PassesFilter(r, sel.Filter)) return;
    // A negative equipment in the selection means any equipment.
    if (sel.Equipment >= 0 && sel.Equipment != r->Equipment()) return;
    if (sel.ZoneNode != nullptr) {
      TNodAttribZone* zone = r->Zone();
      if (zone == nullptr || !zone->IsWithin(sel.ZoneNode)) return;
    }
    TAttribSet groups;
    r->GetGroupSet(groups);
    if (!AttribSetOverlaps(groups, sel.Groups)) return;
    // The resource that passed stands for its site, which is listed in its place. Many resources
    // lead to the same site, hence AddUnique; a resource with no tele site at or above it adds
    // nothing.
    if (sel.Sites && sel.Root == this) {
      const TNodClass& tele = TRessTeleSite::StaticClass();
      TNod* site = node->IsA(tele) ? node : node->AncestorOfClass(tele);
      if (site != nullptr) list.AddUnique(AsEntry(site));
      return;
    }
    list.AddUnique(AsEntry(node));
    return;
  }
  if (node->IsA(TNodRessFolder::StaticClass())) {
    // Folders have no zone, so a zone selection drops them. Equipment, groups and the state bits
    // of the filter are not applied to them.
    if (sel.ZoneNode == nullptr && !(sel.Filter & kSelectNoFolders) &&
        Inside(node, sel, set_root)) {
      list.AddUnique(AsEntry(node));
    }
  }
}

std::string TNodFolderRessource::SelectRessources(std::unique_ptr<TObjList>& list,
                                                  const TRessSelection& sel) {
  // A list passed in is added to, not emptied, and the count in the caption covers its earlier
  // entries too.
  if (!list) list = std::make_unique<TObjList>();
  std::string caption;
  if (sel.Root == nullptr) return caption;
  const TNodClass& cls = NodClassByID(sel.ClassId);
  auto* set = NodCast<TNodSet>(sel.Root);
  if (sel.Single) {
    if (sel.Root->IsA(cls)) TestCandidate(sel.Root, sel, false, *list);
  } else {
    TPtrList* source = index_.get();
    if (set != nullptr) {
      caption = Lang(kTextSet) + " " + Quoted(set->GetCaption());
      // A node set supplies its own members in place of the index.
      source = set->MemberList();
    } else if (sel.Root == this) {
      caption = Lang(sel.DirectChildren                         ? kTextStatusRoot
                     : sel.ClassId == kClassIdRessIESiteBase ? kTextSitesStatus
                                                                : kTextAllStatus);
    } else {
      caption = Lang(kTextStatusOf) + " " + Quoted(sel.Root->GetCaption());
    }
    if (sel.ZoneNode != nullptr) {
      caption += ", " + Lang(kTextArea) + " " + Quoted(StrLeft(sel.ZoneNode->GetCaption(), 65));
    }
    if (source != nullptr) {
      const int32_t count = source->Count();
      for (int32_t i = 1; i <= count; ++i) {
        auto* node = AsNod(source->Item(i));
        if (node == nullptr || node == sel.Root || !node->IsA(cls)) continue;
        TestCandidate(node, sel, set != nullptr, *list);
      }
    }
  }
  if (list->Count() > 0) caption += " (" + IntToText(list->Count()) + ")";
  // The cut comes after the count is appended, so a long caption can lose it.
  if (caption.size() > sel.CaptionMax) caption.resize(sel.CaptionMax);
  return caption;
}

// Does more than report: a resource with exactly one trace block and a VumNet label has that trace
// renumbered. Resources without a trace get no line, and those with several are reported but left
// unchanged.
bool TNodFolderRessource::TraceNumberingReport(TBuffer& buffer) {
  if (!index_) return false;
  const int32_t count = index_->Count();
  for (int32_t i = 1; i <= count; ++i) {
    auto* r = NodCast<TNodRess>(AsNod(index_->Item(i)));
    if (r == nullptr) continue;
    TRessTraceBlock* trace = nullptr;
    int traces = 0;
    if (r->FnctFolder() != nullptr) {
      for (TNod* c = r->FnctFolder()->FirstChild(); c != nullptr; c = c->NextSibling()) {
        TRessTraceBlock* block = RessTraceBlockOf(c);
        if (block == nullptr) continue;
        trace = block;
        ++traces;
      }
    }
    if (traces == 0) continue;
    const std::string caption = StrEllipsis(r->GetCaption(), 15);
    std::string line;
    if (traces > 1) {
      line = "La ressource " + caption + " a plus d'une trace";
    } else {
      TVODRecord rec;
      r->GetProperty(kRessPropVNVarLabel, rec);
      const std::string label(rec.Text());
      if (label.empty()) {
        line = "La ressource " + caption + " n'a pas de num\xE9ro VumNet";
      } else {
        // The clamp keeps the value within int16_t before the cast: a label holding 40000 gives
        // 32767, not a negative number.
        const int32_t n = ClampInt(TextToIntLoose(StrKeepNumberChars(label)), -32768, 32767);
        trace->SetTraceNumber(int16_t(n));
        // The literal is split before the last "e" because e is a hexadecimal digit and would be
        // read as part of the \xE9 escape.
        line = "La trace de la ressource " + caption + " a bien \xE9t\xE9 num\xE9rot\xE9" "e";
      }
    }
    line += '\r';
    buffer.AppendStr(line);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The pass

void TNodFolderRessource::Pass() {
  // The sets are rebuilt from nothing on each pass, so a state that no resource holds any more
  // disappears from them.
  for (TAttribSet& set : groups_by_state_) AttribSetClear(set);
  for (TAttribSet& set : equipments_by_state_) AttribSetClear(set);
  if (index_) {
    // Holes left by stopped nodes go at a moment when no walk runs.
    if (index_->PendingPack()) index_->Pack();
    const TNodAttribFolderEquipment* equipment = TNodAttribFolderEquipment::Instance();
    const int32_t equipment_count = equipment != nullptr ? equipment->MemberCount() : 0;
    const TNodClass& ress_class = TNodRess::StaticClass();
    const int32_t count = index_->Count();
    TAttribSet groups;
    for (int32_t i = 1; i <= count; ++i) {
      auto* node = AsNod(index_->Item(i));
      if (node == nullptr || !node->IsA(ress_class)) continue;
      auto* r = static_cast<TNodRess*>(node);
      // The status indexes both arrays below, so a value outside the known states is counted as
      // disabled.
      const uint8_t s = r->StatusID() < kRessStateCount ? r->StatusID() : uint8_t(kRessStateDisabled);
      if (r->WGroup()) {
        r->GetGroupSet(groups);
        AttribSetUnion(groups_by_state_[s], groups);
      }
      const int16_t e = r->Equipment();
      // A resource with no equipment, or with a number beyond the existing members, counts as in
      // service. With 5 members, 3 is looked up in the InService set, while -1 and 7 leave this
      // true.
      bool on = true;
      if (e >= 0 && e < equipment_count) {
        if (r->WEquipment()) AttribSetInclude(equipments_by_state_[s], e, true);
        on = AttribSetHas(equipment->InService(), e);
      }
      r->SetEquipmentInService(on);
    }
  }
  TraceBackupStepRun();
}

// Saves at most one trace per cycle to spread the storage work. With three traces, the first cycle
// only finds the first one, the next three save one each, and the last of these finds no successor
// and goes idle. Cycles with busy storage are skipped without losing the place.
void TNodFolderRessource::TraceBackupStepRun() {
  if (trace_step_ == kTraceBackupIdle) return;
  if (trace_step_ == kTraceBackupStart) {
    TNod* first = NextRessTraceBlock(this, this);
    if (first == nullptr) {
      trace_step_ = kTraceBackupIdle;
      return;
    }
    // The place is kept as a path, not a pointer, because the node may be deleted between two
    // cycles.
    trace_path_ = first->FullPath();
    trace_step_ = kTraceBackupWalk;
    return;
  }
  THard* hard = Hard();
  if (hard != nullptr && hard->StorageBusy()) return;
  TNod* node = FindByPath(trace_path_);
  TRessTraceBlock* trace = RessTraceBlockOf(node);
  // The trace has gone since the last cycle. Its successor cannot be found from it, so the walk
  // ends here.
  if (trace == nullptr) {
    trace_step_ = kTraceBackupIdle;
    return;
  }
  trace->SaveTrace();
  TNod* next = NextRessTraceBlock(node, this);
  if (next == nullptr) {
    trace_step_ = kTraceBackupIdle;
    return;
  }
  trace_path_ = next->FullPath();
}

// ---------------------------------------------------------------------------
// Sub-folders

void TNodRessFolder::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtString, kClassIdRessFolder, kIconFolder, kTextRessFolder);
}

void TNodRessFolder::Action(int action) {
  TNodVarStr63::Action(action);
  if (action == kActStart) {
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    // Kept so that stop only undoes a registration that succeeded. Being in the index is what lets
    // selections list the folder and reserves its "R" number.
    registered_ = folder != nullptr && folder->Register(this);
  } else if (action == kActStop && registered_) {
    if (TNodFolderRessource* folder = TNodFolderRessource::Instance()) folder->Unregister(this);
    registered_ = false;
  }
}

void TNodRessFolder::AfterCopy(TNod* from) {
  TNodVarStr63::AfterCopy(from);
  auto* source = NodCast<TNodRessFolder>(from);
  if (source == nullptr) return;
  // A copy of "Pompes" is labelled "Pompes+" and placed just after its source. A label already at
  // MaxLength loses the plus sign in the cut below.
  const std::string label = source->Value() + "+";
  TVODRecord rec;
  MakeValueString(rec, std::string_view(label).substr(0, MaxLength()));
  SetValue(rec);
  MoveAfter(source);
}

// ---------------------------------------------------------------------------
// Widgets bound to the folder

void SetRessFolderActorControl(TRessFolderActorControl control) { g_actor_control = control; }

// The handler replaces the base behaviour entirely: TNodMajor is not called after it.
void TNodFolderRessource::ActorControl(TActCallCtx& ctx) {
  if (g_actor_control != nullptr) {
    g_actor_control(*this, ctx);
    return;
  }
  TNodMajor::ActorControl(ctx);
}
