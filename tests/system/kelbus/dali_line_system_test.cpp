// A DALI module behind a TAVEL interface module on the field bus, against
// the module simulator (tests/peers/kelbus_modules.py with its DALI line,
// dali_line.py) at the other end of a socat pty pair: the search finds the
// ten ballasts, their groups are put right, a sector's level reaches every
// ballast through its group, a lamp failure and a silent ballast are
// reported.
//
// The station runs on a manual clock; steps of 100 ms let the minutes of
// the ballasts' timers pass in a few thousand scheduler passes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/tavel/fieldbus_tavel_subsystem.h"
#include "fieldbus/tavel/tavel_dali.h"
#include "fieldbus/tavel/tavel_interface.h"
#include "meters/dali/dali_ballast.h"
#include "meters/dali/dali_sector.h"
#include "resources/ress_ids.h"
#include "tests/system/kelbus/kelbus_simulator_fixture.h"
#include "fieldbus/tavel/tavel_dali_texts.h"
#include "kernel/lib/dictionary.h"
#include "tree/values/pins.h"

namespace {

constexpr uint32_t kInterfaceVID = 0x2000;

class DaliLineTest : public kelbus_test::KelBusSimulatorFixture {
 protected:
  void RegisterMoreClasses() override {
    RegisterFieldbusTavelClasses();
    RegisterMetersDaliClasses();
  }

  // Passes of 100 ms (waiting a little for the simulator's answer) until
  // done holds, for at most the simulated seconds.
  bool RunFor(const std::function<bool()>& done, int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (done()) return true;
      Pass(100);
      if (net_ != nullptr && net_->Endpoint() != nullptr &&
          net_->Phase() == kKelBusPhaseWaitAnswer) {
        WaitForFd(net_->Endpoint()->HostFd(), false, 100);
        Pass(1);
      }
    }
    return done();
  }

  TNodRessTAVELDali* StartModule() {
    StartSimulator("--tavel", {"0x2000:1=22"});
    TNodNetKlBMaster* net = AddMaster();
    Pass(10);
    EXPECT_NE(net->Endpoint(), nullptr) << net->StatusErrorText();
    TNodRessTAVEL507* site = ConnectedSite<TNodRessTAVEL507>(net, kInterfaceVID);
    if (site == nullptr) return nullptr;
    site->ToggleSearch();
    TNodRessTAVELDali* module = nullptr;
    EXPECT_TRUE(RunUntil(
        [&] {
          module = NodCast<TNodRessTAVELDali>(site->Place(1));
          return module != nullptr && module->Connected();
        },
        3000))
        << Log();
    return module;
  }

  TNodBallastDali* Ballast(TNodRessTAVELDali* m, int n) {
    return NodCast<TNodBallastDali>(m->Ballast(n));
  }
};

TEST_F(DaliLineTest, SearchGroupsALevelALampFailureAndASilentBallast) {
  TNodRessTAVELDali* module = StartModule();
  ASSERT_NE(module, nullptr);
  auto* sector = NodCast<TNodRessSecteurDali>(module->FirstSector());
  ASSERT_NE(sector, nullptr);
  ASSERT_EQ(sector->Group(), 0);

  // The search: ten ballasts, B01 to B10, addresses 0 to 9.
  module->StartSearch(false);
  ASSERT_TRUE(RunFor([&] { return module->BallastCount() == 10; }, 30)) << Log();
  EXPECT_TRUE(LogHas("DALI SEARCH map=ff03000000000000"));
  std::set<int> addresses;
  for (int n = 1; n <= 10; ++n) {
    EXPECT_EQ(Ballast(module, n)->GetName().View(), "B" + std::string(n < 10 ? "0" : "") +
                                                       std::to_string(n));
    addresses.insert(Ballast(module, n)->Address());
  }
  EXPECT_EQ(addresses, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // Each answers its status, is connected, and joins the sector's group 0.
  ASSERT_TRUE(RunFor(
      [&] {
        for (int n = 1; n <= 10; ++n) {
          if (!Ballast(module, n)->IsConnected() || !Ballast(module, n)->Synchronised()) return false;
        }
        return true;
      },
      120))
      << Log();
  ASSERT_TRUE(RunFor([&] { return LogHas("DALI GROUPS a=9 groups=0x0001"); }, 60)) << Log();
  EXPECT_EQ(sector->CountOk(), 10);
  EXPECT_EQ(sector->ValueText(), Lang(kTextDaliNormal));

  // 50 % goes to group 0 as arc 229 and every ballast takes it.
  TVODRecord rec;
  MakeValueLong(rec, 50);
  sector->PropertyNode(kDaliSectorPropSetPoint)->SetValue(rec);
  ASSERT_TRUE(RunFor(
      [&] {
        for (int a = 0; a <= 9; ++a) {
          if (!LogHas("DALI LEVEL a=" + std::to_string(a) + " arc=229")) return false;
        }
        return true;
      },
      30))
      << Log();
  // The frame went to the group address: "80E5" (hexadecimal of its digits).
  EXPECT_TRUE(LogHas("38304535")) << Log();

  // A lamp fails on the ballast at address 3.
  TNodBallastDali* b3 = NodCast<TNodBallastDali>(module->BallastByAddress(3));
  ASSERT_NE(b3, nullptr);
  Tell("DALI 0x2000 1 LAMP 3 1");
  ASSERT_TRUE(RunFor([&] { return b3->FaultId() == 2; }, 30)) << Log();
  Set(sector, kRessPropWMode, 2);
  ASSERT_TRUE(RunFor([&] { return sector->LampFault(); }, 5));
  EXPECT_EQ(sector->ValueText(), Lang(kTextDaliFault) + " (" + Lang(kTextDaliLampFault) + ")");

  // The ballast at address 5 falls silent: unconnected after 120 s.
  TNodBallastDali* b5 = NodCast<TNodBallastDali>(module->BallastByAddress(5));
  ASSERT_NE(b5, nullptr);
  Tell("DALI 0x2000 1 MUTE 5");
  ASSERT_TRUE(RunFor([&] { return !b5->IsConnected(); }, 150)) << Log();
  EXPECT_EQ(b5->StatusText(),
            Lang(kTextDaliUnconnected) + " (" + Lang(kTextDaliErrNoAnswer) + ")");
  ASSERT_TRUE(RunFor([&] { return sector->CountOk() == 9; }, 5));
  EXPECT_NE(sector->ValueText().find("(9/10)"), std::string::npos) << sector->ValueText();
  EXPECT_EQ(net_->Endpoint()->ErrorCount(), 0u);
}

}  // namespace
