// The QuorV appointment agent on the injected clock: its cycle's next
// start, the clamps of its settings, the slots over the receiving modems,
// the appointment SMS queued on the GSM modem, the window rules (a next
// appointment without SMS, a lost one followed by one with SMS) and what
// stops it from proposing anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarms/core/tele_folder.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/sms_queue.h"
#include "kernel/lib/vod_record.h"
#include "links/serial/net_modem.h"
#include "remote/core/date_formats.h"
#include "remote/core/ie_test_fixture.h"
#include "remote/core/quorv_agent.h"
#include "remote/core/quorv_appointment.h"
#include "remote/core/quorv_record.h"
#include "remote/core/quorv_site.h"
#include "tree/values/links.h"

namespace {


// Gives each test one appointment agent in a telegestion folder, plus a separate folder for modem
// networks. The agent is left off, so a test can bind modems and sites and set the cycle before it
// calls Enable.
class QuorVAgent : public ie_test::IEFixture {
 protected:
  void SetUp() override {
    IEFixture::SetUp();
    // The QuorV classes are registered before the agent and the sites are created from them.
    RegisterQuorVClasses();
    tele = NodCast<TNodFolderTelegestion>(
        brix->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", false));
    nets = root->AddChild(TNodFolder::StaticClass(), "Net", true);
    root->AssignMissingIDs();
    tele->ApplyAction(kActStart);
    agent = NodCast<TNodAgentTeleQuorV>(tele->NewAgent(TNodAgentTeleQuorV::StaticClass()));
    ASSERT_NE(agent, nullptr);
    root->AssignMissingIDs();
    Seconds(1);
  }

  // A GSM modem network, on, whose port is nowhere: it queues messages.
  TNodNetU* Modem(std::string_view name, std::string_view number, bool sms = false) {
    auto* net = NodCast<TNodNetU>(nets->AddChild(TNodNetModemGSM::StaticClass(), name, true));
    net->SetChildText(kModemPropFormat, "/nonexistent/quorv-modem|115200|N|8|1");
    net->SetChildText(kModemPropModemNumber, number);
    // Only the modem meant for messages has sending enabled; the receiving modems need just a
    // number and to be on.
    net->SetChildBoolean(kModemPropSMSTxEnabled, sms);
    net->SetBoolean(true);
    root->AssignMissingIDs();
    return net;
  }
  void Bind(int32_t index, TNod* target) {
    auto* alias = NodCast<TNodAlias>(agent->PropertyNode(index));
    // A failed assertion leaves only this helper, and the calling test goes on.
    ASSERT_NE(alias, nullptr);
    alias->SetTargetPath(target->FullPath());
    ASSERT_EQ(NodResolveAlias(alias), target);
  }
  // Binds the new site to the agent through its APTAgent alias. Tests rely on creation order being
  // the order of the round: the first site made takes position 1.
  TNodRessIESiteQuorV* Site(std::string_view key, std::string_view phone) {
    TNodRessIESiteQuorV* site = CreateQuorVSite(key, nullptr);
    root->AssignMissingIDs();
    site->SetChildText(kTeleSitePropPhoneNumber, phone);
    auto* alias = NodCast<TNodAlias>(site->PropertyNode(kQuorVSitePropAPTAgent));
    alias->SetTargetPath(agent->FullPath());
    Seconds(1);
    return site;
  }
  void Enable() {
    agent->SetBoolean(true);
    Seconds(1);
  }
  void At(int32_t utc) {
    clock.SetUTC(utc);
    ClockTick();
  }
  // One run per site: a round over n sites.
  void Round(int n) {
    // Rewinding makes the first Dispatch a round start, so the modems are collected again and
    // modems bound since the last round count. The n runs serve n sites and leave out the closing
    // run that finds none.
    agent->RestartScan();
    for (int i = 0; i < n; ++i) agent->Dispatch();
  }
  // Takes the messages off the queue as it lists them, so a second call shows only what was queued
  // since. One test also uses it to make room in a full queue.
  std::vector<std::string> Sent(TNodNetU* net) {
    std::vector<std::string> out;
    TSmsRecord sms;
    while (net->PopQueuedSMS(sms)) out.push_back(sms.Phone + " " + sms.Text);
    return out;
  }

  TNodFolderTelegestion* tele = nullptr;
  TNod* nets = nullptr;
  TNodAgentTeleQuorV* agent = nullptr;
};

TEST_F(QuorVAgent, SettingsAreClampedAndTheStartReadsADateOrSeconds) {
  EXPECT_EQ(agent->StartTime(), DayStart(UTCNow())) << "the creation day's 00:00 UTC";
  EXPECT_EQ(agent->Interval(), 86400);
  EXPECT_EQ(agent->Delay(), 300);
  EXPECT_EQ(agent->Label(), "APT001");
  EXPECT_EQ(agent->KindSet(), uint64_t(1) << kTeleProtocolVOP);
  // Each setting is written below its minimum, above its maximum and within its range; the first
  // two come back as the nearest limit.
  struct {
    int32_t index;
    int32_t written, stored;
  } cases[] = {
      {kQuorVAgentPropDelay, 10, 60},
      {kQuorVAgentPropDelay, 5000, 1800},
      {kQuorVAgentPropDelay, 120, 120},
      {kQuorVAgentPropInterval, 100, 1800},
      {kQuorVAgentPropInterval, 9999999, kQuorVIntervalMax},
      {kQuorVAgentPropInterval, 7200, 7200},
  };
  for (const auto& c : cases) {
    Set(agent, c.index, c.written);
    EXPECT_EQ(Text(agent, c.index), std::to_string(c.stored)) << c.index << " := " << c.written;
  }
  // The slash makes the agent read the text as a date, while the plain number written next is
  // taken as seconds.
  SetText(agent, kQuorVAgentPropStart, "13/12/2026 02:00:00");
  EXPECT_EQ(agent->StartTime(), ParseSecs("20261213020000", kCompactDate));
  Set(agent, kQuorVAgentPropStart, 3600);
  EXPECT_EQ(agent->StartTime(), 3600);
  SetText(agent, kQuorVAgentPropLabel, "A label longer than twenty");
  // Exactly 20 characters are kept, and the final blank is one of them.
  EXPECT_EQ(agent->Label(), "A label longer than ");
}

TEST_F(QuorVAgent, TheNextCycleStartsAtLeast900sAhead) {
  const int32_t day = ParseSecs("20261213000000", kCompactDate);
  At(day + 3600);
  Set(agent, kQuorVAgentPropStart, day);
  EXPECT_EQ(agent->NextCycleStart(), 0) << "disabled";
  Enable();
  // 23:45:00 is exactly 900 s before midnight and keeps that start; one second later 899 s remain
  // and the cycle moves on a day. At 00:00:00 the start equals now and is returned as it is, and
  // at 00:00:01 it has passed, so the next midnight follows.
  struct {
    const char* now;
    int32_t start;
    const char* next;
  } cases[] = {
      // a start in the future is the next one
      {"20261213010000", day + 86400 * 3, "20261216000000"},
      // 23:50: the next midnight is less than 900 s away, the one after
      {"20261213235000", day, "20261215000000"},
      {"20261213234500", day, "20261214000000"},
      {"20261213234501", day, "20261215000000"},
      {"20261213000000", day, "20261213000000"},
      {"20261213000001", day, "20261214000000"},
  };
  for (const auto& c : cases) {
    At(ParseSecs(c.now, kCompactDate));
    Set(agent, kQuorVAgentPropStart, c.start);
    EXPECT_EQ(FormatSecs(agent->NextCycleStart(), kCompactDate), c.next) << c.now;
  }
  EXPECT_EQ(agent->SlotStart(0), 0);
  // Slot 3 lies two delays of 300 s after the cycle start.
  EXPECT_EQ(agent->SlotStart(3), agent->NextCycleStart() + 2 * 300);
}

TEST_F(QuorVAgent, FiveSitesOnTwoModemsTakeThreeSlotsAndAreToldBySms) {
  TNodNetU* rx1 = Modem("RX1", "0611");
  Modem("OFF", "0699")->SetBoolean(false);  // an unusable modem is skipped
  TNodNetU* rx2 = Modem("RX2", "0622");
  TNodNetU* sms = Modem("SMS", "", true);
  Bind(kQuorVAgentPropModemRx1, rx1);
  // The modem that is off sits between the two good ones, so the test also shows that the
  // collected numbers close the gap: RX2 becomes modem 2, not 3.
  Bind(kQuorVAgentPropModemRx1 + 1, nets->ChildByName("OFF"));
  Bind(kQuorVAgentPropModemRx1 + 2, rx2);
  Bind(kQuorVAgentPropModemSMS, sms);
  std::vector<TNodRessIESiteQuorV*> sites;
  for (int i = 1; i <= 5; ++i)
    sites.push_back(Site("Q" + std::to_string(i), "070000000" + std::to_string(i)));
  // Two hours ahead is well past the 900 s margin, so slot 1 falls on the start itself and is not
  // moved by an interval.
  const int32_t start = UTCNow() + 7200;
  Set(agent, kQuorVAgentPropStart, start);
  Enable();
  EXPECT_EQ(agent->CycleDuration(), 5 * 300);

  Round(5);
  EXPECT_EQ(agent->ModemCount(), 2);
  // Two modems share each slot. Site 4 gets slot 3 / 2 + 1 = 2, which is 300 s after the start,
  // and modem 3 % 2 + 1 = 2; site 5 opens the third slot alone on the first modem.
  struct {
    int32_t slot_offset;
    const char* modem;
  } expected[] = {{0, "0611"}, {0, "0622"}, {300, "0611"}, {300, "0622"}, {600, "0611"}};
  std::vector<std::string> texts;
  for (size_t i = 0; i < sites.size(); ++i) {
    TNodRessIEQuorVAppointment* p = sites[i]->Appointment();
    ASSERT_NE(p, nullptr);
    // Told by SMS, so taken as acknowledged: current and recorded.
    EXPECT_EQ(p->Current().Date, start + expected[i].slot_offset) << i;
    EXPECT_EQ(p->Current().Phone, expected[i].modem) << i;
    EXPECT_EQ(p->Current().Label, "APT001");
    EXPECT_TRUE(p->Current().SMS);
    EXPECT_EQ(p->Current().Status, kQuorVStatusRecorded);
    texts.push_back("070000000" + std::to_string(i + 1) + " VIP>APT!;" +
                    FormatSecs(start + expected[i].slot_offset, kCompactDate) + ";1;00;APT001;" +
                    expected[i].modem + ";6");
  }
  EXPECT_EQ(Sent(sms), texts);

  // Nothing more while the appointments stand.
  Round(5);
  // Each current date equals the site's slot, and a new proposal needs it to be earlier, so the
  // second round leaves the sites as they are.
  EXPECT_TRUE(Sent(sms).empty());
  for (auto* site : sites) EXPECT_TRUE(site->Appointment()->ToMake().Empty());
}

TEST_F(QuorVAgent, TheNextAppointmentGoesWithoutSmsAndAMissedOneIsLost) {
  TNodNetU* rx = Modem("RX1", "0611");
  TNodNetU* sms = Modem("SMS", "", true);
  Bind(kQuorVAgentPropModemRx1, rx);
  Bind(kQuorVAgentPropModemSMS, sms);
  TNodRessIESiteQuorV* site = Site("Q1", "0700000001");
  TNodRessIEQuorVAppointment* p = site->Appointment();
  Set(p, kQuorVAptPropEventOnLost, 1);
  // The cycle starts at the next midnight, so the test can step the clock from before the
  // appointment, through its window, to the window's end.
  const int32_t day = DayStart(UTCNow()) + 86400;
  Set(agent, kQuorVAgentPropStart, day);
  Enable();
  Round(1);
  ASSERT_EQ(p->Current().Date, day);
  ASSERT_EQ(Sent(sms).size(), 1u);

  // Before its time the appointment is the cycle's own slot: nothing new.
  At(day - 10);
  Round(1);
  // At ten seconds before, start_ is still ahead, so the slot is the very date already held.
  EXPECT_TRUE(p->ToMake().Empty());
  // Within its window the next cycle's slot is proposed to the station by
  // the exchange (no SMS).
  At(day + 10);
  Round(1);
  // Ten seconds past the start, the next cycle is 86390 s away. Its slot is later than the current
  // date and nothing is proposed yet, so both conditions hold.
  EXPECT_EQ(p->ToMake().Date, day + 86400);
  EXPECT_FALSE(p->ToMake().SMS);
  EXPECT_TRUE(p->ExportPending());
  EXPECT_TRUE(Sent(sms).empty());
  Round(1);
  EXPECT_EQ(p->ToMake().Date, day + 86400) << "proposed once";

  // The station never called: once the window has passed, the appointment
  // is lost and a new one goes by SMS (the next cycle's, 900 s away at
  // least).
  At(day + 300);
  Round(1);
  // The window is 300 s long and its end is excluded: at day + 300 it counts as passed. The loss
  // must also drop the pending proposal for the next day, since that one has the same date as the
  // slot and would block the new appointment.
  EXPECT_EQ(p->CptLost(), 1);
  EXPECT_TRUE(p->Broken());
  EXPECT_EQ(p->Current().Date, day + 86400);
  // This time the appointment went by SMS and became current at once, where the earlier proposal
  // had to wait for the exchange.
  EXPECT_TRUE(p->Current().SMS);
  const std::vector<std::string> sent = Sent(sms);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0],
            "0700000001 VIP>APT!;" + FormatSecs(day + 86400, kCompactDate) + ";1;00;APT001;0611;6");
  EXPECT_EQ(Text(p, kQuorVAptPropCptLost), "1");
}

TEST_F(QuorVAgent, NothingIsProposedWithoutModemNumberOrRoom) {
  TNodNetU* rx = Modem("RX1", "0611");
  TNodNetU* sms = Modem("SMS", "", true);
  // The site starts without a telephone number, and the missing conditions are then supplied one
  // at a time with a round after each, so every refusal has a single new cause to rule out.
  TNodRessIESiteQuorV* site = Site("Q1", "");
  TNodRessIEQuorVAppointment* p = site->Appointment();
  Set(agent, kQuorVAgentPropStart, UTCNow() + 7200);
  Enable();
  Round(1);
  // With no receiving modem the slot number stays 0, and planning stops at a slot start of 0.
  EXPECT_TRUE(p->Current().Empty() && p->ToMake().Empty()) << "no receiving modem";
  Bind(kQuorVAgentPropModemRx1, rx);
  Round(1);
  // A site without a current appointment has to be told by SMS, so a receiving modem alone is not
  // enough.
  EXPECT_TRUE(p->Current().Empty() && p->ToMake().Empty()) << "no SMS modem";
  Bind(kQuorVAgentPropModemSMS, sms);
  Round(1);
  EXPECT_TRUE(p->Current().Empty() && p->ToMake().Empty()) << "no telephone number";
  site->SetChildText(kTeleSitePropPhoneNumber, "0700000001");
  // A full SMS queue: nothing proposed with SMS.
  TSmsRecord filler;
  filler.Phone = "1";
  filler.Text = "x";
  while (sms->SMSQueueHasRoom()) ASSERT_TRUE(sms->QueueSMS(filler));
  Round(1);
  EXPECT_TRUE(p->Current().Empty() && p->ToMake().Empty()) << "the SMS queue is full";
  // Emptying the queue is the only change before the next round, which then proposes and sends one
  // message.
  Sent(sms);
  Round(1);
  EXPECT_FALSE(p->Current().Empty());
  EXPECT_EQ(Sent(sms).size(), 1u);

  // The text is cut to 160 characters.
  ASSERT_TRUE(agent->SendAppointmentSms("0700000001", std::string(200, 'x')));
  const std::vector<std::string> sent = Sent(sms);
  ASSERT_EQ(sent.size(), 1u);
  // The command takes 9 of the 160 characters, so 151 of the 200 remain.
  EXPECT_EQ(sent[0], "0700000001 VIP>APT!;" + std::string(160 - 9, 'x'));
}

TEST_F(QuorVAgent, TheResetButtonClearsEveryServedSitesAppointments) {
  TNodRessIESiteQuorV* site = Site("Q1", "0700000001");
  TNodRessIEQuorVAppointment* p = site->Appointment();
  // The appointment is put on the point directly, with no modem bound. Acknowledging the export
  // makes it the current one.
  ASSERT_TRUE(p->SetNextAppointment(UTCNow() + 600, 1, false, "0611", "AP", 0));
  p->AcknowledgeExport();
  Set(p, kQuorVAptPropCptLost, 3);
  Enable();
  agent->RequestReset();
  // The same run clears the appointments and then goes on to serve the site. Current stays empty
  // because, without a receiving modem, no new one can be planned.
  agent->Dispatch();
  EXPECT_TRUE(p->Current().Empty());
  EXPECT_EQ(p->CptLost(), 0);
}

}  // namespace
