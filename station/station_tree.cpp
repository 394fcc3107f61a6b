/*
 * Builds the station's node tree, loads the saved structure into it, and converts records of older
 * structure files while they are read. The root calls back during the load: opening a container
 * picks one converter state from the file's version and date, and closing it clears that state. In
 * between, names and class ids are changed before a child is made, and record values in the second
 * pass. Loads and saves go through a store object that forwards to the current hardware object.
 * The state and the meter renaming hooks are shared by the whole process, so two loads must not
 * overlap.
 */
#include "station/station_tree.h"

#include <vector>

#include "fieldbus/energy/energy_channels.h"
#include "kernel/flash/board_host.h"
#include "kernel/host/hard.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ids.h"
#include "station/hard_node.h"
#include "tree/core/node_props.h"
#include "tree/core/structure_save.h"
#include "tree/groups/attribute_model.h"
#include "tree/system/standard_classes.h"
#include "tree/values/links.h"
#include "tree/system/system_node.h"
#include "tree/users/user.h"
#include "tree/values/typed_props.h"

namespace {

constexpr uint8_t kFlagsSkeleton = kPropFlagsHidden;
constexpr uint8_t kFlagsSystem = kPropFlagsStored;
constexpr int32_t kClassIdFolderWEB = 8;

constexpr uint32_t Version(uint32_t major, uint32_t minor, uint32_t patch, uint32_t kind) {
  return major << 24 | minor << 16 | patch << 8 | kind;
}

uint8_t g_converter_state = kConvertNone;
TMeterRenaming g_meter_renaming;

// A standard child made as a stand-in folder keeps its real class id.
TNod* KeepStandInClassId(TNod* node, int32_t class_id) {
  // Compares the exact class, not its descendants: a node that got its real class already has the
  // right id and is left alone.
  if (node != nullptr && &node->Class() == &TNodFolder::StaticClass()) {
    static_cast<TNodMajor*>(node)->SetCachedClassId(class_id);
  }
  return node;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  }
  return true;
}

// The member number n of a name "ATB" + n (its characters 4 to 7) when it
// lies in 1..1000, else 0.
int32_t OldAttributeNumber(std::string_view name) {
  if (name.size() < 4 || !StartsWithNoCase(name, "ATB")) return 0;
  // Reads at most four characters after the prefix, enough for the upper limit: "ATB12" gives 12
  // and "ATB1001" gives 0, which callers take as "not an old name".
  const int32_t n = TextToIntLoose(name.substr(3, 4));
  return n >= 1 && n <= 1000 ? n : 0;
}

// Puts a text value in place of the record's value; the record's name, ids
// and marks stay.
void ReplaceWithText(TVODRecord& rec, std::string_view text) {
  rec.ValueType = kVtString;
  rec.Blob = nullptr;
  // Text past 255 characters is cut off.
  rec.SetText(text.substr(0, 255));
}

// An alias naming an old attribute member ":System.Attribute.<folder>.ATBn"
// gets the member's present name.
void ConvertAttributeAlias(TNod* alias, TVODRecord& rec) {
  // With ":System.Attribute.Zone.ATB5.X", the first three dots end ":System", "Attribute" and
  // "Zone". The folder path is the text before the third dot, n is 5, and the member's present
  // name replaces "ATB5" while ".X" is kept. An alias whose folder is not found stays as it was.
  const std::string text = ValueAsText(rec);
  if (!StartsWithNoCase(text, ":System.Attribute.")) return;
  std::vector<size_t> dots;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.') dots.push_back(i);
  }
  if (dots.size() < 3) return;
  const size_t end4 = dots.size() > 3 ? dots[3] : text.size();
  const int32_t n = OldAttributeNumber(std::string_view(text).substr(dots[2] + 1, end4 - dots[2] - 1));
  if (n == 0) return;
  TNod* folder = alias->FindByPathOfClass(std::string_view(text).substr(0, dots[2]),
                                          TNodAttribFolder::StaticClass());
  if (folder == nullptr) return;
  // Old names count from 1, MemberName from 0.
  std::string path = folder->FullPath() + "." + TNodAttribFolder::MemberName(folder, n - 1);
  if (dots.size() > 3) path += "." + text.substr(dots[3] + 1);
  ReplaceWithText(rec, path);
}

// An attribute set kept as an old set text becomes its text of ranges.
void ConvertAttributeSet(TNodPropAttribSet* prop, TVODRecord& rec) {
  if (rec.ValueType != kVtString) return;
  const TAttribSet set = AttribSetFromLegacy(rec.Text());
  // When the scratch buffer cannot be reset, the record keeps its old text.
  if (!ResetScratchBuffer()) return;
  TBuffer* scratch = ScratchBuffer();
  AttribSetToText(scratch, set, prop->MemberCount(), false);
  rec.ValueType = kVtBLOB;
  // The record points at the shared scratch buffer, so it must be read before that buffer is used
  // again.
  rec.Blob = scratch;
}

// Balance records of 400-byte entries keep the first 160 bytes of each.
void ConvertBalanceRecord(TVODRecord& rec) {
  if (rec.ValueType != kVtBLOB || rec.Blob == nullptr || rec.Blob->Count() == 0) return;
  TBuffer* buffer = rec.Blob;
  const uint32_t entries = buffer->Count() / 400;
  // Earlier entries have already shrunk to 160 bytes when entry i is cut, so its 240-byte tail
  // starts at i * 160. For two entries the cuts are 160 to 400, then 320 to 560, leaving 320
  // bytes. Bytes after the last whole entry stay.
  for (uint32_t i = 1; i <= entries; ++i) buffer->DeleteRange(i * 160, i * 160 + 240, false);
  buffer->Shrink(false);
  // Rewinds the buffer so that the property reads its value from the first entry.
  buffer->Seek(0);
  // The property keeps no stored id and gets a fresh one.
  rec.NodId = 0;
  rec.UnitCode = 0;
  rec.Extra = 0;
}

// The search starts at the node itself and climbs, so a meter is its own answer.
TNod* MeterOf(TNod* node) {
  for (TNod* n = node; n != nullptr; n = n->Parent()) {
    if (NodIsOfClassNamed(n, "TNodRessNEM")) return n;
  }
  return nullptr;
}

void RenameMeterPoint(TNod* meter, TVODRecord& rec) {
  if (meter == nullptr || !g_meter_renaming.current_name) return;
  std::string current;
  // A name the hook does not know stays unchanged.
  if (g_meter_renaming.current_name(meter, rec.Name(), current)) rec.SetName(current);
}

// An alias "path.point" naming an old point of a meter.
void ConvertMeterAlias(TNod* alias, TVODRecord& rec) {
  if (!g_meter_renaming.current_name) return;
  const std::string text = ValueAsText(rec);
  if (text.size() < 4) return;
  // The last dot separates the point from the path, since the path has dots of its own.
  const size_t dot = text.rfind('.');
  if (dot == std::string::npos) return;
  const std::string path = text.substr(0, dot);
  const std::string point = text.substr(dot + 1);
  // A meter above the alias wins; only without one is the path looked up, and only if a find_meter
  // hook was given.
  TNod* meter = MeterOf(alias->Parent());
  if (meter == nullptr && g_meter_renaming.find_meter) meter = g_meter_renaming.find_meter(path);
  if (meter == nullptr) return;
  std::string current;
  if (g_meter_renaming.current_name(meter, point, current)) ReplaceWithText(rec, path + "." + current);
}

void BeforeChild(TNod* node, TVODRecord& rec) {
  // A user's terminal profile stored under its other name is read into the
  // profile the user declares ("VARAVA2"), whatever the file's version.
  if (NodCast<TNodUser>(node) != nullptr && rec.Name() == "DOLMEC2") rec.SetName("VARAVA2");
  // The parent is all there is here, as the child does not exist yet: changing the record's name
  // or class id now decides which child it is matched to or made as.
  switch (g_converter_state) {
    case kConvertBefore150:
      if (NodCast<TNodAttribFolder>(node) != nullptr) {
        if (const int32_t n = OldAttributeNumber(rec.Name())) {
          rec.SetName(TNodAttribFolder::MemberName(node, n - 1).substr(0, kVODNameMax));
        }
      }
      if (rec.ClassId == 107 && NodIsOfClassNamed(node, "TNodNetU")) rec.ClassId = 108;
      return;
    case kConvertBefore700:
      if (NodIsOfClassNamed(node, "TNodRessNEM")) RenameMeterPoint(node, rec);
      return;
    case kConvertEarly7001:
      if (rec.ClassId == 157) rec.ClassId = 172;
      else if (rec.ClassId == 158) rec.ClassId = 173;
      return;
    default:
      return;
  }
}

// Values are converted here rather than in BeforeChild because an alias may name a node elsewhere
// in the tree, which has to exist to be looked up. This pass must run before kLoadAfterContainer,
// which clears the state and would turn it into a no-op.
void Pass2Record(TNod* node, TVODRecord& rec) {
  switch (g_converter_state) {
    case kConvertBefore150:
      if (NodCast<TNodAlias>(node) != nullptr) {
        ConvertAttributeAlias(node, rec);
      } else if (auto* prop = NodCast<TNodPropAttribSet>(node)) {
        ConvertAttributeSet(prop, rec);
      }
      return;
    case kConvertBefore700:
      if (NodCast<TNodAlias>(node) != nullptr) ConvertMeterAlias(node, rec);
      return;
    case kConvert1002:
      if (NodCast<TNodPropVirtualBLOB>(node) != nullptr && node->Parent() != nullptr &&
          NodIsOfClassNamed(node->Parent(), "TNodBilan")) {
        ConvertBalanceRecord(rec);
      }
      return;
    default:
      return;
  }
}

// The root reaches the structure file through the hardware object.
class TStationStructureStore final : public TStructureStore {
 public:
  bool LoadConfig(TBuffer& buffer) override {
    return Hard() != nullptr && Hard()->LoadConfig(&buffer);
  }
  bool SaveConfig(TBuffer& buffer) override {
    return Hard() != nullptr && Hard()->SaveConfig(&buffer);
  }
  void SetConfigState(TComResult state) override {
    if (Hard() != nullptr) Hard()->SetConfigStatus(state);
  }
};

TStationStructureStore& StationStructureStore() {
  static TStationStructureStore store;
  return store;
}

// A structure file saved over passes reaches the flash store without a
// copy of its megabytes.
int HandStructureOver(TNodRoot& root, std::unique_ptr<TBuffer>& file) {
  TStructureStore* store = root.StructureStore();
  auto* board = dynamic_cast<THard_RB417*>(Hard());
  // The shortcut is taken only while the root still uses this file's own store; another store gets
  // the buffer through its own SaveConfig.
  if (board != nullptr && store == &StationStructureStore()) return board->SaveConfigTaken(file);
  return store != nullptr && store->SaveConfig(*file) ? 1 : 0;
}

}  // namespace

// Walks up the class chain comparing names, so derived classes match too. The comparison is
// case-sensitive, and a null node gives false.
bool NodIsOfClassNamed(const TNod* node, std::string_view class_name) {
  if (node == nullptr) return false;
  for (const TNodClass* c = &node->Class(); c != nullptr; c = c->Parent()) {
    if (c->Name() == class_name) return true;
  }
  return false;
}

// Has to be called before BuildStationTree to affect its load. A renaming without current_name is
// given the energy default at the next build.
void SetMeterRenaming(TMeterRenaming renaming) { g_meter_renaming = std::move(renaming); }

uint8_t ConverterState() { return g_converter_state; }

uint8_t ConverterStateFor(uint32_t version, int32_t date) {
  if (version < Version(1, 5, 0, 0)) return kConvertBefore150;
  if (version < Version(7, 0, 0, 0)) return kConvertBefore700;
  if (version == Version(7, 0, 0, 1)) {
    const int32_t july_2013 = DateRecToSecs(MakeDateRec(2013, 7, 1, 0, 0, 0, 0));
    return date < july_2013 ? kConvertEarly7001 : kConvertNone;
  }
  if (version >= Version(10, 0, 2, 0) && version < Version(10, 0, 4, 0)) return kConvert1002;
  return kConvertNone;
}

void ConvertOnLoad(TNod* node, TVODRecord& rec, int code) {
  switch (code) {
    case kLoadBeforeContainer: {
      const TNodRoot* root = node != nullptr ? node->Root() : nullptr;
      g_converter_state =
          root != nullptr ? ConverterStateFor(uint32_t(root->FileVersion()), root->FileDate())
                          : uint8_t(kConvertNone);
      return;
    }
    case kLoadAfterContainer:
      g_converter_state = kConvertNone;
      return;
    case kLoadBeforeChild:
      if (node != nullptr) BeforeChild(node, rec);
      return;
    case kLoadAfterRecord:
      // Here the node is the point itself, so the meter is its parent; in BeforeChild the node
      // passed is the meter.
      if (g_converter_state == kConvertBefore700 && node != nullptr && node->Parent() != nullptr &&
          NodIsOfClassNamed(node->Parent(), "TNodRessNEM")) {
        RenameMeterPoint(node->Parent(), rec);
      }
      return;
    case kLoadPass2Record:
      if (node != nullptr) Pass2Record(node, rec);
      return;
    default:
      return;
  }
}

TNodRootPtr BuildStationTree() {
  // Drops any state left by an earlier load that did not reach its end.
  g_converter_state = kConvertNone;
  // Older files name the energy nodes' channels by their first names.
  if (!g_meter_renaming.current_name) {
    g_meter_renaming.current_name = [](TNod*, std::string_view old_name, std::string& current) {
      return EnergyRenameOldChannel(old_name, current);
    };
  }
  TNodRootPtr root = TNodRoot::CreateRoot(ConvertOnLoad, nullptr);
  if (root == nullptr) return root;
  // The store must be set before LoadStructure, which reads the file through it.
  root->SetStructureStore(&StationStructureStore());
  SetStructureHandOver(&HandStructureOver);

  TNod* net = root->DeclareProperty(1, TNodHardBrixIO::StaticClass(), kFlagsSkeleton, kTextNameNet);
  root->DeclareProperty(2, TNodSystem::StaticClass(), kFlagsSystem, kTextNameSystem);
  const TNodClass& web_class = StandardNodeClass("TNodFolderWEB", kClassIdFolderWEB);
  TNod* web = KeepStandInClassId(root->DeclareProperty(3, web_class, kFlagsSkeleton, kTextNameWeb),
                          kClassIdFolderWEB);
  if (web != nullptr) {
    web->AddChild(StandardNodeClass("TNodWebService", 0), "WebService", false);
    if (TNod* activex = web->AddChild(TNodFolder::StaticClass(), "ActiveX", false)) {
      activex->AddChild(TNodFolder::StaticClass(), "Param", false);
    }
  }
  if (auto* hard = NodCast<TNodHard>(net)) hard->CreateProcess(root.get());

  // The fixed nodes are declared and started before the load, so stored records find them in
  // place.
  root->ApplyAction(kActStart);
  root->LoadStructure();
  return root;
}
