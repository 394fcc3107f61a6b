// A QuorV unit calling the station program: the test plays the unit over
// VOP (product code "2E"), logged in as the station's installer, and the
// scripted Hayes modem (tests/peers/hayes_modem.py) plays the GSM modem on a
// socat pty pair:
// - the unit's first description makes its QuorV site, with the fixed
//   appointment point and a QuorV point for its status variable;
// - once an installer gives the site its telephone number and the QuorV
//   agent, the agent gives it the first slot of the next cycle on the
//   receiving modem and tells it by SMS: the modem is handed an AT+CMGS PDU
//   whose text is "VIP>APT!;" and the appointment in its short form, and the
//   appointment point shows it current, recorded and made by SMS.
// Meeting and missing appointments hang on the clock; they are tested on
// the injected clock beside the code (remote/core/quorv_*_test.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <cstdio>
#include <string_view>
#include <thread>

#include "alarms/core/tele_folder.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/vod.h"
#include "links/serial/net_modem.h"
#include "remote/core/quorv_agent.h"
#include "remote/vop/vop_message.h"
#include "tests/system/serial/modem_sim_test_support.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tests/system/vop/vop_wire.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/values/links.h"

namespace station_system {
namespace {

using namespace std::chrono_literals;

constexpr const char* kQuorvInstPassword = "Inst-Qv4z";
// Kernel seconds count from 2000-01-01 00:00:00 UTC.
constexpr int64_t kKernelEpoch = 946684800;
constexpr const char* kAgent = ":brix.Telegestion.T001";

class QuorVSystem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    modem_ = new TModemSim();
    modem_ok_ = modem_->Start(PEERS_DIR, {});
    if (!modem_ok_) return;
    dir_ = new TStationDir();
    ASSERT_TRUE(dir_->WriteConfig("QV-STATION"));
    // The next cycle starts in two hours: its first slot is 900 s away at
    // least, so the appointment is not moved to the cycle after.
    start_ = int32_t(std::time(nullptr) - kKernelEpoch + 7200);
    prepared_ = EditSavedTree(*dir_, &Prepare);
    if (!prepared_) return;
    station_ = new TStationProcess(*dir_);
    ready_ = station_->WaitReady();
  }
  static void TearDownTestSuite() {
    if (station_ != nullptr) station_->Kill();
    delete station_;
    delete dir_;
    delete modem_;
    station_ = nullptr;
    dir_ = nullptr;
    modem_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(modem_ok_) << modem_->Failure();
    ASSERT_TRUE(prepared_) << "the station's tree could not be prepared";
    ASSERT_TRUE(ready_) << (station_ != nullptr ? Describe(*station_) : "");
  }

  // The installer "inst"; a receiving modem "RX" (its own number 0611, its
  // line nowhere: it only has to be on) and the GSM modem "GSM" on the
  // simulator, which sends SMS; the QuorV agent T001 using both, on.
  static bool Prepare(TNodRoot& root) {
    TNodFolderUser* users = TNodFolderUser::Instance();
    TNodUser* inst =
        users != nullptr ? users->GetOrCreateUser("inst", kUserLevelAdministrator, false) : nullptr;
    TNod* hard = root.FindByPath(":Net");
    TNodFolderTelegestion* tele = TelegestionFolder();
    if (inst == nullptr || hard == nullptr || tele == nullptr) return false;
    inst->SetPassword(kQuorvInstPassword);
    auto* rx = NodCast<TNodNetU>(hard->AddChild(TNodNetModemGSM::StaticClass(), "RX", true));
    auto* gsm = NodCast<TNodNetU>(hard->AddChild(TNodNetModemGSM::StaticClass(), "GSM", true));
    if (rx == nullptr || gsm == nullptr) return false;
    rx->SetChildText(kModemPropFormat, "/nonexistent/quorv-rx|115200|N|8|1");
    rx->SetChildText(kModemPropModemNumber, "0611");
    rx->SetBoolean(true);
    gsm->SetChildText(kModemPropFormat, modem_->Device() + "|115200|N|8|1");
    gsm->SetChildBoolean(kModemPropSMSTxEnabled, true);
    gsm->SetBoolean(true);
    auto* agent = NodCast<TNodAgentTeleQuorV>(tele->NewAgent(TNodAgentTeleQuorV::StaticClass()));
    if (agent == nullptr || agent->FullPath() != kAgent) return false;
    TVODRecord rec;
    MakeValueLong(rec, start_);
    agent->SetProperty(kQuorVAgentPropStart, rec);
    NodCast<TNodAlias>(agent->PropertyNode(kQuorVAgentPropModemRx1))->SetTargetPath(rx->FullPath());
    NodCast<TNodAlias>(agent->PropertyNode(kQuorVAgentPropModemSMS))
        ->SetTargetPath(gsm->FullPath());
    agent->SetBoolean(true);
    return true;
  }

  // The site the import made for the identity, by the console.
  static std::string SitePath(const std::string& identity) {
    for (int n = 1; n <= 60; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "R%05d", n);
      const std::string path = std::string(":brix.RESS.") + name;
      if (ConsoleNode(*dir_, path + ".Identity") == identity) return path;
    }
    return {};
  }

  // The first point of the site whose property reads the value.
  static std::string PointWith(const std::string& site, const std::string& property,
                               const std::string& value) {
    for (int n = 1; n <= 60; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, ".R%05d", n);
      if (ConsoleNode(*dir_, site + name + "." + property) == value) return site + name;
    }
    return {};
  }
  static bool ModemLogHas(std::string_view text, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (modem_->Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(200ms);
    }
    return false;
  }

  static inline TModemSim* modem_ = nullptr;
  static inline bool modem_ok_ = false;
  static inline TStationDir* dir_ = nullptr;
  static inline TStationProcess* station_ = nullptr;
  static inline bool prepared_ = false;
  static inline bool ready_ = false;
  static inline int32_t start_ = 0;
};

TEST_F(QuorVSystem, AUnitsFirstDescriptionMakesItsSiteAndItsAppointmentGoesBySms) {
  TVOPWire unit;
  ASSERT_TRUE(unit.Connect(dir_->VopPort()));
  ASSERT_EQ(unit.Ask(VOPPing(1, "QV-1", std::string("inst:") + kQuorvInstPassword, "")).Status,
            kVOPOk);
  TBuffer blob;
  blob.SetStr("QV-1\tSYSTEM:\t2E\t0\tFalse\t\r"
              "\t:QV.Pump.Status\tPump\tV7.R.\t768|2|A|12|Running\r");
  TVODRecord push;
  MakeValueBLOB(push, &blob);
  ASSERT_EQ(unit.StatusOf(VOPWriteValue(2, "VOPImport", push)), kVOPOk);

  const std::string site = SitePath("QV-1");
  ASSERT_FALSE(site.empty()) << Describe(*station_);
  EXPECT_EQ(ConsoleNode(*dir_, site + ".Login"), "SYSTEM");
  EXPECT_EQ(ConsoleNode(*dir_, site + ".Appoint.Schedule"), "") << "no appointment yet";
  const std::string point = PointWith(site, "QVInfo", "Running");
  ASSERT_FALSE(point.empty()) << "the status variable's QuorV point";
  EXPECT_EQ(ConsoleNode(*dir_, point + ".QVCode"), "A");
  EXPECT_EQ(ConsoleNode(*dir_, point + ".QVKind"), "768");

  // The installer binds the site: the agent proposes at once, by SMS.
  ASSERT_EQ(ConsoleNode(*dir_, site + ".PhoneNumber", "0700000001"), "ok");
  ASSERT_EQ(ConsoleNode(*dir_, site + ".APTAgent", kAgent), "ok");
  ASSERT_TRUE(ModemLogHas("PDU:", 60s)) << modem_->Log();
  const std::string log = modem_->Log();
  EXPECT_NE(log.find("+CMGS="), std::string::npos) << log;
  const size_t at = log.find("PDU:");
  const std::string text = SubmitText(log.substr(at + 4, log.find('\n', at) - at - 4));
  const std::string appointment = FormatSecs(start_, 8) + ";1;00;APT001;0611;6";
  EXPECT_EQ(text, "VIP>APT!;" + appointment);
  EXPECT_TRUE(ConsoleNodeBecomes(*dir_, site + ".Appoint.Schedule",
                                 FormatSecs(start_, 8) + ";1;00;APT001;0611;1;SMS;"))
      << ConsoleNode(*dir_, site + ".Appoint.Schedule");
  ASSERT_TRUE(station_->Running()) << Describe(*station_);
}

}  // namespace
}  // namespace station_system
