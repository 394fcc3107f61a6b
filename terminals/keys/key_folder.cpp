/*
 * Owns the key store as a tree node and gives the tree's zones and users one way to reach it. The
 * first folder created becomes g_current; the registered access object reads that pointer at each
 * call and does nothing or returns an empty answer when it is null. The structure file carries the
 * store as the text of the export property, while received key lists and presence lines wait in a
 * queue that the cycle action works off in chunks. Presence changes raise changed_ through a hook
 * given to the store, and TestChangeBits reports and lowers it.
 */
#include "terminals/keys/key_folder.h"

#include <algorithm>

#include "terminals/keys/key_constants.h"
#include "terminals/keys/key_display.h"
#include "terminals/keys/key_list.h"
#include "terminals/keys/key_presence.h"
#include "terminals/keys/key_reader.h"
#include "terminals/keys/key_texts.h"
#include "tree/core/class_registry.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/dictionary.h"
#include "tree/core/root.h"
#include "tree/core/structure_save.h"
#include "tree/groups/zone.h"
#include "tree/groups/zone_keys.h"
#include "tree/system/standard_classes.h"
#include "tree/users/user_key_records.h"
#include "tree/values/typed_props.h"
#include "web/gui/gui_menu.h"

namespace {

// Set by the first folder's create action and cleared by that same folder's release; does not own
// the folder.
TNodEKeyFolder* g_current = nullptr;

// What the tree's zones and users ask of the key store: always the current
// folder's, nothing when the station has none.
class TKeyAccess final : public TZoneKeys, public TUserKeyRecords {
 public:
  void CancelZoneKeys(TNodAttribZone* zone) override {
    if (g_current != nullptr && zone != nullptr) g_current->Box().LeaveZone(uint32_t(zone->NodId()));
  }
  void KeyRecord(TNodUser*, const uint8_t*, uint32_t) override {}
  void KeyRecordStream(TNodUser*, const uint8_t* stream, uint32_t size) override {
    if (g_current == nullptr) return;
    ImportKeyRecords(g_current->Box(),
                     std::string_view(reinterpret_cast<const char*>(stream), size));
  }

  // The remote badge commands.
  bool HasKeyBase() const override { return g_current != nullptr; }
  int32_t KeyCapacity() const override { return g_current ? g_current->Box().Capacity() : 0; }
  void ClearKeys() override {
    if (g_current != nullptr) g_current->Box().Clear();
  }
  // Positions are slot numbers starting at 1, which leaves 0 free to mean that there is no folder.
  int32_t FindKeyPosition(std::string_view code) override {
    return g_current ? g_current->Box().FindKey(code, false, kKeyKindUndefined) : 0;
  }
  bool ReadKey(int32_t position, TKeyBadge& out) override {
    const TEKeyRecord* key = g_current ? g_current->Box().GetKey(position) : nullptr;
    if (key == nullptr) return false;
    out.Code = key->Code;
    out.Label = key->Label;
    out.Groups = key->Groups;
    out.Applic = KeyApplicText(key->KeyApplic);
    out.Kind = KeyKindName(key->KeyKind);
    out.BirthTime = key->GMTBirthTime;
    out.DeadTime = key->GMTDeadTime;
    out.UseLimit = key->KeyUseLimit;
    out.Status = std::string(KeyStatusText(key->KeyStatus));
    return true;
  }
  // Returns the slot of the key found or added, or 0 when there is no folder or the store gives no
  // key. A key that already existed is enabled too.
  int32_t AddEnabledKey(std::string_view code) override {
    TEKeyRecord* key = g_current ? g_current->Box().FindOrAddKey(code, kKeyKindUndefined) : nullptr;
    if (key == nullptr) return 0;
    key->KeyStatus = kKeyEnabled;
    return key->Slot;
  }
  // Changes only the fields that are present in the request; the others keep their values. The
  // order of the steps matters: FirstGroups comes after Groups so that it replaces word 0 of a
  // full set, and UseLimit comes before Status so that the status check sees the new limit.
  bool WriteKey(int32_t position, const TKeyBadgeWrite& in) override {
    TEKeyRecord* key = g_current ? g_current->Box().GetKey(position) : nullptr;
    if (key == nullptr) return false;
    if (in.Label) key->Label = in.Label->substr(0, kKeyTextMax);
    if (in.Groups) key->Groups = *in.Groups;
    if (in.FirstGroups) key->Groups.Words[0] = *in.FirstGroups;
    if (in.Applic) key->KeyApplic = KeyApplicFromText(*in.Applic);
    if (in.Kind) key->KeyKind = KeyKindFromText(*in.Kind);
    if (in.BirthTime) key->GMTBirthTime = *in.BirthTime;
    if (in.DeadTime) key->GMTDeadTime = *in.DeadTime;
    if (in.UseLimit) key->KeyUseLimit = *in.UseLimit;
    if (in.Status) {
      // Clamping keeps the status within 1 to 4: a 0 becomes kKeyNew and a 9 kKeyObsolete. A write
      // can therefore never mark the slot kKeyFree; removing a key goes through DeleteKey.
      const auto status = uint8_t(std::clamp<int32_t>(*in.Status, kKeyNew, kKeyObsolete));
      // A key at its use limit is not enabled again.
      const bool usable = key->KeyUseLimit == 0 || key->KeyUseCount < key->KeyUseLimit;
      // With a use count of 5, a request for limit 5 and status enabled stores the limit but
      // leaves the status as it was; with limit 10 the key is enabled. A limit of 0 means no
      // limit.
      if (status != kKeyEnabled || usable) key->KeyStatus = status;
    }
    return true;
  }
  bool DeleteKey(int32_t position) override {
    return g_current != nullptr && g_current->Box().DeleteKey(position);
  }
  TAttribSet KeyReaderGroups() override { return AllKeyReaderGroups(); }
};

// Static, so the pointers handed out by RegisterKeyFolder stay valid while folders come and go.
TKeyAccess g_access;

}  // namespace

BRIXY_NOD_CLASS_DEFINE(TNodEKeyFolder, TNodVarBoolean)

void RegisterKeyFolder() {
  RegisterNodClass(TNodEKeyFolder::StaticClass());
  RegisterStandardNodeClass(TNodEKeyFolder::StaticClass());
  SetZoneKeys(&g_access);
  SetUserKeyRecords(&g_access);
}

TNodEKeyFolder* CurrentKeyFolder() { return g_current; }

void SetKeyPresence(TEKeyRecord& key, uint32_t zone_id, uint32_t reader_id, uint8_t mode) {
  if (g_current != nullptr) g_current->SetPresence(key, zone_id, reader_id, mode);
}

void TNodEKeyFolder::Describe(TNodDescriptor& d) {
  NodDescribeEx(d, kVtBoolean, kClassIdEKeyFolder, kIconNode, kTextKeysBox);
}

// The store calls back with the plain pointer given to SetPresenceHook, so that pointer must be a
// TNodEKeyFolder for this cast to hold.
void TNodEKeyFolder::NoteChange(void* self) { static_cast<TNodEKeyFolder*>(self)->changed_ = true; }

// One table drives declaring, reading and writing the folder's properties. Ranges are part of the
// rows: the key size runs from 0 to 4, the split positions and lengths from 0 to 12, where 0
// switches a part off.
const TPropTable<TNodEKeyFolder>& TNodEKeyFolder::Props() {
  using P = TProps<TNodEKeyFolder>;
  using T = TNodEKeyFolder;
  using namespace virtual_prop_classes;
  constexpr uint8_t kStored = kPropFlagsStored;
  static constexpr P::Row kRows[] = {
      P::Computed(
          {kKeyFolderPropExport, kVBLOB, kStored, kTextKeyExport},
          [](T& f, TVODRecord& rec) {
            // The buffer is a member because the record is handed a pointer to it; a local one
            // would be gone when the getter returns. The next read replaces its text.
            if (!f.export_) f.export_ = std::make_unique<TBuffer>();
            // PINs go into the structure file, nowhere else.
            const bool saving = f.Root() != nullptr && f.Root()->Saving();
            f.export_->SetStr(f.ExportKeys(false, saving, false));
            MakeValueBLOB(rec, f.export_.get());
            return true;
          },
          [](T& f, int32_t, const TVODRecord& rec) {
            const TBuffer* text = ValueAsBLOB(rec);
            // A value that holds no blob is accepted and ignored, so the keys stay untouched.
            if (text == nullptr) return true;
            // A structure loaded over a store that already holds keys
            // leaves it as it is.
            if (f.Root() != nullptr && f.Root()->Loading() && f.box_->Count() > 0) return true;
            TKeyImportOptions options;
            options.AllowClear = false;  // the saved list of a store holding the key CLEAR
            ImportKeyList(*f.box_, text->View(), options);
            return true;
          }),
      P::Small({kKeyFolderPropKeySize, kVSmall, kStored, kTextKeySize}, &T::key_size_, 0, 4)
          .OnChange([](T& f) {
            // The store must have the new size before the duplicates are marked again, or the
            // marks would still follow the old one.
            f.box_->SetKeySize(f.key_size_);
            f.box_->MarkDuplicates();
          }),
      P::Bool({kKeyFolderPropCodeAsDec, kVBool, kStored, kTextKeyCodeAsDec}, &T::code_as_dec_),
      P::Small({kKeyFolderPropSiteFChar, kVSmall, kStored, kTextKeyCodeConvSiteFChar},
               &T::site_first_, 0, 12),
      P::Small({kKeyFolderPropSiteLen, kVSmall, kStored, kTextKeyCodeConvSiteLen}, &T::site_len_,
               0, 12),
      P::Small({kKeyFolderPropCodeFChar, kVSmall, kStored, kTextKeyCodeConvCodeFChar},
               &T::code_first_, 0, 12),
      P::Small({kKeyFolderPropCodeLen, kVSmall, kStored, kTextKeyCodeConvCodeLen}, &T::code_len_,
               0, 12),
  };
  static constexpr TPropTable<T> kTable(kRows);
  return kTable;
}

void TNodEKeyFolder::Action(int action) {
  // The store has to exist before the base class handles the action and before the properties are
  // declared, because the export and key size setters use box_ without a null check.
  if (action == kActCreate) {
    box_ = std::make_unique<TEKeyBox>(kKeyStoreCapacity);
    box_->SetDefaultKind(kKeyKindWiegand);
    box_->SetPresenceHook(&NoteChange, this);
  }
  TNodVarBoolean::Action(action);
  switch (action) {
    case kActCreate:
      Props().Declare(*this);
      // A second folder does not take over from the first; it keeps its own store, but
      // CurrentKeyFolder does not return it.
      if (g_current == nullptr) g_current = this;
      break;
    case kActStart:
      // Queued imports advance only in the cycle action, so the folder asks to be scheduled.
      SetScheduled(true);
      break;
    case kActCycle:
      // Done once, on the first cycle, when the create and start actions and any loading between
      // them are past.
      if (first_cycle_) {
        first_cycle_ = false;
        box_->Recount();
      }
      // Its entry in the third top menu, once the menu is there: the
      // folder's two frames.
      if (menu_id_ == 0)
        menu_id_ =
            RegisterGUIMenuItem(0x0300, 2, 1, int32_t(kTextKeysBox), this, 0, false, nullptr);
      AdvanceQueue();
      break;
    case kActRelease:
      // Only the current folder clears the pointer, so releasing another one does not cut the
      // station off from its store.
      if (g_current == this) g_current = nullptr;
      break;
    default:
      break;
  }
}

bool TNodEKeyFolder::GetProperty(int32_t index, TVODRecord& rec) {
  // An index found in the table is answered here even when the result is false; only indexes the
  // table does not know go to the base class.
  if (const auto served = Props().Get(*this, index, rec)) return *served;
  return TNodVarBoolean::GetProperty(index, rec);
}

bool TNodEKeyFolder::SetProperty(int32_t index, const TVODRecord& rec) {
  if (const auto served = Props().Set(*this, index, rec)) return *served;
  return TNodVarBoolean::SetProperty(index, rec);
}

TNodAttribZone* TNodEKeyFolder::ZoneOfKey(uint32_t zone_id) const {
  TNodFolderAttribZone* zones = TNodFolderAttribZone::Instance();
  if (zones == nullptr || zone_id == 0) return nullptr;
  return NodCast<TNodAttribZone>(zones->FindByID(int32_t(zone_id)));
}

// Walks slots 1 to the high water mark, skipping those without a key. A key whose zone id no
// longer leads to a zone is not counted.
int32_t TNodEKeyFolder::CountInZone() {
  int32_t n = 0;
  for (int32_t slot = 1; slot <= box_->HighWater(); ++slot)
    if (const TEKeyRecord* key = box_->GetKey(slot); key != nullptr && ZoneOfKey(key->PresenceZone))
      ++n;
  return n;
}

void TNodEKeyFolder::SetPresence(TEKeyRecord& key, uint32_t zone_id, uint32_t reader_id,
                                 uint8_t mode) {
  // changed_ is not set here; that is left to the NoteChange hook the store received at creation.
  box_->SetPresence(key, zone_id, reader_id, mode);
}

std::string TNodEKeyFolder::ExportKeys(bool semicolon, bool with_pins, bool zone_only) {
  TKeyListOptions options;
  options.Semicolon = semicolon;
  options.WithPins = with_pins;
  options.ZoneOnly = zone_only;
  if (zone_only) {
    // Only keys present in a zone that still exists.
    options.ZoneExists = [this](uint32_t id) { return ZoneOfKey(id) != nullptr; };
  }
  return ExportKeyList(*box_, options);
}

const TNod* TNodEKeyFolder::ZoneRootOf(const TNod* zone) const {
  const TNod* zones = TNodFolderAttribZone::Instance();
  if (zone != nullptr && zones != nullptr && zone->IsWithin(zones)) return zone;
  return zones;
}

// Gives the zone's path relative to the root, or an empty text when there is no such zone, when it
// is the root itself or when it lies outside the root.
std::string TNodEKeyFolder::ZonePath(const TNod* root, uint32_t zone_id) const {
  const TNodAttribZone* zone = ZoneOfKey(zone_id);
  if (root == nullptr || zone == nullptr || zone == root || !zone->IsWithin(root)) return {};
  return zone->PathBetween(root, false);
}

std::string TNodEKeyFolder::ExportAllPresence(const TNod* zone) {
  const TNod* root = ZoneRootOf(zone);
  TPresenceExport options;
  options.ZonePath = [this, root](uint32_t id) { return ZonePath(root, id); };
  return ExportPresenceLines(*box_, options, nullptr);
}

std::string TNodEKeyFolder::ExportChangedPresence(const TNod* zone, uint16_t bit,
                                                  std::vector<int32_t>* slots) {
  const TNod* root = ZoneRootOf(zone);
  TPresenceExport options;
  // Limits the export to keys whose change bits hold the given bit; the lines' slots are reported
  // so the caller knows which keys were written.
  options.All = false;
  options.Bit = bit;
  options.ZonePath = [this, root](uint32_t id) { return ZonePath(root, id); };
  return ExportPresenceLines(*box_, options, slots);
}

bool TNodEKeyFolder::QueueImport(const TNod* zone, std::string& text, bool save_after,
                                 bool presence) {
  if (text.empty()) return false;
  const TNod* root = ZoneRootOf(zone);
  TQueuedImport job;
  // The root is kept as a node id, not a pointer, because the zone may be deleted while the job
  // waits. AdvanceQueue looks it up again at each pass.
  job.ZoneRoot = root != nullptr ? uint32_t(root->NodId()) : 0;
  job.Presence = presence;
  job.SaveAfter = save_after;
  job.Text = std::move(text);
  // A moved-from string has no guaranteed content, so it is cleared to keep the promise that the
  // caller's text is left empty.
  text.clear();
  queue_.push_back(std::move(job));
  return true;
}

// Works on the front job only, at most 100 lines per call: a list of 250 lines takes three passes
// of 100, 100 and 50. The rest of the text stays in the job, and the next job starts only after
// this one has been removed.
void TNodEKeyFolder::AdvanceQueue() {
  constexpr size_t kLinesPerPass = 100;
  if (queue_.empty()) return;
  TQueuedImport& job = queue_.front();
  if (job.Presence) {
    const TNod* zones = TNodFolderAttribZone::Instance();
    const TNod* root = Root() != nullptr ? Root()->FindByID(int32_t(job.ZoneRoot)) : nullptr;
    // If the node is gone, or the id was 0, paths are read from the zones root instead.
    if (root == nullptr) root = zones;
    const std::string base = root != nullptr ? root->FullPath() : std::string();
    const size_t used = ImportPresenceLines(
        *box_, job.Text, kLinesPerPass, [this, &base](std::string_view path) -> uint32_t {
          if (path.empty() || Root() == nullptr) return 0;
          // Paths in the lines are relative, so the root's full path goes in front. An empty or
          // unknown path gives zone id 0, which ZoneOfKey treats as no zone.
          const TNod* zone = Root()->FindByPathOfClass(base + "." + std::string(path),
                                                       TNodAttribZone::StaticClass());
          return zone != nullptr ? uint32_t(zone->NodId()) : 0;
        });
    job.Text.erase(0, used);
    // Lines end with '\r'. A remainder without one would never be consumed and would block the
    // queue, so it ends the job.
    if (job.Text.find('\r') == std::string::npos) job.Text.clear();
  } else {
    // A chunk of whole lines; a received list never empties the store.
    size_t used = 0;
    for (size_t n = 0; n < kLinesPerPass; ++n) {
      const size_t end = job.Text.find('\r', used);
      if (end == std::string::npos) break;
      // Moves past the '\r' so that the chunk ends on a whole line and no key is split between two
      // passes.
      used = end + 1;
    }
    TKeyImportOptions options;
    options.AllowClear = false;
    ImportKeyList(*box_, std::string_view(job.Text).substr(0, used), options);
    job.Text.erase(0, used);
    if (job.Text.find('\r') == std::string::npos) job.Text.clear();
  }
  if (!job.Text.empty()) return;
  // Read before pop_front, which destroys the job that the reference points to.
  const bool save = job.SaveAfter;
  queue_.pop_front();
  // Over several passes: the import's own pass stays short.
  if (save && Root() != nullptr) StartStructureSave(*Root());
}

// Replaces the change bits of the scanned keys instead of adding to them, and stamps their
// presence time with the present moment.
void TNodEKeyFolder::SetChangeBits(uint16_t bits) {
  if (!box_->BeginScan()) return;
  while (TEKeyRecord* key = box_->NextKey(true, 0)) {
    key->ChangeBits = bits;
    key->PresenceTime = UTCNow();
  }
}

void TNodEKeyFolder::ClearChangeBits(uint16_t bits) {
  if (!box_->BeginScan()) return;
  while (TEKeyRecord* key = box_->NextKey(true, 0)) key->ChangeBits = uint16_t(key->ChangeBits & ~bits);
}

// Tells which of the asked bits are set on at least one key. After a presence change the first
// call returns all asked bits without scanning and lowers changed_; later calls look at the keys
// themselves. The flag is shared, so one caller's test uses it up for the others.
uint16_t TNodEKeyFolder::TestChangeBits(uint16_t bits) {
  if (changed_) {
    changed_ = false;
    return bits;
  }
  uint16_t found = 0;
  if (!box_->BeginScan()) return 0;
  while (TEKeyRecord* key = box_->NextKey(true, 0)) {
    found = uint16_t(found | (key->ChangeBits & bits));
    // Once every asked bit has been seen, further keys cannot change the answer.
    if (found == bits) break;
  }
  return found;
}

// The settings are read at each call, so a changed property applies at once. ParseDisplayCode has
// to fill the same fields, or a code typed as shown would not lead back to the stored one.
std::string TNodEKeyFolder::DisplayCode(std::string_view code, bool marker) const {
  TKeyDisplay d;
  d.AsDecimal = code_as_dec_;
  d.SiteFirst = site_first_;
  d.SiteLen = site_len_;
  d.CodeFirst = code_first_;
  d.CodeLen = code_len_;
  d.Marker = Lang(kTextDecimalMarker);
  return DisplayKeyCode(d, code, marker);
}

std::string TNodEKeyFolder::ParseDisplayCode(std::string_view text) const {
  TKeyDisplay d;
  d.AsDecimal = code_as_dec_;
  d.SiteFirst = site_first_;
  d.SiteLen = site_len_;
  d.CodeFirst = code_first_;
  d.CodeLen = code_len_;
  d.Marker = Lang(kTextDecimalMarker);
  return ParseKeyCode(d, text);
}
