// The station's SNMP against Debian's net-snmp on loopback.
//
// One station is prepared with a saved tree, as an installer leaves it: on
// the LAN an SNMP connection to an snmpd of the test (the manager's), one
// to a silent UDP peer, one to an snmptrapd of the test (the traps'), and
// one that listens on a UDP port of its own (the agent's). In the
// resources: a site polled through the first (sysName.0 read, sysContact.0
// read and written, the sysORDescr column walked), a site of the silent
// peer, a trap set whose member is a text resource, and the site the agent
// serves (an integer, a text and a digital point). The station then runs as
// a program; its values are read and written on its console (NOD), its
// agent is read with snmpget and snmpwalk.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "drivers/snmp/snmp_ber.h"
#include "drivers/snmp/snmp_ids.h"
#include "drivers/snmp/snmp_site.h"
#include "links/core/net_ip.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "resources/points/text_point.h"
#include "resources/ress_folder.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/groups/node_set.h"
#include "tree/values/pins.h"

#ifndef SNMP_PEERS_DIR
#error "SNMP_PEERS_DIR names the folder of the peer scripts"
#endif

namespace station_system {
namespace {

// Checks the station's SNMP manager, trap sender and agent from outside, as a separate process.
// SetUpTestSuite does the costly work once: it picks ports, edits the saved tree, starts the
// peers, waits for them and only then starts the station, so that its first requests find them
// listening. The tests share that station and the peers' logs through static members, so what one
// test writes stays for the next. Results are read on the console, in the logs, with the net-snmp
// tools or from the web pages.
const std::string kAgentBase = "1.3.6.1.4.1." + std::to_string(kSnmpEnterprise) + ".7";

bool WriteText(const std::string& path, const std::string& text) {
  return HostWriteFileAtomic(path, text.data(), text.size());
}

// A connection that asks a peer passes local port 0 and the peer's port; the agent's passes its
// own listening port and remote port 0.
TNodConnexionTCP* AddConnexion(TNodRoot& root, const char* name, uint8_t mode, uint16_t local,
                               uint16_t remote) {
  return AddLanConnexion(root, name, kProtocolSnmp, mode, local, remote);
}

// The class is a parameter so that the trap set can use the same path; it must derive from
// TNodRessIESiteSnmp, or the cast gives null and the preparation stops. Polling is set to 1 here,
// and a caller that needs a slower site changes it afterwards.
TNodRessIESiteSnmp* AddSite(TNodFolderRessource* folder, const char* name, TNod* connection,
                            const TNodClass& cls = TNodRessIESiteSnmp::StaticClass()) {
  auto* site = NodCast<TNodRessIESiteSnmp>(folder->GetOrCreateChild(cls, folder, name));
  if (site == nullptr) return nullptr;
  site->SetConnexion(connection);
  site->SetPooling(1);
  return site;
}

// Puts a point under its site and fills in its SNMP address. Two different kinds are set: the
// address gets the SNMP type of the value, the point gets its direction (import, export or both).
// A null result means that the point has no SNMP address, and callers then abandon the
// preparation.
TNodRessImportExport_* AddPoint(TNodFolderRessource* folder, TNod* site, const TNodClass& cls,
                                const char* name, const std::string& oid, uint8_t kind,
                                uint8_t direction) {
  auto* point = NodCast<TNodRessImportExport_>(folder->GetOrCreateChild(cls, site, name));
  TNodPropIEAddressSnmp* address = SnmpAddressOf(point);
  if (address == nullptr) return nullptr;
  address->SetAddressText(oid);
  address->SetKind(kind);
  point->SetKind(direction);
  return point;
}

// A template because the input pins of the integer, text and digital points need not share a type.
// A missing pin counts as a failure, like a refused value.
template <class Pin>
bool SetInLink(Pin* pin, const TVODRecord& rec) {
  return pin != nullptr && pin->SetValue(rec);
}

class SnmpSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Returning here leaves peers_ok_ false and the pointers null, which SetUp turns into a skip
    // and TearDownTestSuite can delete without harm.
    if (!HaveProgram("snmpd") || !HaveProgram("snmptrapd") || !HaveProgram("snmpget") ||
        !HaveProgram("snmpwalk")) {
      return;
    }
    peers_ok_ = true;
    dir_ = new TStationDir();
    // The ports are chosen before the tree is edited, because the saved connections and the peers'
    // command lines must carry the same numbers.
    snmpd_port_ = FreePort();
    trapd_port_ = FreePort();
    silent_port_ = FreePort();
    agent_port_ = FreePort();
    ASSERT_TRUE(dir_->WriteConfig("Snmp_A"));
    prepared_ = EditSavedTree(*dir_, [](TNodRoot& root) {
      TNodConnexionTCP* manager = AddConnexion(root, "SNMPMGR", kCnxModeCustomer, 0, snmpd_port_);
      TNodConnexionTCP* silent = AddConnexion(root, "SNMPMUTE", kCnxModeCustomer, 0, silent_port_);
      TNodConnexionTCP* traps = AddConnexion(root, "SNMPTRAP", kCnxModeCustomer, 0, trapd_port_);
      TNodConnexionTCP* agent = AddConnexion(root, "SNMPAGENT", kCnxModeMonoServer, agent_port_, 0);
      TNodFolderRessource* folder = TNodFolderRessource::Instance();
      if (manager == nullptr || silent == nullptr || traps == nullptr || agent == nullptr ||
          folder == nullptr) {
        return false;
      }
      // Polled: sysName.0, sysContact.0 (read and written), sysORDescr walked.
      TNodRessIESiteSnmp* polled = AddSite(folder, "POLLED", manager);
      if (polled == nullptr) return false;
      polled->SetVersion(1);
      const TNodClass& text = TNodRessIEString::StaticClass();
      // The chain stops at the first point that can't be made. CONTACT is the one point here with
      // both directions, which the write test needs. ORDESCR names a column, not a value: its rows
      // appear under it as child1, child2 and so on when the station walks it.
      if (!AddPoint(folder, polled, text, "NAME", "1.3.6.1.2.1.1.5.0", kSnmpKindOctetString,
                    kIEKindImport) ||
          !AddPoint(folder, polled, text, "CONTACT", "1.3.6.1.2.1.1.4.0", kSnmpKindOctetString,
                    kIEKindBoth) ||
          !AddPoint(folder, polled, TNodRessIEInteger::StaticClass(), "SERVICES",
                    "1.3.6.1.2.1.1.7.0", kSnmpKindInteger, kIEKindImport) ||
          !AddPoint(folder, polled, TNodRessIEInteger::StaticClass(), "ORDESCR",
                    "1.3.6.1.2.1.1.9.1.3", kSnmpKindTable, kIEKindImport)) {
        return false;
      }
      // hrSystemDate, a DateAndTime.
      TNodRessImportExport_* date = AddPoint(folder, polled, text, "DATE", "1.3.6.1.2.1.25.1.2.0",
                                             kSnmpKindOctetString, kIEKindImport);
      if (date == nullptr) return false;
      // A DateAndTime travels as 8 or 11 raw bytes; this setting makes the point show them as the
      // date text that ManagerReadsTheAgentsValuesIntoItsPoints matches.
      SnmpAddressOf(date)->SetTextConvention(1);
      // Silent: every request times out.
      TNodRessIESiteSnmp* mute = AddSite(folder, "MUTE", silent);
      if (mute == nullptr || !AddPoint(folder, mute, TNodRessIEInteger::StaticClass(), "UP",
                                       "1.3.6.1.2.1.1.3.0", kSnmpKindTimeTicks, kIEKindImport)) {
        return false;
      }
      // Replaces the 1 set by AddSite. With fast polling a new round would soon follow the three
      // tries, and the silent peer test could not tell it from a fourth try.
      mute->SetPooling(60);
      // A text resource whose journal events go out as traps.
      auto* member = NodCast<TNodRessString>(
          folder->GetOrCreateChild(TNodRessString::StaticClass(), folder, "TXT"));
      auto* trap_set = NodCast<TNodRessIESiteTrapSnmp>(
          AddSite(folder, "TRAPS", traps, TNodRessIESiteTrapSnmp::StaticClass()));
      if (member == nullptr || trap_set == nullptr || trap_set->SetList() == nullptr) return false;
      TVODRecord journal;
      MakeValueSmall(journal, 1);  // its texts go to the journal
      member->SetProperty(kRessPropJrnl, journal);
      // This number becomes an arc of the trap's OID: with 3, the set's first member is reported
      // under the enterprise number followed by .3.1, as the trap and page tests expect.
      trap_set->SetTrapId(3);
      trap_set->SetList()->AddMember(member);
      // Served by the agent: 42, "hello" and ON.
      TNodRessIESiteSnmp* served = AddSite(folder, "AGENT", agent);
      if (served == nullptr) return false;
      // The arcs 1, 2 and 10 are chosen for the walk test: sorted as text, .10.0 would come before
      // .2.0, so the listing shows whether the agent compares arcs as numbers.
      auto* number = NodCast<TNodRessIEInteger>(
          AddPoint(folder, served, TNodRessIEInteger::StaticClass(), "NUMBER", kAgentBase + ".1.0",
                   kSnmpKindInteger, kIEKindExport));
      auto* word = NodCast<TNodRessIEString>(AddPoint(
          folder, served, text, "WORD", kAgentBase + ".2.0", kSnmpKindOctetString, kIEKindExport));
      auto* flag = NodCast<TNodRessIEDigital>(
          AddPoint(folder, served, TNodRessIEDigital::StaticClass(), "FLAG", kAgentBase + ".10.0",
                   kSnmpKindInteger, kIEKindExport));
      if (number == nullptr || word == nullptr || flag == nullptr) return false;
      // One record is refilled for each pin. The values are set on the inputs and saved with the
      // tree, so the station has them to export when it starts.
      TVODRecord rec;
      MakeValueDouble(rec, 42);
      if (!SetInLink(number->InLink(), rec)) return false;
      MakeValueString(rec, "hello");
      if (!SetInLink(word->InLink(), rec)) return false;
      MakeValueBoolean(rec, true);
      return SetInLink(flag->InLink(), rec);
    });
    // No process has been started yet. SetUp then fails each test on prepared_ and not on a
    // station that never came up.
    if (!prepared_) return;
    const std::string dir = dir_->Dir();
    // The first community may read and the second may also write. The sites get no community
    // during the preparation, so these names must match what a site uses when none is set. sysName
    // and sysServices are fixed for the reading test. sysContact is left out on purpose: net-snmp
    // makes it read-only once it is configured, and the write test would fail.
    WriteText(dir + "/snmpd.conf",
              "rocommunity tundra 127.0.0.1\n"
              "rwcommunity harvest 127.0.0.1\n"
              "sysName brixy-peer\n"
              "sysServices 72\n");
    // Without this line snmptrapd drops notifications from communities it has not been told to
    // accept.
    WriteText(dir + "/snmptrapd.conf", "disableAuthorization yes\n");
    snmpd_log_ = dir + "/snmpd.log";
    trapd_log_ = dir + "/snmptrapd.log";
    silent_log_ = dir + "/silent.log";
    // -f keeps snmpd in the foreground, so TBackground holds the real process, and -Lo sends its
    // log to standard output. -C with -c reads this configuration alone, and the persistent folder
    // keeps its state inside the test's folder, away from the machine's own snmpd.
    snmpd_ = new TBackground("env SNMP_PERSISTENT_DIR=" + dir +
                                 "/snmp-persist snmpd -f -Lo -C -c " + dir + "/snmpd.conf -p " +
                                 dir + "/snmpd.pid udp:127.0.0.1:" + std::to_string(snmpd_port_),
                             snmpd_log_);
    // -On prints OIDs as numbers, the form in which the trap test searches the log.
    trapd_ = new TBackground("env SNMP_PERSISTENT_DIR=" + dir +
                                 "/snmp-persist snmptrapd -f -Lo -On -C -c " + dir +
                                 "/snmptrapd.conf -p " + dir +
                                 "/snmptrapd.pid udp:127.0.0.1:" + std::to_string(trapd_port_),
                             trapd_log_);
    silent_ = new TBackground(
        std::string(SNMP_PEERS_DIR) + "/silent_udp.py " + std::to_string(silent_port_),
        silent_log_);
    WaitForText(silent_log_, "ready", 30s);
    // snmpd answers once it is up.
    const auto end = std::chrono::steady_clock::now() + 30s;
    // UDP has no connection to test, so a real request is repeated until the configured name comes
    // back. One Get can itself last about 4 s (two tries of 2 s), so the loop may end a little
    // after its 30 s.
    while (std::chrono::steady_clock::now() < end &&
           Get("-v2c -c tundra", snmpd_port_, "1.3.6.1.2.1.1.5.0").find("brixy-peer") ==
               std::string::npos) {
      std::this_thread::sleep_for(200ms);
    }
    WaitForText(trapd_log_, "NET-SNMP version", 10s);
    // Started last because a trap or request sent over UDP to a peer that isn't listening yet
    // would be lost.
    station_ = new TStationProcess(*dir_);
    ready_ = station_->WaitReady();
  }
  // The station goes before the peers it talks to, and the folder goes last because it holds their
  // configuration and logs.
  static void TearDownTestSuite() {
    if (station_ != nullptr) station_->Kill();
    delete station_;
    delete snmpd_;
    delete trapd_;
    delete silent_;
    delete dir_;
    station_ = nullptr;
    snmpd_ = trapd_ = silent_ = nullptr;
    dir_ = nullptr;
  }
  // The order matters: without the tools prepared_ is false as well, so the skip has to come
  // before the assertions, or a machine without net-snmp would report failures.
  void SetUp() override {
    if (!peers_ok_) GTEST_SKIP() << "snmp, snmpd or snmptrapd is not installed";
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
    ASSERT_TRUE(station_->Running());
  }

  // snmpget of one OID; the tool's output, numeric OIDs.
  static std::string Get(const std::string& args, uint16_t port, const std::string& oid,
                         int* status = nullptr) {
    // Standard error is merged in because the tool reports a timeout there, and the tests search
    // for that text. With -t 2 -r 1 an unanswered request costs about 4 s.
    return Shell("snmpget -On -t 2 -r 1 " + args + " 127.0.0.1:" + std::to_string(port) + " " +
                     oid + " 2>&1",
                 status);
  }
  // Unlike Get it has no port parameter: it always walks the station's agent.
  static std::string Walk(const std::string& args, const std::string& oid, int* status = nullptr) {
    return Shell("snmpwalk -On -t 2 -r 1 " + args + " 127.0.0.1:" + std::to_string(agent_port_) +
                     " " + oid + " 2>&1",
                 status);
  }
  static std::string Node(const std::string& path, const std::string& value = "") {
    return ConsoleNode(*dir_, path, value);
  }
  static bool NodeBecomes(const std::string& path, const std::string& value,
                          std::chrono::seconds limit = 30s) {
    return ConsoleNodeBecomes(*dir_, path, value, limit);
  }

  // Static because SetUpTestSuite runs without a test object and each test gets a new one.
  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline TBackground* snmpd_ = nullptr;
  static inline TBackground* trapd_ = nullptr;
  static inline TBackground* silent_ = nullptr;
  static inline std::string snmpd_log_;
  static inline std::string trapd_log_;
  static inline std::string silent_log_;
  static inline uint16_t snmpd_port_ = 0;
  static inline uint16_t trapd_port_ = 0;
  static inline uint16_t silent_port_ = 0;
  static inline uint16_t agent_port_ = 0;
  static inline bool peers_ok_ = false;
  static inline bool prepared_ = false;
  static inline bool ready_ = false;
};

TEST_F(SnmpSystem, ManagerReadsTheAgentsValuesIntoItsPoints) {
  EXPECT_TRUE(NodeBecomes(":brix.RESS.POLLED.NAME.Import", "brixy-peer"))
      << Node(":brix.RESS.POLLED.NAME.Import");
  // sysServices: 72 as the peer's configuration says.
  EXPECT_TRUE(NodeBecomes(":brix.RESS.POLLED.SERVICES.Import", "72"))
      << Node(":brix.RESS.POLLED.SERVICES.Import");
  // Read without waiting: the values above have already arrived, so the site must have had an
  // answer.
  EXPECT_EQ(Node(":brix.RESS.POLLED.Connected"), "True");
  // The site's statistics count the good answers.
  EXPECT_GT(std::stol(Node(":brix.RESS.POLLED.CountExchange")), 0);
  EXPECT_NE(Node(":brix.RESS.POLLED.DateExchange"), "");
  // The date-and-time convention turns the value's bytes into a date text.
  const std::regex date("20[0-9]{2}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
  std::string got;
  // The empty start text can't match, so the node is read at least once; 50 turns of 300 ms give
  // the first reading about 15 s or more.
  for (int i = 0; i < 50 && !std::regex_match(got, date); ++i) {
    got = Node(":brix.RESS.POLLED.DATE.Import");
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_TRUE(std::regex_match(got, date)) << got;
}

TEST_F(SnmpSystem, ManagerWalksATableIntoNewPoints) {
  // Each row of sysORDescr becomes a text point under the table point.
  const std::string expected =
      Shell("snmpget -Oqv -v2c -c tundra 127.0.0.1:" + std::to_string(snmpd_port_) +
            " 1.3.6.1.2.1.1.9.1.3.1");
  ASSERT_FALSE(expected.empty());
  // The text is asked of snmpd itself because it depends on the installed net-snmp. The tool
  // prints it in quotes with a line end, while the point holds the bare text: "abc" in quotes is 5
  // characters, and substr(1, 3) leaves abc.
  std::string first = expected.substr(0, expected.find('\n'));
  if (first.size() >= 2 && first.front() == '"') first = first.substr(1, first.size() - 2);
  EXPECT_TRUE(NodeBecomes(":brix.RESS.POLLED.ORDESCR.child1.Import", first))
      << Node(":brix.RESS.POLLED.ORDESCR.child1.Import");
  EXPECT_TRUE(NodeBecomes(":brix.RESS.POLLED.ORDESCR.child1.Address", "1.3.6.1.2.1.1.9.1.3.1"));
  // The second row shows that the walk went on from the first answer and did not stop after one
  // request.
  EXPECT_TRUE(NodeBecomes(":brix.RESS.POLLED.ORDESCR.child2.Address", "1.3.6.1.2.1.1.9.1.3.2"));
}

TEST_F(SnmpSystem, ManagerSetsAValueWithTheWriteCommunity) {
  // A "?" from the console is taken as a failed write. The value is then checked twice: in snmpd,
  // which shows that the set request arrived, and in Import, which shows that a later poll read it
  // back.
  ASSERT_NE(Node(":brix.RESS.POLLED.CONTACT.InLink", "ops@example.org"), "?");
  // The SetRequest reaches snmpd; the next reading brings the value back.
  const auto end = std::chrono::steady_clock::now() + 30s;
  std::string got;
  while (std::chrono::steady_clock::now() < end) {
    got = Get("-v2c -c tundra", snmpd_port_, "1.3.6.1.2.1.1.4.0");
    if (got.find("\"ops@example.org\"") != std::string::npos) break;
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_NE(got.find("STRING: \"ops@example.org\""), std::string::npos)
      << got << "\nExport: " << Node(":brix.RESS.POLLED.CONTACT.Export");
  EXPECT_TRUE(NodeBecomes(":brix.RESS.POLLED.CONTACT.Import", "ops@example.org"));
}

TEST_F(SnmpSystem, SilentPeerIsAskedThreeTimesThreeSecondsApartThenGivenUp) {
  // Reads the whole log again at each call and returns one text for each "request " entry, cut at
  // the end of its line.
  auto requests = [] {
    std::vector<std::string> lines;
    const std::string got = ReadLog(silent_log_);
    for (size_t at = got.find("request "); at != std::string::npos;
         at = got.find("request ", at + 1)) {
      lines.push_back(got.substr(at, got.find('\n', at) - at));
    }
    return lines;
  };
  const auto end = std::chrono::steady_clock::now() + 40s;
  while (requests().size() < 3 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(200ms);
  }
  // Long enough for a fourth try, which must not come within the minute.
  std::this_thread::sleep_for(5s);
  // Read again after the pause, so that a fourth request would be counted and fail the next line.
  const std::vector<std::string> lines = requests();
  ASSERT_EQ(lines.size(), 3u);
  // The prefix "request " is 8 characters long, and stod stops at the space after the time. For
  // "request 12.5 abc", when gives 12.5 and what gives " abc", so the tries can be compared
  // without their times.
  auto when = [](const std::string& line) { return std::stod(line.substr(8)); };
  auto what = [](const std::string& line) { return line.substr(line.find(' ', 8)); };
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(what(lines[i]), what(lines[0])) << "the same request each time";
    // Half a second less than the 3 s between tries, to allow for delays in the station and in the
    // peer's own timing.
    EXPECT_GE(when(lines[i]) - when(lines[i - 1]), 2.5);
  }
  EXPECT_TRUE(NodeBecomes(":brix.RESS.MUTE.Connected", "False"));
}

TEST_F(SnmpSystem, JournalEventsOfTheSetArriveAsTrapsAtSnmptrapd) {
  // Writing the text resource's input raises a journal event, and its membership in the set turns
  // that event into a trap.
  ASSERT_NE(Node(":brix.RESS.TXT.InLink", "pump-failure"), "?");
  // Begins with a dot because numeric output prints OIDs that way. The same OID appears twice in
  // the trap: as the value of snmpTrapOID.0 and as the name of the variable that carries the text.
  const std::string oid = ".1.3.6.1.4.1." + std::to_string(kSnmpEnterprise) + ".3.1";
  EXPECT_TRUE(WaitForText(trapd_log_, "pump-failure", 30s)) << ReadLog(trapd_log_);
  const std::string log = ReadLog(trapd_log_);
  EXPECT_NE(log.find(".1.3.6.1.6.3.1.1.4.1.0 = OID: " + oid), std::string::npos) << log;
  EXPECT_NE(log.find(oid + " = STRING: \"pump-failure\""), std::string::npos) << log;
  EXPECT_NE(log.find(".1.3.6.1.2.1.1.3.0 = Timeticks:"), std::string::npos) << log;
  EXPECT_NE(Node(":brix.RESS.TRAPS.CountIndex"), "0");
}

TEST_F(SnmpSystem, SnmpgetReadsTheStationsAgent) {
  struct Case {
    const char* args;
    std::string oid;
    const char* expected;
  };
  // The last two rows ask for the same missing OID, because the versions report it differently:
  // SNMPv2c returns an exception in place of the value, SNMPv1 has only the error status
  // noSuchName. The digital point is served as an integer, 1 for ON.
  const Case cases[] = {
      {"-v1 -c tundra", kAgentBase + ".1.0", "INTEGER: 42"},
      {"-v2c -c tundra", kAgentBase + ".2.0", "STRING: \"hello\""},
      {"-v2c -c tundra", kAgentBase + ".10.0", "INTEGER: 1"},
      {"-v2c -c tundra", kAgentBase + ".3.0", "No Such Object"},
      {"-v1 -c tundra", kAgentBase + ".3.0", "noSuchName"},
  };
  for (const Case& c : cases) {
    std::string got;
    // The agent's inputs reach its points within the first cycles.
    for (int i = 0; i < 20; ++i) {
      // The output is kept after the last try, so a failure shows what the agent answered. The 20
      // turns allow at least 6 s.
      got = Get(c.args, agent_port_, c.oid);
      if (got.find(c.expected) != std::string::npos) break;
      std::this_thread::sleep_for(300ms);
    }
    EXPECT_NE(got.find(c.expected), std::string::npos) << c.args << " " << c.oid << "\n" << got;
  }
  // Another community hears nothing.
  int status = 0;
  // A wrong community gets silence and no error reply, so the tool runs through both tries,
  // reports a timeout and exits with a non-zero status.
  const std::string got = Get("-v2c -c public", agent_port_, kAgentBase + ".1.0", &status);
  EXPECT_NE(status, 0) << got;
  EXPECT_NE(got.find("Timeout"), std::string::npos) << got;
}

// A message whose version is neither SNMPv1 nor SNMPv2c is dropped, not
// answered in the version it claims, and counted in snmpInBadVersions,
// which snmpget reads from the agent.
TEST_F(SnmpSystem, AgentDropsAndCountsMessagesOfAnotherVersion) {
  // The import runs in the same interpreter as the script below, so a scapy installed for another
  // Python doesn't count.
  if (Shell("/usr/bin/python3 -c 'import scapy.all' && echo yes").find("yes") == std::string::npos) {
    GTEST_SKIP() << "python3-scapy is not installed";
  }
  auto send = [](int version) {
    return Shell("/usr/bin/python3 " SNMP_PEERS_DIR "/versioned_get.py " +
                 std::to_string(agent_port_) + " " + std::to_string(version) + " tundra " +
                 kAgentBase + ".1.0 2>&1");
  };
  // The same request in a version the agent speaks is answered.
  EXPECT_NE(send(1).find("answer 1"), std::string::npos);
  // On the wire SNMPv1 is 0 and SNMPv2c is 1, so these values fall above and below the accepted
  // ones. The answer to version 1 just before shows that silence here comes from the version and
  // not from a dead agent or a broken script.
  for (int version : {3, -1, 2}) {
    const std::string got = send(version);
    EXPECT_NE(got.find("silent"), std::string::npos) << version << ": " << got;
  }
  // The counter must equal the three messages of the loop. It belongs to the shared station, so
  // another test that sends a bad version to it would change the expected number.
  const std::string count = Get("-v2c -c tundra", agent_port_, "1.3.6.1.2.1.11.3.0");
  EXPECT_NE(count.find("Counter32: 3"), std::string::npos) << count;
}

TEST_F(SnmpSystem, SnmpwalkListsTheAgentsPointsInOidOrder) {
  for (const char* version : {"-v1", "-v2c"}) {
    int status = -1;
    const std::string got = Walk(std::string(version) + " -c tundra", kAgentBase, &status);
    EXPECT_EQ(status, 0) << version << "\n" << got;
    const std::string base = "." + kAgentBase;
    const size_t one = got.find(base + ".1.0 = INTEGER: 42");
    const size_t two = got.find(base + ".2.0 = STRING: \"hello\"");
    const size_t ten = got.find(base + ".10.0 = INTEGER: 1");
    // The three presence checks are needed as well as the order: npos is the largest size_t, so a
    // missing .10.0 line would still satisfy two < ten.
    EXPECT_NE(one, std::string::npos) << version << "\n" << got;
    EXPECT_NE(two, std::string::npos) << version << "\n" << got;
    EXPECT_NE(ten, std::string::npos) << version << "\n" << got;
    EXPECT_LT(one, two);
    EXPECT_LT(two, ten) << "10 comes after 2, arc by arc";
  }
}

// What an installer does from the pages alone, with the session's token as
// the pages post it: "Add a point" on the agent's site, then on the new
// point's page its OID, SNMP kind, direction and value. snmpget and
// snmpwalk then read it from the agent, with no restart.
TEST_F(SnmpSystem, APointAddedThroughThePagesIsServedAtOnce) {
  const std::string base = "http://127.0.0.1:" + std::to_string(dir_->HttpPort());
  // Each curl call is a new process; the cookie file carries the session from one to the next.
  const std::string jar = dir_->Dir() + "/pages.cookies";
  auto curl = [&](const std::string& args) {
    return Shell("curl -s --max-time 10 -b '" + jar + "' -c '" + jar + "' " + args);
  };
  // Returns the first group of the pattern, or an empty text when nothing matches, which callers
  // test as a failure.
  auto match = [](const std::string& text, const std::string& pattern) {
    std::smatch m;
    return std::regex_search(text, m, std::regex(pattern)) ? m.str(1) : std::string();
  };
  // The answer to the login holds the session's path prefix, /VSID and ten digits, which page and
  // post put before each later path.
  const std::string session = match(
      curl("-d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' '" + base + "/System/Session-1'"),
      "(/VSID[0-9]{10})");
  ASSERT_FALSE(session.empty());
  auto page = [&](const std::string& path) { return curl("'" + base + session + path + "'"); };
  // Loads the page first to take its token, then posts to the same path with it. EXPECT is used
  // because ASSERT returns without a value, which a lambda returning text doesn't allow.
  auto post = [&](const std::string& path, const std::string& fields) {
    const std::string token = match(page(path), "name=\"VTOK\" value=\"([0-9A-Fa-f]+)\"");
    EXPECT_FALSE(token.empty()) << path;
    return curl("--data-urlencode 'VTOK=" + token + "' " + fields + " '" + base + session + path +
                "'");
  };
  // Collects the points named R and a number from the links of the site's tab. A page may link to
  // a point more than once, so names already seen are skipped; NUMBER, WORD and FLAG don't fit the
  // pattern.
  auto children = [&] {
    std::vector<std::string> names;
    const std::string tab = page("/brix/RESS/AGENT-7");
    const std::regex link("/brix/RESS/AGENT/(R[0-9]+)[-\"']");
    for (auto it = std::sregex_iterator(tab.begin(), tab.end(), link); it != std::sregex_iterator();
         ++it) {
      if (std::find(names.begin(), names.end(), (*it)[1].str()) == names.end())
        names.push_back((*it)[1].str());
    }
    return names;
  };
  const std::vector<std::string> before = children();
  // The button is an image, and browsers send such a click as its x and y coordinates.
  post("/brix/RESS/AGENT-10", "-d 'BP_38.x=4' -d 'BP_38.y=4'");
  std::vector<std::string> after = children();
  // The station chooses the new point's name, so it is found as the difference between the lists.
  // Exactly one name must remain before after[0] is used.
  std::erase_if(after, [&](const std::string& n) {
    return std::find(before.begin(), before.end(), n) != before.end();
  });
  ASSERT_EQ(after.size(), 1u) << page("/brix/RESS/AGENT-7").substr(0, 4000);
  const std::string point = "/brix/RESS/AGENT/" + after[0];

  // Its page shows the SNMP address at once: Kind and OID.
  const std::string status = page(point + "-10");
  // The field names are taken from the form as it was sent, so the post uses exactly what a
  // browser would.
  const std::string oid_field = match(status, "name=\"([^\"]*Address\\.OID)\"");
  const std::string kind_field = match(status, "name=\"([^\"]*Address\\.Kind)\"");
  ASSERT_FALSE(oid_field.empty()) << status.substr(0, 6000);
  ASSERT_FALSE(kind_field.empty()) << status.substr(0, 6000);
  const std::string oid = kAgentBase + ".20.0";
  post(point + "-10", "--data-urlencode '" + oid_field + "=" + oid + "' --data-urlencode '" +
                          kind_field + "=" + std::to_string(kSnmpKindInteger) + "'");
  // Export only, its value from its input.
  const std::string node = ":brix.RESS.AGENT." + after[0];
  // This Kind is the point's direction, not the SNMP kind posted just before; the fields are named
  // by the node's path on the console.
  post(point + "-10", "--data-urlencode '" + node + ".Kind=2' --data-urlencode '" + node +
                          ".InLink=17'");
  // The console reads the running tree, so this separates a post that was not applied from an
  // agent that does not serve the point.
  EXPECT_EQ(Node(node + ".Address.OID"), oid);

  std::string got;
  for (int i = 0; i < 30; ++i) {
    got = Get("-v2c -c tundra", agent_port_, oid);
    if (got.find("INTEGER: 17") != std::string::npos) break;
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_NE(got.find("INTEGER: 17"), std::string::npos)
      << got << "\nKind " << Node(node + ".Kind") << ", InLink " << Node(node + ".InLink")
      << ", Export " << Node(node + ".Export");
  const std::string walk = Walk("-v2c -c tundra", kAgentBase);
  const size_t ten = walk.find("." + kAgentBase + ".10.0 = INTEGER: 1");
  const size_t twenty = walk.find("." + oid + " = INTEGER: 17");
  EXPECT_NE(twenty, std::string::npos) << walk;
  // A missing .10.0 line fails here without a check of its own, since npos is less than nothing; a
  // missing .20.0 line would pass, hence the check above.
  EXPECT_LT(ten, twenty) << walk;
}

// The pages as an installer sees them: the communities never in a page,
// the members of the trap set with their OIDs beside the resource tree, and
// the MIB as a download.
TEST_F(SnmpSystem, PagesKeepTheCommunitiesAndExportTheMib) {
  // -D - puts the response headers before the body, where the download test looks for the
  // attachment header. Basic authentication spares these reads a session.
  auto page = [](const std::string& path) {
    return Shell("curl -s -D - --max-time 10 -u Admin:. 'http://127.0.0.1:" +
                 std::to_string(dir_->HttpPort()) + path + "'");
  };
  const std::string parameters = page("/brix/RESS/POLLED-13");
  // Finding the label first proves that this is the page with the communities; on an error page
  // their absence would mean nothing.
  EXPECT_NE(parameters.find("Communaut"), std::string::npos) << parameters.substr(0, 2000);
  EXPECT_EQ(parameters.find("tundra"), std::string::npos) << "a community is never shown";
  EXPECT_EQ(parameters.find("harvest"), std::string::npos);
  const std::string e = std::to_string(kSnmpEnterprise);
  // The members tab: the grid beside the resource tree; the grid in its frame.
  const std::string tab = page("/brix/RESS/TRAPS-24");
  EXPECT_NE(tab.find("<frame name=\"FrTrapMenu\""), std::string::npos) << tab.substr(0, 3000);
  // The tab itself is only a frameset, so the members' OIDs must be looked for in the page of the
  // frame.
  const std::string members = page("/brix/RESS/TRAPS-24?FRM=1");
  EXPECT_NE(members.find("1.3.6.1.4.1." + e + ".3.1"), std::string::npos)
      << members.substr(0, 3000);
  const std::string mib = page("/brix/RESS/TRAPS-25");
  EXPECT_NE(mib.find("Content-Disposition:attachment"), std::string::npos) << mib.substr(0, 1000);
  EXPECT_NE(mib.find("TRAPS MODULE-IDENTITY\n"), std::string::npos) << mib.substr(0, 1000);
  // The match includes the mixed line ends and the closing END, so it also requires this entry to
  // be the last of the module.
  EXPECT_NE(mib.find("--1.3.6.1.4.1." + e + ".3.1\n::= {TRAPS 1}\r\nEND\n"), std::string::npos)
      << mib;
}

}  // namespace
}  // namespace station_system
