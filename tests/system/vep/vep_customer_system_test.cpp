// Two stations on loopback: A's VEP customer calls B's VDC server. A's
// digital setpoint, published with its reflection, appears on B as a shared
// digital point of the unit that A's hardware serial names; its value
// follows A; a command sent from B is applied by A's setpoint and confirmed.
// Both stations take their hardware serial from Config.ini.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "kernel/lib/number_text.h"
#include "links/core/net_ip.h"
#include "links/http/http_client.h"
#include "resources/outputs/setpoint.h"
#include "resources/ress_folder.h"
#include "services/reflections/ptc_kinds.h"
#include "services/vep/vep_customer_node.h"
#include "services/vep/vep_unit_nodes.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/core/root.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kSerialA = 7001;
constexpr uint32_t kSerialB = 7002;

class VepCustomerSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    a_ = new TStationDir();
    b_ = new TStationDir();
    a_->AddConfigLine("COM.HardSerial=" + std::to_string(kSerialA));
    b_->AddConfigLine("COM.HardSerial=" + std::to_string(kSerialB));
    ASSERT_TRUE(a_->WriteConfig("VEP-CUSTOMER"));
    ASSERT_TRUE(b_->WriteConfig("VEP-SERVER"));
    prepared_ = EditSavedTree(*b_, [](TNodRoot& root) {
      TNod* server = root.FindByPath(":brix.VDCServer");
      TNodFolderRessource* ress = TNodFolderRessource::Instance();
      if (server == nullptr || ress == nullptr) return false;
      server->SetBoolean(true);
      auto* folder = NodCast<TNodRessVEPFolder>(
          ress->GetOrCreateChild(TNodRessVEPFolder::StaticClass(), nullptr, "VEP"));
      if (folder == nullptr) return false;
      auto* unit =
          NodCast<TNodRessVEPUTL>(folder->AddChild(TNodRessVEPUTL::StaticClass(), "StationA", true));
      return unit != nullptr && unit->SetVID(kSerialA);
    });
    if (!prepared_) return;
    prepared_ = EditSavedTree(*a_, [](TNodRoot& root) {
      TNodConnexionTCP* cnx = AddLanConnexion(root, "VDC", kProtocolHTTPCustomer,
                                              kCnxModeCustomer, 0, b_->HttpPort());
      TNodFolderRessource* ress = TNodFolderRessource::Instance();
      if (cnx == nullptr || ress == nullptr) return false;
      cnx->SetAutoStart(false);  // the customer opens it for each request
      auto* customer = NodCast<TNodVEPCustomerRess>(ress->ChildByName("RVEPCust"));
      if (customer == nullptr) {
        ADD_FAILURE() << "no RVEPCust";
        return false;
      }
      customer->SetConnexion(cnx);
      TVODRecord period;
      MakeValueSmall(period, 4);  // every 10 s
      customer->SetProperty(kVepCustPropTopPeriod, period);
      customer->SetBoolean(true);
      TNodPTC* commandable = Publish(*ress, "SPD", true);
      TNodPTC* shown_only = Publish(*ress, "SPN", false);
      if (commandable == nullptr || shown_only == nullptr) return false;
      root.AssignMissingIDs();
      point_ = commandable->PointKey();
      point_n_ = shown_only->PointKey();
      return commandable->Commandable() && !shown_only->Commandable();
    });
    if (!prepared_) return;
    server_ = new TStationProcess(*b_);
    customer_ = new TStationProcess(*a_);
    ready_ = server_->WaitReady() && customer_->WaitReady();
  }
  static void TearDownTestSuite() {
    for (TStationProcess* p : {customer_, server_}) {
      if (p != nullptr) p->Kill();
      delete p;
    }
    delete a_;
    delete b_;
    customer_ = server_ = nullptr;
    a_ = b_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(prepared_) << "the stations' trees could not be prepared";
    ASSERT_TRUE(ready_) << (server_ != nullptr ? Describe(*server_) : "")
                        << (customer_ != nullptr ? Describe(*customer_) : "");
  }

  // A digital setpoint of A's tree with its reflection, sent to the centre.
  static TNodPTC* Publish(TNodFolderRessource& ress, const char* name, bool commandable) {
    auto* sp = NodCast<TNodRessSetPointDigital>(
        ress.GetOrCreateChild(TNodRessSetPointDigital::StaticClass(), nullptr, name));
    if (sp == nullptr) return nullptr;
    TVODRecord rec;
    MakeValueString(rec, std::string("Boiler ") + name);
    sp->SetProperty(kRessPropTitle, rec);
    MakeValueLong(rec, kClassIdPtcDigital);
    sp->SetProperty(kRessPropPTClass, rec);
    auto* ptc = NodCast<TNodPTC>(sp->PTChild());
    if (ptc == nullptr) return nullptr;
    ptc->SetBoolean(commandable);
    MakeValueBoolean(rec, true);
    ptc->SetProperty(kPtcPropSend, rec);
    return ptc;
  }

  static std::string Point(const std::string& key = point_) {
    return ":brix.RESS.VEP.StationA." + key;
  }
  // A two-state value as "0" or "1", whichever way the console writes it.
  static std::string Bit(const std::string& text) {
    if (text == "True" || text == "1") return "1";
    if (text == "False" || text == "0") return "0";
    return text;
  }
  static bool BitBecomes(const TStationDir& dir, const std::string& path, const std::string& bit,
                         std::chrono::seconds limit = 90s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Bit(ConsoleNode(dir, path)) == bit) return true;
      std::this_thread::sleep_for(300ms);
    }
    return false;
  }

  static inline bool prepared_ = false;
  static inline bool ready_ = false;
  static inline std::string point_;
  static inline std::string point_n_;
  static inline TStationDir* a_ = nullptr;
  static inline TStationDir* b_ = nullptr;
  static inline TStationProcess* customer_ = nullptr;
  static inline TStationProcess* server_ = nullptr;
};

TEST_F(VepCustomerSystem, SetpointIsPublishedFollowedAndCommandedFromTheServer) {
  // The unit of A's serial on B gets the point, with its value.
  ASSERT_TRUE(BitBecomes(*b_, Point() + "._Value", "0"))
      << ConsoleNode(*b_, Point() + "._Value") << " A: "
      << ConsoleNode(*a_, ":brix.RESS.RVEPCust.DCError") << " "
      << ConsoleNode(*a_, ":brix.RESS.RVEPCust.DCExchange");
  EXPECT_NE(ConsoleNode(*a_, ":brix.RESS.RVEPCust.DCExchange"), "0");
  // Its label is A's.
  EXPECT_EQ(ConsoleNode(*b_, Point() + ".Title"), "Boiler SPD");

  // The value follows A within the exchange period.
  ASSERT_EQ(ConsoleNode(*a_, ":brix.RESS.SPD.SetPoint", "1"), "ok");
  EXPECT_TRUE(BitBecomes(*b_, Point() + "._Value", "1")) << ConsoleNode(*b_, Point() + "._Value");

  // B's operator prepares 0 for the one, 1 for the other, and sends the
  // unit's commands:
  // A's commandable setpoint takes it and B sees it confirmed (phase 4).
  ASSERT_TRUE(BitBecomes(*b_, Point(point_n_) + "._Value", "0"));
  ASSERT_EQ(ConsoleNode(*a_, ":brix.RESS.SPN.SetPoint", "1"), "ok");
  ASSERT_TRUE(BitBecomes(*b_, Point(point_n_) + "._Value", "1"));
  ASSERT_EQ(ConsoleNode(*b_, Point() + "._ValueCmd", "0"), "ok");
  ASSERT_EQ(ConsoleNode(*b_, Point(point_n_) + "._ValueCmd", "1"), "ok");
  ASSERT_EQ(ConsoleNode(*b_, ":brix.RESS.VEP.StationA._CmdSend", "1"), "ok");
  EXPECT_TRUE(BitBecomes(*a_, ":brix.RESS.SPD.SetPoint", "0"))
      << ConsoleNode(*a_, ":brix.RESS.SPD.SetPoint");
  EXPECT_TRUE(BitBecomes(*b_, Point() + "._Value", "0"));
  EXPECT_TRUE(ConsoleNodeBecomes(*b_, Point() + "._CmdPh", "4", 60s))
      << ConsoleNode(*b_, Point() + "._CmdPh");

  // The point shown as not commandable refuses: its command leaves with the
  // reply to its next value report, A answers with the refusal and B shows
  // the command in error (phase 5); A's setpoint keeps its value.
  ASSERT_EQ(ConsoleNode(*a_, ":brix.RESS.SPN.SetPoint", "0"), "ok");
  EXPECT_TRUE(ConsoleNodeBecomes(*b_, Point(point_n_) + "._CmdPh", "5", 90s))
      << ConsoleNode(*b_, Point(point_n_) + "._CmdPh");
  EXPECT_EQ(Bit(ConsoleNode(*a_, ":brix.RESS.SPN.SetPoint")), "0");
}

}  // namespace
}  // namespace station_system
