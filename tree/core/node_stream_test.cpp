/*
 * Checks that a tree of nodes survives being written as records and read back, and that reading
 * copes with records that do not fit the tree. Some tests build a tree, save it and load the bytes
 * into a fresh root; others put a stream together record by record, to get class ids, flags, marks
 * or names that a normal save would not give. Loads that must restore node ids or call the load
 * hook need the root's loading state switched on around them. The last test goes through a store
 * in memory, which adds the packed container and the station texts to the path.
 */
#include "tree/core/node_stream.h"

#include <gtest/gtest.h>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vod.h"
#include "kernel/lib/vz4.h"
#include "tree/core/core_test_nodes.h"
#include "tree/core/plain_value.h"

namespace core_test {
namespace {

using Strings = std::vector<std::string>;

// A record of a node: marks, flags, class id, name, id, then the value.
TVODRecord Rec(uint8_t marks, uint8_t flags, int32_t class_id, std::string_view name,
               int32_t id = 0) {
  // The value type is none unless LongRec replaces it. An id of 0 lies outside the range that pass
  // 2 takes, so a node read from such a record gets no id from the stream.
  TVODRecord r;
  InitValueRecord(r, kVtNone);
  r.Marks = marks;
  r.NodFlags = flags;
  r.ClassId = class_id;
  r.SetName(name);
  r.NodId = id;
  return r;
}

TVODRecord LongRec(uint8_t marks, uint8_t flags, int32_t class_id, std::string_view name,
                   int32_t value, int32_t id = 0) {
  // The value is made in a record of its own and only its type and bytes are copied across, so the
  // marks, flags, class id, name and id set by Rec stay as given.
  TVODRecord r;
  MakeValueLong(r, value);
  TVODRecord head = Rec(marks, flags, class_id, name, id);
  head.ValueType = r.ValueType;
  std::memcpy(head.Value, r.Value, sizeof r.Value);
  return head;
}

// Marks of a record that is alone in its sibling list, as a root or an only child is.
constexpr uint8_t kFirstLast = kMarkFirst | kMarkLast;

// Every path and value of a subtree, one line per node.
Strings Dump(TNod* top) {
  // Id, class id and flags are part of each line, so comparing two dumps also catches a node that
  // kept its value but lost one of these. A node whose value cannot be read shows "-".
  Strings out;
  for (TNod* n = top; n != nullptr; n = n->NextInTree(top, false)) {
    TVODRecord rec;
    std::string value = n->GetValue(rec) ? ValueTypeName(rec.ValueType).data() +
                                                std::string("=") + ValueAsText(rec)
                                          : "-";
    out.push_back(n->FullPath() + " #" + std::to_string(n->NodId()) + " c" +
                  std::to_string(n->ClassID()) + " f" + std::to_string(n->Flags()) + " " + value);
  }
  return out;
}

// A store in memory.
class TMemoryStore : public TStructureStore {
 public:
  bool LoadConfig(TBuffer& buffer) override {
    // With nothing saved yet the store reports failure instead of handing over an empty buffer.
    if (file.empty()) return false;
    return buffer.SetStr(file);
  }
  bool SaveConfig(TBuffer& buffer) override {
    // Each save replaces the whole file, so a test sees just the last one and can damage it in
    // place before loading.
    file.assign(buffer.View());
    ++saves;
    return true;
  }
  // Codes are kept in order of arrival, so a test can check how many were reported as well as
  // which.
  void SetConfigState(TComResult s) override { states.push_back(ComCode(s)); }
  std::string file;
  int saves = 0;
  std::vector<uint8_t> states;
};

// Fixture with a sample tree and the two halves of a round trip. Save and Load work on bytes
// rather than on a shared stream, so one saved result can be compared, loaded again or fed to
// another root.
class NodStream : public TreeFixture {
 protected:
  // A tree holding every value type, a property owner, nesting and an
  // unsaved folder.
  void BuildSample(TNod* top) {
    TNod* f = Add<TNodFolder>(top, "Values");
    // Adds a child under Values and passes its value through SetValue; fill has only to make the
    // record.
    auto set = [&](const TNodClass& cls, std::string_view name, auto&& fill) {
      TNod* n = f->AddChild(cls, name, false);
      TVODRecord rec;
      fill(rec);
      n->SetValue(rec);
    };
    TBuffer blob;
    // The length is given because the data starts with a zero byte: 0, 1, 2, the four letters of
    // "zero" and a closing 0 make 8. Taken as a C string it would be empty.
    blob.AppendBytes("\x00\x01\x02zero\x00", 8);
    set(TNodPlainBoolean::StaticClass(), "B", [](TVODRecord& r) { MakeValueBoolean(r, true); });
    set(TNodPlainSmall::StaticClass(), "S8", [](TVODRecord& r) { MakeValueSmall(r, -5); });
    set(TNodPlainShort::StaticClass(), "S16", [](TVODRecord& r) { MakeValueShort(r, 1234); });
    set(TNodPlainLong::StaticClass(), "S32", [](TVODRecord& r) { MakeValueLong(r, -123456); });
    set(TNodPlainSingle::StaticClass(), "F32", [](TVODRecord& r) { MakeValueSingle(r, 1.5f); });
    set(TNodPlainDouble::StaticClass(), "F64",
        [](TVODRecord& r) { MakeValueDouble(r, 2.718281828459045); });
    set(TNodPlainString::StaticClass(), "Txt", [](TVODRecord& r) { MakeValueString(r, "hello"); });
    set(TNodPlainBLOB::StaticClass(), "Blk", [&](TVODRecord& r) { MakeValueBLOB(r, &blob); });
    set(TNodPlainString::StaticClass(), "Empty", [](TVODRecord& r) { MakeValueString(r, ""); });
    // Properties are addressed by number here; number 3 is the one the round trip test later finds
    // as "Adresse". Its unit code has four different bytes and its extra word is negative, so a
    // changed byte order or a lost sign would show.
    auto* owner = Add<TTestOwner>(top, "Owner");
    owner->SetChildLong(1, 50);
    owner->SetChildText(2, "lbl");
    owner->SetChildLong(3, 77);
    owner->PropertyNode(3)->SetUnitCode(0x01020304);
    owner->PropertyNode(3)->SetExtraWord(-2);
    TNod* deep = top->ForcePath(".Nest.Inner", TNodPlainLong::StaticClass());
    deep->SetLong(9);
    // The unsaved folder stands between saved siblings, so the writer has to step over it and its
    // child in the middle of the list and go on with Last.
    TNod* tmp = Add<TNodFolder>(top, "Tmp");
    Add<TNodFolder>(tmp, "Lost");
    tmp->MarkNotSaved();
    Add<TNodFolder>(top, "Last");
  }

  // Saves the whole tree of root as the structure file would.
  static std::string Save(TNodRoot* r) {
    TVOD stream(0, 1 << 20);
    r->SetSaving(true);
    // EXPECT is used here and in Load because gtest's ASSERT macros return without a value, which
    // a function with a result cannot do.
    EXPECT_TRUE(r->WriteRecords(stream, true));
    r->SetSaving(false);
    return std::string(stream.View());
  }

  // Loads a saved stream into a fresh root, as a structure file load.
  TNodRootPtr Load(const std::string& bytes) {
    TNodRootPtr r = TNodRoot::CreateRoot();
    TVOD stream(0, 1 << 20);
    stream.AppendStr(bytes);
    // Pass 2 takes node ids only while the root is loading; without this the ids in the bytes
    // would be ignored.
    r->SetLoading(true);
    EXPECT_TRUE(r->LoadFromStream(stream));
    r->SetLoading(false);
    // Comes after the load, when ids from the records are already in place, and numbers the nodes
    // whose records had none.
    r->AssignMissingIDs();
    return r;
  }

  TMemoryStore store;
};

TEST_F(NodStream, RoundTripOfEveryValueTypeIsByteIdentical) {
  BuildSample(root.get());
  root->ApplyAction(kActStart);
  // Ids must be complete before the first save. Load numbers nodes without an id, so the second
  // stream would otherwise differ from the first.
  root->AssignMissingIDs();
  const std::string first = Save(root.get());
  TNodRootPtr copy = Load(first);
  EXPECT_EQ(Save(copy.get()), first);
  Strings original = Dump(root.get());
  // The unsaved folder stays behind.
  original.erase(std::remove_if(original.begin(), original.end(),
                                [](const std::string& s) { return s.rfind(":Tmp", 0) == 0; }),
                 original.end());
  EXPECT_EQ(Dump(copy.get()), original);
  // All 8 bytes come back, so the zero bytes inside the data did not cut it short.
  EXPECT_EQ(copy->FindByPath(":Values.Blk")->ValueSize(), 8u);
  EXPECT_EQ(copy->FindByPath(":Owner.Adresse")->UnitCode(), 0x01020304);
  EXPECT_EQ(copy->FindByPath(":Owner.Adresse")->ExtraWord(), -2);
  // Every node read is started as soon as the file is read.
  for (TNod* n = copy.get(); n != nullptr; n = n->NextInTree(copy.get(), false)) {
    EXPECT_EQ(n->State(), kNodRunning) << n->FullPath();
  }
}

TEST_F(NodStream, UnsavedFolderIsLeftOutAndMarksSkipIt) {
  TNod* a = Add<TNodFolder>(root.get(), "A");
  TNod* b = Add<TNodFolder>(root.get(), "B");
  Add<TNodFolder>(b, "Inside");
  b->MarkNotSaved();
  TVOD stream;
  ASSERT_TRUE(root->WriteRecords(stream, true));
  TVODRecord rec;
  Strings got;
  while (stream.ReadRecord(rec)) got.push_back(std::string(rec.Name()) + ":" + std::to_string(rec.Marks));
  // The root's name is itself ":", hence "::3". Mark 3 is first and last together: A gets both
  // because B, its only sibling, is not saved, and Inside goes with B.
  EXPECT_EQ(got, (Strings{"::3", "A:3"}));
  TVODRecord own;
  // Counting unsaved siblings too, B follows A, so A is first but not last.
  a->RecordOf(true, false, own);
  EXPECT_EQ(own.Marks, kMarkFirst);
  a->RecordOf(true, true, own);
  EXPECT_EQ(own.Marks, kFirstLast);
}

// Class ids 999 and 777 are unknown here, so the value type picks the class: a long gives a plain
// long node, no value gives a folder. The record's own class id is kept in the node, which is why
// ClassID still answers 999.
TEST_F(NodStream, UnknownClassLoadsByValueTypeAndIsWrittenBackAsRead) {
  TVOD stream;
  stream.AppendRecord(Rec(kFirstLast, 0xB5, 1, ":"), true);
  // The records below the root carry ids 5, 6 and 7, so Load has none to assign and the final save
  // can match these bytes exactly.
  stream.AppendRecord(LongRec(kMarkFirst, 0xB5, 999, "Counter", 4242, 5), true);
  stream.AppendRecord(Rec(kMarkLast, 0xB5, 777, "Group", 6), true);
  // Below the unknown group: a declared property of a known class.
  stream.AppendRecord(LongRec(kFirstLast, 0xB7, 20, "Setting", 12, 7), true);
  TNodRootPtr r = Load(std::string(stream.View()));
  TNod* counter = r->ChildByName("Counter");
  ASSERT_NE(counter, nullptr);
  EXPECT_TRUE(counter->IsA(TNodPlainLong::StaticClass()));
  EXPECT_EQ(counter->AsLong(), 4242);
  EXPECT_EQ(counter->ClassID(), 999);
  TNod* group = r->ChildByName("Group");
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->IsA(TNodFolder::StaticClass()));
  // What is declared below an unknown class cannot be judged: it stays.
  TNod* setting = group->ChildByName("Setting");
  ASSERT_NE(setting, nullptr);
  EXPECT_EQ(setting->ClassID(), 20);
  EXPECT_EQ(setting->AsLong(), 12);
  // The comparison covers flags and ids too, so the declared bit of Setting has to survive as
  // well.
  EXPECT_EQ(Save(r.get()), std::string(stream.View()));
}

TEST_F(NodStream, PropertyNoLongerDeclaredIsDropped) {
  TVOD stream;
  stream.AppendRecord(Rec(kFirstLast, 0xB5, 1, ":"), true);
  stream.AppendRecord(Rec(kFirstLast, 0xB5, 991, "Owner", 2), true);
  stream.AppendRecord(LongRec(kMarkFirst, 0xB7, 187, "Valeur", 60, 3), true);
  // 0x97 has the bit 0x02, which 0xB5 lacks: the declared bit. Obsolete had to be made, as the
  // owner has no such property, and a made node with that bit is deleted after its record is read.
  // UserMade is made in the same way but stays.
  stream.AppendRecord(LongRec(0, 0x97, 36, "Obsolete", 1, 4), true);
  stream.AppendRecord(LongRec(kMarkLast, 0xB5, 36, "UserMade", 2, 5), true);
  TNodRootPtr r = Load(std::string(stream.View()));
  auto* owner = NodCast<TTestOwner>(r->ChildByName("Owner"));
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->level, 60);
  EXPECT_EQ(owner->ChildByName("Obsolete"), nullptr);
  EXPECT_NE(owner->ChildByName("UserMade"), nullptr);
  // The owner's three declared properties and UserMade.
  EXPECT_EQ(owner->CountChildren(), 4);
}

TEST_F(NodStream, FlagsOfDeclaredAndFoundNodes) {
  auto* owner = Add<TTestOwner>(root.get(), "Owner");
  TNod* user = Add<TNodPlainLong>(owner, "User");
  // Must be done before the load, since the node's own flags decide whether the value 99 is
  // applied.
  owner->SetValueSettable(1, false);  // the class makes property 1 read-only
  TVOD stream;
  stream.AppendRecord(Rec(kFirstLast, 0xB5, 1, ":"), true);
  stream.AppendRecord(Rec(kFirstLast, 0xB5, 991, "Owner"), true);
  stream.AppendRecord(LongRec(kMarkFirst, 0xFF, 187, "Valeur", 99), true);
  stream.AppendRecord(LongRec(kMarkLast, 0x91, 36, "User", 3), true);
  root->SetLoading(true);
  ASSERT_TRUE(root->LoadFromStream(stream));
  root->SetLoading(false);
  // Worked out: 0x97 without 0x49 is 0x96, and 0xFF adds all of 0x49, giving 0xDF. The bit 0x20,
  // set in the record but not in the node, stays clear.
  TNod* value = owner->PropertyNode(1);
  // Declared: only saved, refresh and published come from the file.
  EXPECT_EQ(value->RawFlags(), (0x97 & ~0x49) | (0xFF & 0x49));
  // A value for a node that is not settable is not applied.
  EXPECT_EQ(owner->level, 0);
  // Found, not declared: the file's flags replace its own; 0x91 is not
  // settable, so the value stays too.
  EXPECT_EQ(user->RawFlags(), 0x91);
  // Flags are taken before the value is tried, so for a node that is not declared the record's own
  // flags decide whether its value 3 goes in.
  EXPECT_EQ(user->AsLong(), 0);
}

TEST_F(NodStream, IdsAreRestoredAndNumberingGoesOnAboveThem) {
  BuildSample(root.get());
  root->AssignMissingIDs();
  EXPECT_EQ(root->FirstChild()->NodId(), 1);
  const int32_t next = root->NextNodId();
  TNod* owner = root->ChildByName("Owner");
  // Leaves a wide gap above the other ids, so the next number after loading can only come from
  // this one: 5000 + 1.
  owner->SetNodId(5000);
  const std::string saved = Save(root.get());
  TNodRootPtr r = Load(saved);
  EXPECT_EQ(r->ChildByName("Owner")->NodId(), 5000);
  EXPECT_EQ(r->FindByID(5000), r->ChildByName("Owner"));
  EXPECT_EQ(r->NextNodId(), 5001);
  EXPECT_EQ(Add<TNodFolder>(r.get(), "After")->NodId(), 5001);
  EXPECT_GT(next, 1);
  // 0 means no id. The root itself has id 0, yet a search for 0 must not find it.
  EXPECT_EQ(r->FindByID(0), nullptr);
  EXPECT_EQ(r->FindByID(77777), nullptr);
}

TEST_F(NodStream, AssignMissingIdsNumbersDepthFirst) {
  TNod* a = Add<TNodFolder>(root.get(), "A");
  TNod* a1 = Add<TNodFolder>(a, "A1");
  TNod* b = Add<TNodFolder>(root.get(), "B");
  // The result is the number of nodes newly numbered. The root is not counted and keeps 0, and a
  // second call finds nothing left to do.
  EXPECT_EQ(root->AssignMissingIDs(), 3);
  EXPECT_EQ(a->NodId(), 1);
  EXPECT_EQ(a1->NodId(), 2);
  EXPECT_EQ(b->NodId(), 3);
  EXPECT_EQ(root->NodId(), 0);
  EXPECT_EQ(root->AssignMissingIDs(), 0);
}

TEST_F(NodStream, NamelessRecordsMatchByPositionAndMakeObjNames) {
  TVOD stream;
  TVODRecord r;
  MakeValueLong(r, 1);
  r.Marks = kFirstLast;
  // A short record holds marks and value only, so what follows has no name or class id to match
  // by.
  stream.AppendRecord(r, false);  // the root
  for (int i = 1; i <= 3; ++i) {
    MakeValueLong(r, i * 10);
    r.Marks = uint8_t((i == 1 ? kMarkFirst : 0) | (i == 3 ? kMarkLast : 0));
    stream.AppendRecord(r, false);
  }
  // The first child record takes this node by position. The list then ends, so records 2 and 3
  // make OBJ2 and OBJ3. Pass 2 finds no child for an empty name, so the values 10, 20 and 30 are
  // those applied in pass 1.
  TNod* existing = Add<TNodPlainLong>(root.get(), "Existing");
  ASSERT_TRUE(root->LoadFromStream(stream));
  EXPECT_EQ(existing->AsLong(), 10);
  TNod* second = root->ChildByName("OBJ2");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->AsLong(), 20);
  EXPECT_EQ(root->ChildByName("OBJ3")->AsLong(), 30);
  EXPECT_EQ(root->CountChildren(), 3);
}

// The first record names Y, which is a sibling of X, so reading it into X would give two nodes one
// name. A name that no sibling bears would be accepted. An empty stream fails earlier, as there is
// no record to look at.
TEST_F(NodStream, StreamOfAnotherNodeIsRefused) {
  TNod* x = Add<TNodFolder>(root.get(), "X");
  Add<TNodFolder>(root.get(), "Y");
  TVOD stream;
  stream.AppendRecord(Rec(kFirstLast, 0xB5, 2, "Y"), true);
  EXPECT_FALSE(x->LoadFromStream(stream));
  TVOD empty;
  EXPECT_FALSE(x->LoadFromStream(empty));
}

TEST_F(NodStream, RecordOfAnotherClassUnderATakenNameIsSkippedWithItsChildren) {
  // A plain long node holds the name, so the folder record matches nothing and cannot be made
  // either. Its child list must be skipped with it, or Child would be read as the next child of
  // the root. The load as a whole still succeeds.
  Add<TNodPlainLong>(root.get(), "Taken");
  TVOD stream;
  stream.AppendRecord(Rec(kFirstLast, 0xB5, 1, ":"), true);
  stream.AppendRecord(Rec(kMarkFirst, 0xB5, 2, "Taken"), true);
  stream.AppendRecord(Rec(kFirstLast, 0xB5, 2, "Child"), true);
  stream.AppendRecord(Rec(kMarkLast, 0xB5, 2, "Next"), true);
  ASSERT_TRUE(root->LoadFromStream(stream));
  EXPECT_EQ(root->ChildByName("Taken")->FirstChild(), nullptr);
  EXPECT_NE(root->ChildByName("Next"), nullptr);
  EXPECT_EQ(root->FindByPath(":Child"), nullptr);
}

TEST_F(NodStream, DuplicateMakesAStartedCopyWithNewIds) {
  root->ApplyAction(kActStart);
  // Numbers from 100 on make the copy's id easy to tell from those of T1 and V, which were made
  // first.
  root->SetNextNodId(100);
  TNod* t1 = Add<TNodFolder>(root.get(), "T1");
  Add<TNodPlainLong>(t1, "V")->SetLong(5);
  Add<TNodFolder>(root.get(), "Other");
  TNod* t2 = t1->Duplicate("T2");
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(t2->State(), kNodRunning);
  EXPECT_EQ(t2->Parent(), root.get());
  EXPECT_GT(t2->NodId(), 101);
  EXPECT_EQ(t2->ChildByName("V")->AsLong(), 5);
  EXPECT_NE(t2->ChildByName("V")->NodId(), t1->ChildByName("V")->NodId());
  // Three refusals: the name is taken, the name is empty, and the root has no parent to hold a
  // copy.
  EXPECT_EQ(t1->Duplicate("T1"), nullptr);
  EXPECT_EQ(t1->Duplicate(""), nullptr);
  EXPECT_EQ(root->Duplicate("R"), nullptr);
}

TEST_F(NodStream, InsertFromStreamReplacesWhenAsked) {
  TNod* t1 = Add<TNodFolder>(root.get(), "T1");
  Add<TNodPlainLong>(t1, "V")->SetLong(5);
  TVOD stream;
  // One stream serves all three insertions below, since InsertFromStream goes back to its start
  // each time.
  ASSERT_TRUE(t1->WriteRecords(stream, true));
  TNod* holder = Add<TNodFolder>(root.get(), "Holder");
  // The node in the way is known by an id and a child of its own: the copy
  // may well be made in the block it left.
  constexpr int32_t kMark = 4711;
  TNod* old = Add<TNodFolder>(holder, "Copy");
  old->SetNodId(kMark);
  Add<TNodPlainLong>(old, "OnlyInTheOld");
  // Without replace a taken name is refused before anything is changed, so the old node and its
  // child must still be there.
  EXPECT_EQ(holder->InsertFromStream(stream, "Copy", 0, false), nullptr);
  EXPECT_EQ(holder->ChildByName("Copy"), old);
  EXPECT_NE(old->ChildByName("OnlyInTheOld"), nullptr);
  TNod* copy = holder->InsertFromStream(stream, "Copy", 0, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->NodId(), kMark);
  EXPECT_EQ(root->FindByID(kMark), nullptr);
  EXPECT_EQ(holder->CountChildren(), 1);
  EXPECT_EQ(holder->ChildByName("Copy"), copy);
  EXPECT_EQ(copy->ChildByName("OnlyInTheOld"), nullptr);
  EXPECT_EQ(copy->ChildByName("V")->AsLong(), 5);
  // An empty name takes the one in the first record, T1. A creation mark other than 0 makes the
  // child through AddFixedChild, which is given the mark.
  TNod* named = holder->InsertFromStream(stream, "", -1, false);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->GetName().View(), "T1");
  EXPECT_EQ(named->CreationMark(), -1);
}

TEST_F(NodStream, WideFolderLoadsWithEveryChild) {
  TNod* wide = Add<TNodFolder>(root.get(), "Wide");
  // Made directly: AddChild would look for each name first.
  for (int i = 0; i < 10000; ++i) {
    TNod::Create(TNodPlainLong::StaticClass(), "N" + std::to_string(i), wide)->SetLong(i);
  }
  const std::string saved = Save(root.get());
  // Wide starts empty here, so names are searched directly until eight children exist; the index
  // is then built and extended with each child made. The second load below finds all 10000 in
  // place and builds the index at the first record.
  TNodRootPtr r = Load(saved);
  TNod* loaded = r->ChildByName("Wide");
  ASSERT_EQ(loaded->CountChildren(), 10000);
  EXPECT_EQ(loaded->ChildByName("N9999")->AsLong(), 9999);
  // Loading again into the same tree finds every child, makes none.
  TVOD stream(0, 1 << 20);
  stream.AppendStr(saved);
  // An equal count afterwards shows that every record found its node, by name and class id, and
  // left no extra one behind.
  const uint32_t live = r->LiveNodes();
  r->SetLoading(true);
  EXPECT_TRUE(r->LoadFromStream(stream));
  r->SetLoading(false);
  EXPECT_EQ(r->LiveNodes(), live);
}

TEST_F(NodStream, DeepNestingIsCutAtTheLimit) {
  TVOD stream;
  stream.AppendRecord(Rec(kFirstLast, 0xB5, 1, ":"), true);
  // Every record is first and last in its list, so each becomes the only child of the one before:
  // a chain of 1000.
  for (int i = 0; i < 1000; ++i) stream.AppendRecord(Rec(kFirstLast, 0xB5, 2, "D"), true);
  TNodRootPtr r = Load(std::string(stream.View()));
  int depth = 0;
  for (TNod* n = r->FirstChild(); n != nullptr; n = n->FirstChild()) ++depth;
  // The root is at depth 0 and a node at depth 100 has its child list skipped, so the D nodes at
  // depths 1 to 100 remain.
  EXPECT_EQ(depth, kNodLoadMaxDepth);
}

TEST_F(NodStream, LoadHookSeesEachStep) {
  BuildSample(root.get());
  const std::string saved = Save(root.get());
  Strings seen;
  // The hook is given the parent with code 1, but the node itself with codes 2 and 3, so filtering
  // on "Owner" shows both roles.
  TNodRootPtr r = TNodRoot::CreateRoot([&](TNod* node, TVODRecord& rec, int code) {
    if (code == kLoadBeforeChild && rec.Name() == "Renamed") rec.SetName("Renamed2");
    if (node->GetName().View() == "Owner" || code == kLoadBeforeContainer ||
        code == kLoadAfterContainer) {
      seen.push_back(std::to_string(code) + " " + node->GetName().Str());
    }
  });
  auto container = CreateVZ4From(nullptr);
  TVOD body;
  body.AppendStr(saved);
  container->AppendBuffer(&body);
  ASSERT_TRUE(container->Pack());
  r->SetLoading(true);
  ASSERT_TRUE(r->LoadFromVZ4(container.get()));
  r->SetLoading(false);
  // Code 1 comes three times, once for each of the owner's properties. Pass 2 starts only when
  // pass 1 has read the whole tree, so code 3 follows them.
  EXPECT_EQ(seen, (Strings{"0 :", "2 Owner", "1 Owner", "1 Owner", "1 Owner", "3 Owner", "4 :"}));
  EXPECT_EQ(r->FileVersion(), 10 << 24 | 2 << 16 | 3 << 8 | 2);
  EXPECT_EQ(r->CurrentContainer(), nullptr);
}

TEST_F(NodStream, NameChangedByTheHookBeforeMatchingIsTaken) {
  TVOD stream;
  stream.AppendRecord(Rec(kFirstLast, 0xB5, 1, ":"), true);
  stream.AppendRecord(Rec(kMarkFirst, 0xB5, 2, "OldName"), true);
  stream.AppendRecord(Rec(kMarkLast, 0xB5, 2, "Kept"), true);
  TNodRootPtr r = TNodRoot::CreateRoot([](TNod*, TVODRecord& rec, int code) {
    if (code == kLoadBeforeChild && rec.Name() == "OldName") rec.SetName("NewName");
  });
  // Made before the load and of the class the record names, since matching needs both name and
  // class id. Getting this same node back shows that it was matched and not made anew.
  TNod* existing = r->AddChild(TNodFolder::StaticClass(), "NewName", false);
  r->SetLoading(true);
  ASSERT_TRUE(r->LoadFromStream(stream));
  r->SetLoading(false);
  EXPECT_EQ(r->ChildByName("NewName"), existing);
  EXPECT_EQ(r->ChildByName("OldName"), nullptr);
  EXPECT_EQ(r->CountChildren(), 2);
}

TEST_F(NodStream, StructureFileThroughTheStore) {
  EXPECT_FALSE(root->SaveStructure());  // no store
  // Until a store is set, saving fails.
  root->SetStructureStore(&store);
  BuildSample(root.get());
  root->AssignMissingIDs();
  root->SetStationText4("Label of the file");
  root->SetStationText1("A comment");
  ASSERT_TRUE(root->SaveStructure());
  EXPECT_EQ(store.states, (std::vector<uint8_t>{7}));
  EXPECT_EQ(root->StructureSize(), store.file.size());
  // The saving state must be off again once SaveStructure returns.
  EXPECT_FALSE(root->Saving());

  TNodRootPtr r = TNodRoot::CreateRoot();
  r->SetStructureStore(&store);
  ASSERT_TRUE(r->LoadStructure());
  EXPECT_FALSE(r->Loading());
  EXPECT_EQ(r->StationText4(), "Label of the file");
  EXPECT_EQ(r->StationText1(), "A comment");
  EXPECT_EQ(r->StructureSize(), store.file.size());
  // Ids were assigned before the first save, so both trees must give the same bytes.
  EXPECT_EQ(Save(r.get()), Save(root.get()));

  // A damaged file reads as none; the tree keeps what it had, with ids.
  store.file[store.file.size() / 2] ^= 0x55;
  TNodRootPtr damaged = TNodRoot::CreateRoot();
  Add<TNodFolder>(damaged.get(), "Built");
  damaged->SetStructureStore(&store);
  // A failed load still numbers the nodes already in the tree, so Built gets id 1, and the size of
  // the structure is reported as 0.
  EXPECT_FALSE(damaged->LoadStructure());
  EXPECT_EQ(damaged->StructureSize(), 0u);
  EXPECT_EQ(damaged->ChildByName("Built")->NodId(), 1);
}

}  // namespace
}  // namespace core_test
