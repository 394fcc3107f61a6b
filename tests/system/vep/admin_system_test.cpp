// Two stations on loopback: A's administration resource runs commands from
// its input pins (written through A's console), and its exchange object
// fetches, through A's VEP customer, the file that B's operator offers to
// A's unit on B's VDC server. Both stations take their hardware serial from
// Config.ini.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "kernel/lib/number_text.h"
#include "links/core/net_ip.h"
#include "links/http/http_client.h"
#include "resources/ress_folder.h"
#include "services/admin/admin_ress.h"
#include "services/vep/vep_customer_node.h"
#include "services/vep/vep_unit_nodes.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/core/root.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

// Drives two real stations through a whole file transfer and compares the bytes that arrive. The
// suite's set-up edits both saved trees, B as the server with a unit for A and A as the customer
// calling B's port, before either process starts. The test then uses two routes: A is commanded
// through console writes to its pins, and B through its web pages with curl. Exchange counts on A
// mark when B has been called, which the offer and the fetch depend on.
constexpr uint32_t kSerialA = 7101;
constexpr uint32_t kSerialB = 7102;

// Each piece is 11 bytes, as 10000 to 12999 all have five digits, and 3000 x 11 gives 33,000. No
// two pieces are alike, so a lost, repeated or swapped chunk shows in the comparison.
std::string Offered() {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(10000 + i) + ".";
  return text;  // 33,000 bytes: three chunks
}

class AdminSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    a_ = new TStationDir();
    b_ = new TStationDir();
    a_->AddConfigLine("COM.HardSerial=" + std::to_string(kSerialA));
    b_->AddConfigLine("COM.HardSerial=" + std::to_string(kSerialB));
    ASSERT_TRUE(a_->WriteConfig("ADMIN-STATION"));
    ASSERT_TRUE(b_->WriteConfig("ADMIN-CENTRE"));
    prepared_ = EditSavedTree(*b_, [](TNodRoot& root) {
      TNod* server = root.FindByPath(":brix.VDCServer");
      TNodFolderRessource* ress = TNodFolderRessource::Instance();
      if (server == nullptr || ress == nullptr || Hard() == nullptr) return false;
      server->SetBoolean(true);
      auto* folder = NodCast<TNodRessVEPFolder>(
          ress->GetOrCreateChild(TNodRessVEPFolder::StaticClass(), nullptr, "VEP"));
      if (folder == nullptr) return false;
      auto* unit =
          NodCast<TNodRessVEPUTL>(folder->AddChild(TNodRessVEPUTL::StaticClass(), "StationA", true));
      TBuffer file;
      file.AppendStr(Offered());
      // The unit's VID must equal the hardware serial written to A's configuration, so both use
      // kSerialA. The && chain writes the file only once the unit exists and has taken its VID.
      return unit != nullptr && unit->SetVID(kSerialA) && Hard()->FileWrite("Offer.txt", &file);
    });
    if (!prepared_) return;
    prepared_ = EditSavedTree(*a_, [](TNodRoot& root) {
      // The lambda captures nothing; it can read B's port because b_ is a static member.
      TNodConnexionTCP* cnx = AddLanConnexion(root, "VDC", kProtocolHTTPCustomer,
                                              kCnxModeCustomer, 0, b_->HttpPort());
      TNodFolderRessource* ress = TNodFolderRessource::Instance();
      if (cnx == nullptr || ress == nullptr) return false;
      cnx->SetAutoStart(false);
      auto* customer = NodCast<TNodVEPCustomerRess>(ress->ChildByName("RVEPCust"));
      if (customer == nullptr) return false;
      customer->SetConnexion(cnx);
      TVODRecord period;
      MakeValueSmall(period, 4);  // every 10 s
      customer->SetProperty(kVepCustPropTopPeriod, period);
      customer->SetBoolean(true);
      auto* admin = NodCast<TNodRessAdmin>(
          ress->GetOrCreateChild(TNodRessAdmin::StaticClass(), nullptr, "Admin"));
      // Runs after the connexion and the administration resource have been added, so that it
      // covers both.
      root.AssignMissingIDs();
      return admin != nullptr && admin->Exchange() != nullptr;
    });
    if (!prepared_) return;
    server_ = new TStationProcess(*b_);
    station_ = new TStationProcess(*a_);
    // Both processes are already started, so their start-ups overlap. If B does not become ready,
    // A is not waited for and ready_ stays false.
    ready_ = server_->WaitReady() && station_->WaitReady();
  }
  static void TearDownTestSuite() {
    // Both processes are stopped before their directories are deleted below; the null check covers
    // a set-up that ended early.
    for (TStationProcess* p : {station_, server_}) {
      if (p != nullptr) p->Kill();
      delete p;
    }
    delete a_;
    delete b_;
    station_ = server_ = nullptr;
    a_ = b_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(prepared_) << "the stations' trees could not be prepared";
    ASSERT_TRUE(ready_) << (server_ != nullptr ? Describe(*server_) : "")
                        << (station_ != nullptr ? Describe(*station_) : "");
  }

  // The command of the pins, as an application wiring them would give it.
  static void Command(int code, const std::string& source = {}) {
    // A fatal assertion in this helper returns from the helper only; the calling test goes on to
    // its next check.
    ASSERT_EQ(ConsoleNode(*a_, ":brix.RESS.Admin.CmdScript", std::to_string(code)), "ok");
    if (!source.empty()) {
      ASSERT_EQ(ConsoleNode(*a_, ":brix.RESS.Admin.URLSrc", source), "ok");
    }
    // Start is written last, so the code and the source are in place when the command is
    // triggered. With an empty source, URLSrc keeps its earlier value.
    ASSERT_EQ(ConsoleNode(*a_, ":brix.RESS.Admin.Start", "1"), "ok");
  }
  static bool Ended(int code, std::chrono::seconds limit = 60s) {
    // Waits for the code to show as the last command, then for RunID to fall back to 0. Each wait
    // has its own limit, so 60 s can become 120 s in all. Running the same code twice in a row
    // would satisfy the first wait at once.
    return ConsoleNodeBecomes(*a_, ":brix.RESS.Admin.LastCmdScript", std::to_string(code), limit) &&
           ConsoleNodeBecomes(*a_, ":brix.RESS.Admin.RunID", "0", limit);
  }
  // B's pages through curl, with B's own cookies.
  static std::string CurlB(const std::string& args) {
    // The same jar is read and written by each call, so cookies set at login go out with the later
    // page requests.
    const std::string jar = b_->Dir() + "/cookies";
    return Shell("curl -s --max-time 10 -b '" + jar + "' -c '" + jar + "' " + args);
  }
  static std::string UrlB(const std::string& path) {
    return "'http://127.0.0.1:" + std::to_string(b_->HttpPort()) + path + "'";
  }
  static std::string Match(const std::string& text, const std::string& pattern) {
    std::smatch m;
    // Returns the first capture group, so a pattern needs one; no match gives an empty string,
    // which the callers test for.
    return std::regex_search(text, m, std::regex(pattern)) ? m.str(1) : std::string();
  }
  static int Exchanges() { return TextToIntLoose(ConsoleNode(*a_, ":brix.RESS.RVEPCust.DCExchange")); }
  // The comparison is strict: 0 waits for a first exchange, and passing Exchanges() waits for one
  // counted after that reading.
  static bool MoreExchangesThan(int count, std::chrono::seconds limit = 60s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Exchanges() > count) return true;
      std::this_thread::sleep_for(300ms);
    }
    return false;
  }

  static inline bool prepared_ = false;
  static inline bool ready_ = false;
  static inline TStationDir* a_ = nullptr;
  static inline TStationDir* b_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline TStationProcess* server_ = nullptr;
};

TEST_F(AdminSystem, CommandsFromThePinsAndAFileFetchedFromTheCentre) {
  // Saving the settings from the pins; an unknown command is refused.
  Command(11);
  EXPECT_TRUE(Ended(11)) << ConsoleNode(*a_, ":brix.RESS.Admin.RunID");
  Command(15);
  EXPECT_TRUE(Ended(15)) << ConsoleNode(*a_, ":brix.RESS.Admin.RunID");

  // A has called B: B's operator offers its file to A's unit.
  ASSERT_TRUE(MoreExchangesThan(0)) << ConsoleNode(*a_, ":brix.RESS.RVEPCust.DCError");
  const std::string login =
      CurlB("-d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' " + UrlB("/System/Session-1"));
  // The login answer carries a session prefix, "/VSID" and ten digits, which the path of the
  // unit's page must start with.
  const std::string prefix = Match(login, "(/VSID[0-9]{10})");
  ASSERT_FALSE(prefix.empty()) << login.substr(0, 2000);
  const std::string path = prefix + "/brix/RESS/VEP/StationA-13";
  const std::string page = CurlB(UrlB(path));
  // The field's full name and the form token are taken from the page just fetched, because the
  // post below has to send both back.
  const std::string field = Match(page, "name=\"([^\"]*\\.GFileName)\"");
  const std::string token = Match(page, "name=\"VTOK\" value=\"([0-9A-Fa-f]+)\"");
  ASSERT_FALSE(field.empty()) << page.substr(0, 3000);
  ASSERT_FALSE(token.empty());
  CurlB("-d 'VTOK=" + token + "&" + field + "=Offer.txt&BP_37=' " + UrlB(path));
  // The offer opens at the end of A's next exchange with B.
  ASSERT_TRUE(MoreExchangesThan(Exchanges()));

  // The source is the name under which the set-up stored the file on B and which the form has just
  // offered.
  Command(4, "Offer.txt");
  ASSERT_TRUE(Ended(4, 120s)) << ConsoleNode(*a_, ":brix.RESS.Admin.RunID");
  // The file is in A's flash store once the image file is saved.
  std::string fetched;
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (fetched != Offered() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(1s);
    // Reads A's store anew in each round; a round in which the file cannot be read leaves fetched
    // as it was, and the loop goes on until the contents match or 60 s pass.
    a_->WithStore([&](TNodFlashDisk& store) {
      TBuffer file;
      if (store.ReadFile("Offer.txt", &file)) fetched = std::string(file.View());
    });
  }
  // A size mismatch prints two numbers. The contents are compared as a bool, so a failure does not
  // print 33,000 bytes twice.
  EXPECT_EQ(fetched.size(), Offered().size());
  EXPECT_EQ(fetched == Offered(), true);
}

}  // namespace
}  // namespace station_system
