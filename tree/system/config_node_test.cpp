/*
 * Checks the way from the store to the nodes and back on a small tree, with test classes in place
 * of the network nodes. A typical test puts a store text into the fixture's hardware object, lets
 * the scheduler pass and then looks at the nodes, the report and the counts of writes and flushes.
 * Some tests call ApplyConfig directly, since the node applies the store by itself only once per
 * start. The last group needs no tree and checks the text functions alone, from tables of cases.
 */
#include "tree/system/config_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree/core/service_guard.h"
#include "tree/system/config_net.h"
#include "tree/system/system_test_fixture.h"
#include "tree/values/typed_props.h"

namespace {

using system_test::SystemFixture;

// Stand-ins for the link layer's nodes that the store's network keys reach:
// the TCP/IP stack (DNS servers in properties 3 and 4) and a connection
// (port in property 21).
class TNodTestStack : public TNodFolder {
  BRIXY_NOD_CLASS(TNodTestStack)

 public:
  void Action(int action) override {
    TNodFolder::Action(action);
    if (action != kActCreate) return;
    // The indexes must match those that TConfigNetTree computes from the server number: 3 for
    // server 1 and 4 for server 2.
    DeclareProperty(3, TNodPropString::StaticClass(), 183, 0);
    DeclareProperty(4, TNodPropString::StaticClass(), 183, 0);
  }
  TNodName PropertyName(int32_t index) const override {
    return index == 3 ? TNodName("DNS1") : TNodName("DNS2");
  }

 protected:
  TNodTestStack() = default;
};
BRIXY_NOD_CLASS_DEFINE(TNodTestStack, TNodFolder)

class TNodTestConnection : public TNodFolder {
  BRIXY_NOD_CLASS(TNodTestConnection)

 public:
  void Action(int action) override {
    TNodFolder::Action(action);
    // Index 21 is the one TConfigNetTree reads and writes as the port.
    if (action == kActCreate) DeclareProperty(21, TNodPropLong::StaticClass(), 183, 0);
  }
  TNodName PropertyName(int32_t) const override { return TNodName("HotePort"); }

 protected:
  TNodTestConnection() = default;
};
BRIXY_NOD_CLASS_DEFINE(TNodTestConnection, TNodFolder)

class ConfigTest : public SystemFixture {
 protected:
  // Sets up the nodes that the fixed paths of TConfigNetTree lead to. Port 80 is the starting
  // value by which later tests see that nothing has touched the connection.
  void BuildBeforeStart() override {
    TNod* net = root->DeclareProperty(1, TNodFolder::StaticClass(), 0x87, 44132);
    stack = net->AddChild(TNodTestStack::StaticClass(), "TCPIP", false);
    TNod* lan = net->AddChild(TNodFolder::StaticClass(), "LAN", false);
    http = lan->AddChild(TNodTestConnection::StaticClass(), "HTTP", false);
    http->SetChildLong(21, 80);
  }
  void TearDown() override {
    SystemFixture::TearDown();
  }
  // A store text from lines, each ended by CR.
  static std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
      text += line;
      text += '\r';
    }
    return text;
  }
  TNodConfig* Config() const { return ConfigNode(); }

  // Not owners: the nodes belong to the tree, so these pointers are dead after root.reset() until
  // BuildBeforeStart sets them again.
  TNod* stack = nullptr;
  TNod* http = nullptr;
};

// Of the six SYSTEM keys five are counted: IP_ADD is only kept for the page and skips the count.
// The COM line is not read at all.
TEST_F(ConfigTest, SystemKeysReachTheirNodesOnTheFirstPass) {
  hard->SetIniText(Lines({"SYSTEM.IDENTITY=Pump \"North\"", "SYSTEM.LABEL=north side",
                          "SYSTEM.IP_DNS1=192.168.1.1", "SYSTEM.IP_DNS2=10.0.0.9",
                          "SYSTEM.HTTP_PORT=8080", "SYSTEM.IP_ADD=1.2.3.4",
                          "COM.HTTPDefPort=81"}));
  EXPECT_FALSE(Config()->Applied());
  Pass();
  EXPECT_TRUE(Config()->Applied());
  // ApplyConfig hands over the raw text, so the quotes here and the blank in the label are dealt
  // with behind it, where the value is set.
  EXPECT_EQ(Sys(kSysPropIdentity)->AsText(), "Pump North");
  EXPECT_EQ(Sys(kSysPropLabel)->AsText(), "north_side");
  EXPECT_EQ(stack->ChildText(3), "192.168.1.1");
  EXPECT_EQ(stack->ChildText(4), "10.0.0.9");
  EXPECT_EQ(http->ChildLong(21), 8080);
  EXPECT_EQ(Config()->LastReport().SystemKeys, 5);
  // Nothing was rewritten, so nothing was flushed.
  EXPECT_FALSE(Config()->LastReport().Flushed);
  EXPECT_EQ(hard->flushes, 0);
}

// 80 characters are cut to 63 and 40 to 31, although ApplyConfig itself does not limit the length.
TEST_F(ConfigTest, IdentityAndLabelKeepTheirLimits) {
  hard->SetIniText(Lines({"SYSTEM.IDENTITY=" + std::string(80, 'i'),
                          "SYSTEM.LABEL=" + std::string(40, 'l')}));
  Pass();
  EXPECT_EQ(StationTexts().Identity(), std::string(63, 'i'));
  EXPECT_EQ(StationTexts().Label(), std::string(31, 'l'));
}

// ApplyConfig is called directly because each text needs an application of its own. The first
// three texts all yield port 0, which is skipped; 70000 is clamped instead.
TEST_F(ConfigTest, HttpPortZeroOrNotANumberChangesNothing) {
  for (const char* text : {"SYSTEM.HTTP_PORT=0", "SYSTEM.HTTP_PORT=web", "SYSTEM.HTTP_PORT="}) {
    hard->SetIniText(Lines({text}));
    Config()->ApplyConfig();
    EXPECT_EQ(http->ChildLong(21), 80) << text;
  }
  hard->SetIniText(Lines({"SYSTEM.HTTP_PORT=70000"}));
  Config()->ApplyConfig();
  EXPECT_EQ(http->ChildLong(21), 65535);
}

TEST_F(ConfigTest, NetworkHooksTakeThePlaceOfTheTree) {
  // Takes the port and the DNS servers; the connection's port as the tree
  // has it.
  class TFakeConfigNet : public TConfigNetTree {
   public:
    bool SetHttpPort(uint16_t p) override {
      port = p;
      return true;
    }
    bool SetDnsServer(int which, uint32_t address) override {
      dns.push_back(uint32_t(which) << 24 | (address & 0xFF));
      return true;
    }
    uint16_t port = 0;
    std::vector<uint32_t> dns;
  } net;
  // Declared after the fake, so it is destroyed first, while the fake still exists.
  TServiceGuard<TConfigNet> guard(SetConfigNet, ConfigNet, &net);
  hard->SetIniText(Lines({"SYSTEM.HTTP_PORT=8081", "SYSTEM.IP_DNS2=9.9.9.7"}));
  Pass();
  EXPECT_EQ(net.port, 8081);
  EXPECT_EQ(net.dns, (std::vector<uint32_t>{0x02000007}));
  // The override does not call the base class, so the port in the tree must stay at 80.
  EXPECT_EQ(http->ChildLong(21), 80);
}

// An empty name is not the same as an absent key: only the key that is present gets the default
// name, and that rewrite causes the one flush.
TEST_F(ConfigTest, EmptyStructureFileNameIsRewrittenAndFlushed) {
  hard->SetIniText(Lines({"SYSTEM.FILE_VZ4="}));
  Pass();
  EXPECT_EQ(hard->IniReadString("SYSTEM", "FILE_VZ4", "_HS_"), "Structure.VZ4");
  EXPECT_TRUE(Config()->LastReport().Flushed);
  EXPECT_EQ(hard->flushes, 1);
}

TEST_F(ConfigTest, StructureFileOfAnotherKindIsRenamedUnderItsBareName) {
  // The content serves as a mark: finding it under the new name shows that the file was moved, not
  // created afresh.
  hard->files["Site.bin"] = "tree";
  hard->SetIniText(Lines({"SYSTEM.FILE_VZ4=Site.bin"}));
  Pass();
  EXPECT_EQ(hard->files.count("Site.bin"), 0u);
  EXPECT_EQ(hard->files["Site.VZ4"], "tree");
  // No directory in front: the flash store keeps bare names.
  EXPECT_EQ(hard->StructureFileName(), "Site.VZ4");
  EXPECT_EQ(hard->IniReadString("SYSTEM", "FILE_VZ4", "_HS_"), "Site.VZ4");
  EXPECT_EQ(hard->flushes, 1);
}

// The extension is compared without regard to case, so "site.vz4" already fits. "Missing.bin" does
// not, but there is no such file to rename, so the key and the structure file name must both stay.
TEST_F(ConfigTest, StructureFileLeftAloneWhenItsKindFitsOrTheRenameFails) {
  hard->SetIniText(Lines({"SYSTEM.FILE_VZ4=site.vz4"}));
  Config()->ApplyConfig();
  hard->SetIniText(Lines({"SYSTEM.FILE_VZ4=Missing.bin"}));
  Config()->ApplyConfig();
  EXPECT_EQ(hard->IniReadString("SYSTEM", "FILE_VZ4", "_HS_"), "Missing.bin");
  EXPECT_EQ(hard->StructureFileName(), "Structure.VZ4");
  EXPECT_EQ(hard->flushes, 0);
}

TEST_F(ConfigTest, UserLinesSetSettableNodesOnly) {
  // The lines take every route through ApplyConfig: three are applied, one is refused, one
  // rejected, and two are unknown, one for its path and one for its missing "=". The literal with
  // the control character is split in two because the "De" that follows would otherwise be read as
  // part of the hex escape.
  hard->SetIniText(Lines({"USER.:System.Pref.Ping=True", "USER.:System.Mail=ops@site=extra=more",
                          "USER.:System.Id=12345", "USER.:System.Nowhere=1",
                          "USER.no value here", "USER.:System.Pref.DOTest\x01" "Delay=45",
                          "USER.:System.Structure.File=not a structure file"}));
  Pass();
  const TConfigReport& report = Config()->LastReport();
  EXPECT_TRUE(Sys(kSysChildPref)->ChildBoolean(kPrefPropPing));
  // The value ends at the second "=", so "=extra=more" is dropped.
  EXPECT_EQ(StationTexts().Mail(), "ops@site");
  EXPECT_EQ(Sys(kSysChildPref)->ChildLong(kPrefPropDOTestDelay), 45);
  EXPECT_EQ(report.UserApplied, 3);
  // "Id" is read-only: the line is refused, not forced.
  EXPECT_EQ(report.Refused, (std::vector<std::string>{":System.Id"}));
  EXPECT_EQ(Sys(kSysPropId)->AsText(), "#####-#####");
  EXPECT_EQ(report.Unknown, (std::vector<std::string>{":System.Nowhere", "no value here"}));
  // Settable, but the node refuses a value that is not a structure file.
  EXPECT_EQ(report.Rejected, (std::vector<std::string>{":System.Structure.File"}));
  EXPECT_EQ(hard->config_saves, 0);
}

// The structure file is saved with Ping off while the store says on. Loading must come before the
// pass, as at a real start, for the store to have the last word.
TEST_F(ConfigTest, StoreValuesWinOverTheStructureFile) {
  Sys(kSysChildPref)->SetChildBoolean(kPrefPropPing, false);
  ASSERT_TRUE(root->SaveStructure());
  hard->SetIniText(Lines({"USER.:System.Pref.Ping=True"}));
  root.reset();
  BuildTree();
  ASSERT_TRUE(root->LoadStructure());
  Pass();
  EXPECT_TRUE(Sys(kSysChildPref)->ChildBoolean(kPrefPropPing));
}

TEST_F(ConfigTest, AppliedOncePerStartAndAgainAfterARebuild) {
  hard->SetIniText(Lines({"USER.:System.Pref.Ping=True"}));
  Pass();
  // Changed by hand after the store was applied; five more passes must not bring the stored value
  // back.
  Sys(kSysChildPref)->SetChildBoolean(kPrefPropPing, false);
  Pass(5);
  EXPECT_FALSE(Sys(kSysChildPref)->ChildBoolean(kPrefPropPing));
  EXPECT_FALSE(Config()->IsScheduled());
  root.reset();
  // The rebuilt tree has a new configuration node, which schedules itself again and so applies the
  // store once more.
  BuildTree();
  Pass();
  EXPECT_TRUE(Sys(kSysChildPref)->ChildBoolean(kPrefPropPing));
}

// No SYSTEM key is present, so the identity set beforehand survives and no key is counted, while
// the label still arrives through its USER line.
TEST_F(ConfigTest, StoreWithoutSystemSectionOnlyAppliesUserLines) {
  StationTexts().SetIdentity("Kept");
  hard->SetIniText(Lines({"USER.:System.Label=From_store", "COM.HTTPDefPort=8080"}));
  Pass();
  EXPECT_EQ(StationTexts().Identity(), "Kept");
  EXPECT_EQ(StationTexts().Label(), "From_store");
  EXPECT_EQ(http->ChildLong(21), 80);
  EXPECT_EQ(Config()->LastReport().SystemKeys, 0);
}

TEST_F(ConfigTest, StoreConfigWritesPresentKeysAndChangedUserValues) {
  hard->SetIniText(Lines({"SYSTEM.IDENTITY=Old", "SYSTEM.HTTP_PORT=8080",
                          "USER.:System.Mail=old@site", "USER.:System.Label=SAME",
                          "USER.:System.MailPSWD=stored-secret"}));
  Pass();
  // Three values now differ from the store: identity, mail and port. The label differs only in
  // case, and the secret must not be compared at all.
  Sys(kSysPropIdentity)->SetText("New");
  Sys(kSysPropMail)->SetText("new@site");
  Sys(kSysPropLabel)->SetText("same");
  http->SetChildLong(21, 8090);
  // Taken after the pass, so that only the writes of StoreConfig are counted.
  const int writes_before = hard->writes;
  Config()->StoreConfig();
  EXPECT_EQ(hard->IniReadString("SYSTEM", "IDENTITY", "_HS_"), "New");
  EXPECT_EQ(hard->IniReadString("SYSTEM", "HTTP_PORT", "_HS_"), "8090");
  EXPECT_EQ(hard->IniReadString("USER", ":System.Mail", "_HS_"), "new@site");
  // Same text but for case: left as it is.
  EXPECT_EQ(hard->IniReadString("USER", ":System.Label", "_HS_"), "SAME");
  // The secret reads empty; writing that back would erase the stored one.
  EXPECT_EQ(hard->IniReadString("USER", ":System.MailPSWD", "_HS_"), "stored-secret");
  // Absent keys stay absent.
  EXPECT_EQ(hard->IniReadString("SYSTEM", "LABEL", "_HS_"), "_HS_");
  EXPECT_EQ(hard->IniReadString("SYSTEM", "FILE_VZ4", "_HS_"), "_HS_");
  // One write each for the identity, the port and the mail address.
  EXPECT_EQ(hard->writes - writes_before, 3);
  // The pass rewrote no key and so did not flush; the one flush is from StoreConfig.
  EXPECT_EQ(hard->flushes, 1);
}

TEST_F(ConfigTest, UserEntriesCountedWithoutSystemKeyNames) {
  hard->SetIniText(Lines({"USER.:System.Mail=a", "USER.IDENTITY=x", "USER.:brix.LIB=1",
                          "SYSTEM.LABEL=L"}));
  // The mail and ":brix.LIB" lines count. "IDENTITY" is left out because it is named like a SYSTEM
  // key, and LABEL because it is in another section.
  EXPECT_EQ(Config()->ListUserEntries(), 2);
}

TEST(ConfigText, KeyNamesByPosition) {
  const char* names[] = {"IDENTITY", "LABEL",     "APP_START", "FILE_VZ4", "IP_ADD", "IP_MASK",
                         "IP_BRIDGE", "IP_DNS1",  "IP_DNS2",   "HTTP_PORT", "IP_DHCP"};
  for (int p = 0; p < kConfigKeyCount; ++p) {
    EXPECT_EQ(ConfigKeyName(p), names[p]);
    // Lower-case names must find the same position, since the lookup ignores case.
    EXPECT_EQ(ConfigKeyPosition(StrLower(names[p])), p);
  }
  // 11 is the first position past the end and gives an empty name.
  EXPECT_EQ(ConfigKeyName(11), "");
  EXPECT_EQ(ConfigKeyPosition("USER"), -1);
}

TEST(ConfigText, SplitUserEntry) {
  struct Case {
    std::string line;
    bool ok;
    std::string path;
    std::string value;
  };
  const Case cases[] = {
      {":A.B=1", true, ":A.B", "1"},
      {":A.B=x=y=z", true, ":A.B", "x"},
      {":A.B=", true, ":A.B", ""},
      {":A\t.B=v\x7", true, ":A.B", "v"},
      {"=v", false, "", "v"},
      {"no equals", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string path, value;
    EXPECT_EQ(SplitUserEntry(c.line, path, value), c.ok) << c.line;
    // After a failed split the outputs are not part of the check, so the path and value in those
    // rows are not compared.
    if (c.ok) {
      EXPECT_EQ(path, c.path) << c.line;
      EXPECT_EQ(value, c.value) << c.line;
    }
  }
}

// Most rows sit just past a limit: 256 in an address, three or five fields, ports 0 and 65536.
// Invalid addresses and ports become empty rather than being corrected, while leading zeros are
// accepted and dropped. APP_START stands for the keys that pass unchanged.
TEST(ConfigText, PageValidation) {
  struct Case {
    int position;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {kCfgIpAdd, "192.168.0.10", "192.168.0.10"},
      {kCfgIpMask, "255.255.256.0", ""},
      {kCfgIpBridge, "10.0.0", ""},
      {kCfgIpDns1, "1.2.3.4.5", ""},
      {kCfgIpDns2, "1.2.3.x", ""},
      {kCfgIpAdd, "001.02.3.4", "1.2.3.4"},
      {kCfgHttpPort, "8080", "8080"},
      {kCfgHttpPort, "0", ""},
      {kCfgHttpPort, "65536", ""},
      {kCfgHttpPort, "80a", ""},
      {kCfgIdentity, "A \"B\"", "A B"},
      {kCfgLabel, "a b\tc", "a_bc"},
      {kCfgIpDhcp, "yes", "False"},
      {kCfgIpDhcp, "TRUE", "True"},
      {kCfgAppStart, "anything", "anything"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValidateConfigValue(c.position, c.in), c.out) << c.position << " " << c.in;
  }
}

}  // namespace
