/*
 * Checks the start of the station tree and the converter for older structure files. The first
 * tests call BuildStationTree on the fixture, then inspect the skeleton, the hardware node's
 * children and the properties that accept writes. The converter tests pass hand-made records
 * straight to ConvertOnLoad, so they need no old file. They share the fixture's root and the
 * converter's state, which fixes the order: build the tree, call BeginLoad with a version, pass
 * the records, then call EndLoad.
 */
#include "station/station_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/buffer.h"
#include "kernel/lib/vod_record.h"
#include "station/station_test_fixture.h"
#include "links/core/connexion.h"
#include "links/core/net_ip.h"
#include "tree/groups/attribute_model.h"
#include "tree/journal/jrnl_node.h"
#include "tree/system/process_node.h"
#include "tree/core/class_registry.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/values/links.h"

namespace {

using station_test::StationFixture;

constexpr uint32_t Version(uint32_t major, uint32_t minor, uint32_t patch, uint32_t kind) {
  return major << 24 | minor << 16 | patch << 8 | kind;
}

// Gives midnight at the start of the day, so Date(2013, 7, 1) is the first moment of July and a
// limit can be tested to the day.
int32_t Date(int year, int month, int day) {
  return DateRecToSecs(MakeDateRec(year, month, day, 0, 0, 0, 0));
}

// Lists direct children in sibling order, so comparing the result checks their order as well as
// their names.
std::vector<std::string> ChildNames(const TNod* node) {
  std::vector<std::string> names;
  for (TNod* c = node->FirstChild(); c != nullptr; c = c->NextSibling()) {
    names.push_back(c->GetName().Str());
  }
  return names;
}

// A node class known to the converter by name only, as the balance
// resource is.
class TTestBalance : public TNodFolder {
 public:
  // The class name given here, not the C++ type name, makes the node count as a balance. The
  // static is built on the first call and shared afterwards. The lambda can use the protected
  // constructor because it is written inside a member function.
  static const TNodClass& StaticClass() {
    static const TNodClass cls("TNodBilan", &TNodFolder::StaticClass(),
                               []() -> TNod* { return new TTestBalance(); }, &TNodFolder::Describe);
    return cls;
  }
  const TNodClass& Class() const override { return StaticClass(); }

 protected:
  TTestBalance() = default;
};

TEST_F(StationFixture, AFirstStartGivesTheSkeletonInItsOrderAllRunning) {
  root = BuildStationTree();
  ASSERT_TRUE(root);
  EXPECT_EQ(ChildNames(root.get()), (std::vector<std::string>{"Net", "System", "WEB", "brix"}));
  for (TNod* c = root->FirstChild(); c != nullptr; c = c->NextSibling()) {
    EXPECT_EQ(c->State(), kNodRunning) << c->GetName().Str();
  }
  // The whole byte is compared here, while the next check masks out the top bit: 0xB7 without it
  // is 0x37, and clearing the "settable" bit 0x20 leaves 0x17.
  EXPECT_EQ(root->FirstChild()->RawFlags(), 0x87);
  // Declared 0xB7; its start clears "settable" (its value is never written).
  EXPECT_EQ(root->ChildAt(2)->RawFlags() & 0x7F, 0x17);
  // ChildAt counts from 1, so 3 is WEB and the 2 used above is System.
  EXPECT_EQ(ChildNames(root->ChildAt(3)),
            (std::vector<std::string>{"ReadAcces", "WriteAcces", "LIB~GIF", "LIB~JPG", "LIB~PNG",
                                      "LIB~ICO", "LIB~JS", "LIB~CAB", "LIB~CSS", "LIB~HTM", "IMG",
                                      "VIL", "VIL~GIF", "WebService", "ActiveX", "RIA"}));
  EXPECT_NE(root->FindByPath(":WEB.ActiveX.Param"), nullptr);
  // The start pages of the rich applications, made again at every start.
  EXPECT_NE(root->FindByPath(":WEB.RIA.grapher.Latest.indext~html"), nullptr);
  EXPECT_FALSE(root->FindByPath(":WEB.RIA")->IsSaved());
  EXPECT_FALSE(root->FindByPath(":WEB.RIA.grapher")->IsSaved());
  EXPECT_EQ(root->ChildAt(3)->ClassID(), 8);

  // The hardware node and its children.
  TNodHard* hard_node = HardNode();
  ASSERT_NE(hard_node, nullptr);
  EXPECT_EQ(hard_node, root->FirstChild());
  EXPECT_EQ(ChildNames(hard_node), (std::vector<std::string>{"NextID", "Monitor", "FlashDisk",
                                                             "TCPIP", "LAN", "COM1Std", "KelBUS"}));
  EXPECT_EQ(hard_node->ViewLevel(), 3);
  EXPECT_EQ(hard_node->Picture(), kPictureBrixIO);
  EXPECT_EQ(hard_node->FindByPath(".TCPIP")->ClassID(), 101);
  EXPECT_EQ(hard_node->SerialLink()->ClassID(), 97);
  TNod* lan = hard_node->FindByPath(".LAN");
  ASSERT_NE(lan, nullptr);
  // Children of other classes are skipped by the cast. A connection whose value is false gets "
  // off" after its name, so one comparison covers names, order and enabled state.
  std::vector<std::string> connections;
  for (TNod* c = lan->FirstChild(); c != nullptr; c = c->NextSibling()) {
    if (auto* cnx = NodCast<TNodConnexionTCP>(c)) {
      connections.push_back(c->GetName().Str() + (cnx->AsBoolean() ? "" : " off"));
    }
  }
  EXPECT_EQ(connections, (std::vector<std::string>{"FTP", "TELNET", "HTTP", "VOP", "SMTP off", "DNS"}));
  EXPECT_TRUE(lan->AsBoolean());
  EXPECT_EQ(hard_node->HttpServerPort(), 80);

  // The flash store became the board host's.
  EXPECT_EQ(hard->FlashStore(), hard_node->FlashStore());
  // The process node and the journal it declares.
  EXPECT_NE(ProcessNode(), nullptr);
  EXPECT_NE(NodCast<TNodJrnlRAM>(root->FindByPath(":brix.JRNL")), nullptr);
  // The System node's platform property reads "PC Windows" and refuses writes.
  TNod* platform = root->ChildAt(2)->PropertyNode(kSysChildHard);
  ASSERT_NE(NodCast<TNodHardSystem>(platform), nullptr);
  EXPECT_EQ(platform->AsText(), "PC Windows");
  EXPECT_FALSE(platform->SetText("Other"));
  EXPECT_EQ(platform->GetCaption(), platform->FullPath());
}

TEST_F(StationFixture, TheSerialModeReplacesTheSerialLinkBothWays) {
  root = BuildStationTree();
  TNod* mode = root->FindByPath(":Net.COM1Std");
  ASSERT_NE(mode, nullptr);
  EXPECT_FALSE(mode->AsBoolean());
  ASSERT_TRUE(mode->SetBoolean(true));
  EXPECT_EQ(root->FindByPath(":Net.KelBUS"), nullptr);
  TNod* com1 = root->FindByPath(":Net.COM1");
  ASSERT_NE(com1, nullptr);
  EXPECT_EQ(com1->ClassID(), 96);
  // The new link is made while the tree is already running, so the mode change itself has to start
  // it.
  EXPECT_EQ(com1->State(), kNodRunning);
  ASSERT_TRUE(mode->SetBoolean(false));
  EXPECT_EQ(root->FindByPath(":Net.COM1"), nullptr);
  EXPECT_NE(root->FindByPath(":Net.KelBUS"), nullptr);
}

TEST_F(StationFixture, HardwareNodeProperties) {
  root = BuildStationTree();
  TNod* next_id = root->FindByPath(":Net.NextID");
  ASSERT_NE(next_id, nullptr);
  EXPECT_EQ(next_id->AsLong(), root->NextNodId());
  // A negative id is accepted but becomes 0, so a true result does not mean the value was kept as
  // given.
  EXPECT_TRUE(next_id->SetLong(-5));
  EXPECT_EQ(root->NextNodId(), 0);
  EXPECT_TRUE(next_id->SetLong(5000));
  EXPECT_EQ(root->NextNodId(), 5000);

  TNodHard* hard_node = HardNode();
  // Port 0 is refused and leaves 80 in place.
  EXPECT_FALSE(hard_node->SetHttpPort(0));
  EXPECT_EQ(hard_node->HttpServerPort(), 80);
  EXPECT_TRUE(hard_node->SetHttpPort(8080));
  EXPECT_EQ(hard_node->HttpServerPort(), 8080);
  EXPECT_EQ(hard_node->FindByPath(".LAN.HTTP.HotePort")->AsLong(), 8080);
}

TEST_F(StationFixture, ConverterStateByFileVersionAndDate) {
  struct TCase {
    uint32_t version;
    int32_t date;
    uint8_t state;
  };
  const TCase cases[] = {
      {Version(10, 2, 3, 2), Date(2023, 9, 14), kConvertNone},  // this program's files
      {Version(0, 9, 0, 0), Date(2005, 1, 1), kConvertBefore150},
      {Version(1, 4, 255, 255), 0, kConvertBefore150},
      {Version(1, 5, 0, 0), 0, kConvertBefore700},
      {Version(6, 255, 0, 0), 0, kConvertBefore700},
      {Version(7, 0, 0, 0), 0, kConvertNone},
      {Version(7, 0, 0, 1), Date(2013, 6, 30), kConvertEarly7001},
      {Version(7, 0, 0, 1), Date(2013, 7, 1), kConvertNone},
      {Version(7, 0, 0, 2), Date(2013, 6, 30), kConvertNone},
      {Version(10, 0, 2, 0), 0, kConvert1002},
      {Version(10, 0, 3, 0), 0, kConvert1002},
      {Version(10, 0, 4, 0), 0, kConvertNone},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ConverterStateFor(c.version, c.date), c.state) << std::hex << c.version;
  }
}

// Drives the converter by hand. BeginLoad writes to root, so the tree must exist first, and the
// state it sets lasts until EndLoad.
class ConverterTest : public StationFixture {
 protected:
  // Starts a load of a file of that version: the hook sees code 0.
  void BeginLoad(uint32_t version, int32_t date = 0) {
    // This must come before the hook call: the record passed with it is empty, so the root is
    // where the hook finds the version and date.
    root->SetFileVersion(date, int32_t(version));
    TVODRecord none;
    ClearVODRecord(none);
    ConvertOnLoad(root.get(), none, kLoadBeforeContainer);
  }
  // Returns the state to kConvertNone, so one version's rules do not carry over into the next
  // load.
  void EndLoad() {
    TVODRecord none;
    ClearVODRecord(none);
    ConvertOnLoad(root.get(), none, kLoadAfterContainer);
  }
};

TEST_F(ConverterTest, OldAttributeMemberNamesAndConnectionClassIds) {
  root = BuildStationTree();
  TNod* folder = root->NextInTreeOfClass(root.get(), TNodAttribFolder::StaticClass());
  ASSERT_NE(folder, nullptr);
  // Old names count from 001 and member indexes from 0, so ATB005 is member 4.
  const std::string member4 = TNodAttribFolder::MemberName(folder, 4);

  BeginLoad(Version(0, 9, 0, 0));
  EXPECT_EQ(ConverterState(), kConvertBefore150);
  TVODRecord rec;
  ClearVODRecord(rec);
  rec.SetName("ATB005");
  ConvertOnLoad(folder, rec, kLoadBeforeChild);
  EXPECT_EQ(rec.Name(), member4);
  rec.SetName("ATB1001");  // out of range: kept
  ConvertOnLoad(folder, rec, kLoadBeforeChild);
  EXPECT_EQ(rec.Name(), "ATB1001");
  rec.SetName("ATB005");  // not below an attribute folder: kept
  ConvertOnLoad(root->FirstChild(), rec, kLoadBeforeChild);
  EXPECT_EQ(rec.Name(), "ATB005");
  EndLoad();
  EXPECT_EQ(ConverterState(), kConvertNone);

  // A file of this program is read unchanged.
  BeginLoad(Version(10, 2, 3, 2));
  // Name and folder are those of the first case, so the file version alone makes the difference.
  rec.SetName("ATB005");
  ConvertOnLoad(folder, rec, kLoadBeforeChild);
  EXPECT_EQ(rec.Name(), "ATB005");
  EndLoad();
}

// A user's terminal profile goes by two names: the one stored by this
// program and the other, read into the same child.
TEST_F(ConverterTest, AUsersTerminalProfileIsReadUnderEitherName) {
  root = BuildStationTree();
  TNod* users = root->NextInTreeOfClass(root.get(), TNodFolderUser::StaticClass());
  ASSERT_NE(users, nullptr);
  TNod* user = users->AddChild(TNodUser::StaticClass(), "eve", true);
  ASSERT_NE(user, nullptr);
  // The first version gives kConvertNone and the second kConvertBefore700, so this renaming must
  // not depend on a conversion state being set.
  for (uint32_t version : {Version(10, 2, 3, 2), Version(1, 5, 0, 0)}) {
    BeginLoad(version);
    TVODRecord rec;
    ClearVODRecord(rec);
    rec.SetName("DOLMEC2");
    ConvertOnLoad(user, rec, kLoadBeforeChild);
    EXPECT_EQ(rec.Name(), "VARAVA2");
    rec.SetName("DOLMEC2");  // a child of another node keeps its name
    ConvertOnLoad(users, rec, kLoadBeforeChild);
    EXPECT_EQ(rec.Name(), "DOLMEC2");
    EndLoad();
  }
}

TEST_F(ConverterTest, EarlySevenFilesMapTwoClassIds) {
  root = BuildStationTree();
  for (const int32_t date : {Date(2013, 6, 30), Date(2013, 7, 1)}) {
    BeginLoad(Version(7, 0, 0, 1), date);
    const bool early = date < Date(2013, 7, 1);
    // In the early file 157 becomes 172 and 158 becomes 173. The neighbouring 156 must pass
    // unchanged with either date.
    for (const auto& [from, to] : {std::pair{157, 172}, std::pair{158, 173}, std::pair{156, 156}}) {
      TVODRecord rec;
      ClearVODRecord(rec);
      rec.ClassId = from;
      ConvertOnLoad(root.get(), rec, kLoadBeforeChild);
      EXPECT_EQ(rec.ClassId, early ? to : from) << from;
    }
    EndLoad();
  }
}

TEST_F(ConverterTest, OldAliasesToAttributeMembersAndOldSetTexts) {
  root = BuildStationTree();
  TNod* folder = root->FindByPath(":System.Attribute")->NextInTreeOfClass(
      root->FindByPath(":System.Attribute"), TNodAttribFolder::StaticClass());
  ASSERT_NE(folder, nullptr);
  TNod* alias = root->FindByPath(":brix.LIB")->AddChild(TNodAlias::StaticClass(), "A1", true);
  ASSERT_NE(alias, nullptr);

  BeginLoad(Version(1, 0, 0, 0));
  TVODRecord rec;
  // Only the ATB005 part may change; the folder's path before it and ".Title" after it must come
  // back as they were.
  MakeValueString(rec, folder->FullPath() + ".ATB005.Title");
  rec.NodId = 77;
  ConvertOnLoad(alias, rec, kLoadPass2Record);
  EXPECT_EQ(rec.ValueType, kVtString);
  EXPECT_EQ(rec.Text(), folder->FullPath() + "." + TNodAttribFolder::MemberName(folder, 4) + ".Title");
  EXPECT_EQ(rec.NodId, 77);  // the record's id is kept

  // The path has the same shape but leads to no attribute folder in this tree, so there is no
  // member name to put in.
  MakeValueString(rec, ":Other.Attribute.X.ATB005");
  ConvertOnLoad(alias, rec, kLoadPass2Record);
  EXPECT_EQ(rec.Text(), ":Other.Attribute.X.ATB005");

  // An old raw set text: byte 0 = 0x05 holds members 0 and 2.
  auto* set_prop = NodCast<TNodPropAttribSet>(
      root->NextInTreeOfClass(root.get(), TNodPropAttribSet::StaticClass()));
  ASSERT_NE(set_prop, nullptr);
  // 0x05 is 1 + 4, hence bits 0 and 2. The record goes in as a string and comes out as a blob, so
  // its type and pointer are checked before the bytes are read.
  MakeValueString(rec, std::string(1, '\x05'));
  ConvertOnLoad(set_prop, rec, kLoadPass2Record);
  ASSERT_EQ(rec.ValueType, kVtBLOB);
  ASSERT_NE(rec.Blob, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.Blob->Data()), rec.Blob->Count()),
            AttribSetText(AttribSetFromLegacy(std::string(1, '\x05')), set_prop->MemberCount(),
                          false));
  EndLoad();
}

TEST_F(ConverterTest, BalanceRecordsKeepTheFirst160BytesOfEachEntry) {
  root = BuildStationTree();
  TNod* balance =
      root->FindByPath(":brix.LIB")->AddChild(TTestBalance::StaticClass(), "Bilan", true);
  ASSERT_NE(balance, nullptr);
  TNod* blob = balance->AddChild(TNodPropVirtualBLOB::StaticClass(), "Data", true);
  ASSERT_NE(blob, nullptr);

  TBuffer data;
  // Each entry is 400 bytes. Entry 0 holds 160 bytes of 1 and then 240 of 2; entry 1 holds 17 and
  // then 18. An even value among the first 320 bytes of the result would thus come from a part
  // that should be gone.
  for (int entry = 0; entry < 2; ++entry) {
    for (int i = 0; i < 400; ++i) data.AppendByte(uint8_t(entry * 16 + (i < 160 ? 1 : 2)));
  }
  data.AppendStr("tail");  // not a whole entry: stays
  BeginLoad(Version(10, 0, 3, 0));
  TVODRecord rec;
  // The record points at this buffer and the converter shortens it in place, so data itself can be
  // inspected after the call.
  MakeValueBLOB(rec, &data);
  rec.NodId = 12;
  rec.SetName("Data");
  ConvertOnLoad(blob, rec, kLoadPass2Record);
  ASSERT_EQ(data.Count(), 324u);
  // Byte 159 must be 1 and byte 160 must be 17: the second entry moves from offset 400 to 160, and
  // the four bytes of "tail" follow at 320.
  for (uint32_t i = 0; i < 320; ++i) {
    ASSERT_EQ(data.Data()[i], uint8_t((i / 160) * 16 + 1)) << i;
  }
  EXPECT_EQ(rec.Blob, &data);
  EXPECT_EQ(rec.NodId, 0);
  EXPECT_EQ(rec.Name(), "Data");

  // Below another class nothing changes.
  TBuffer other;
  // 800 bytes make two whole entries, so the size would allow shortening; the parent, which is not
  // a balance, is what prevents it.
  for (int i = 0; i < 800; ++i) other.AppendByte(1);
  TNod* plain = root->FindByPath(":brix.LIB")->AddChild(TNodPropVirtualBLOB::StaticClass(), "P", true);
  MakeValueBLOB(rec, &other);
  ConvertOnLoad(plain, rec, kLoadPass2Record);
  EXPECT_EQ(other.Count(), 800u);
  EndLoad();
}

TEST_F(ConverterTest, OldChannelNamesOfEnergyNodes) {
  root = BuildStationTree();
  TNod* ress = root->FindByPath(":brix.RESS");
  ASSERT_NE(ress, nullptr);
  TNod* node = ress->AddChild(NodClassByID(149), "NEMTri1", true);
  ASSERT_NE(node, nullptr);
  BeginLoad(Version(6, 0, 0, 0));
  // The node passed to the hook is the parent and the record carries the child's name. "Mine" is
  // no old channel name, so it must be kept.
  for (const auto& [old_name, name] :
       {std::pair{"wh_l2", "Active_Energy_2"}, std::pair{"Hz", "Frequency"}, std::pair{"Mine", "Mine"}}) {
    TVODRecord rec;
    ClearVODRecord(rec);
    rec.SetName(old_name);
    ConvertOnLoad(node, rec, kLoadBeforeChild);
    EXPECT_EQ(rec.Name(), name) << old_name;
  }
  EndLoad();
}

}  // namespace
