// The pages of a remote unit and of its shared points through the HTTP
// dispatcher with real sessions: the unit's requests are taken only from an
// installer's tokened post and reach the unit's next exchange, the
// parameters tab is the installers', the point's remote-control rows follow
// the command state, and a command prepared on a digital point leaves with
// the next reply; every caption in both languages.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <string>

#include "kernel/host/hard_pc.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "resources/ress_test_fixture.h"
#include "resources/pages/ress_pages_test_support.h"
#include "schedules/planning/planning.h"
#include "services/vep/vdc_nodes.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actor_nod.h"
#include "synoptics/actors/actors_registry.h"
#include "services/vep/vep_page_common.h"
#include "services/vep/vep_point_nodes.h"
#include "services/vep/vep_test_support.h"
#include "services/vep/vep_texts.h"
#include "services/vep/vep_unit_nodes.h"
#include "tree/users/user.h"
#include "web/gui/gui_menu.h"
#include "web/gui/gui_node.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"

namespace {

using vep_test::BirthArg;
using vep_test::kCommandable;
using vep_test::kVid;
using vep_test::Record;

class VepUnitTree : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterVdcNodeClasses();
    RegisterVepUnitNodeClasses();
    RegisterVepPointNodeClasses();
    RessFixture::SetUp();
    root->AddChild(TNodFolderUser::StaticClass(), "User", false)->ApplyAction(kActStart);
    root->AddChild(TNodSessionFolder::StaticClass(), "Session", false)->ApplyAction(kActStart);
    server = NodCast<TNodVDC_Server>(brix->AddChild(TNodVDC_Server::StaticClass(), "VDCServer", true));
    ASSERT_NE(server, nullptr);
    server->SetBoolean(true);
    Pass(200);
    ASSERT_TRUE(Exchange(Record("P", "PTPAR", "", "Relay|" + std::to_string(1 | kCommandable) + "|S1",
                                "Pump\r\r\r\r0\r") +
                         Record("V", "PTVAL", "", "Relay|S1|", "0\t0\t")));
    unit = TNodRessVEPFolder::Station()->FindUnit(kVid);
    ASSERT_NE(unit, nullptr);
    root->AssignMissingIDs();
    Seconds(1);
    for (TNod* n = unit->FirstChild(); n != nullptr; n = n->NextSibling()) {
      if (n->GetName().View() == "Relay") relay = NodCast<TNodRessPTS>(n);
    }
    ASSERT_NE(relay, nullptr);
  }

  // One exchange of the unit: its VID and the records; the reply kept.
  bool Exchange(const std::string& records = {}) {
    TBuffer out;
    const bool sent = server->Server().Serve(
        Record("ID1", "VID", "20261227120000|", BirthArg(kVid), "SoftName=Unit\tSoftVersion=2.1\t") +
            records,
        uint32_t(UptimeSecs()), UTCNow(), out);
    reply = std::string(out.View());
    return sent;
  }

  TNodVDC_Server* server = nullptr;
  TNodRessVEPUTL* unit = nullptr;
  TNodRessPTS* relay = nullptr;
  std::string reply;
};

class VepUnitPages : public ress_test::RessPagesFixture<VepUnitTree> {
 protected:
  // The unit publishes "Plan", a commandable daily planning ("Eco" and
  // "Confort"), with its values: its shared point once the exchange is
  // taken; nil when it did not come.
  TNodRessPTS* PublishedPlanning() {
    const bool taken =
        Exchange(Record("P", "PTPAR", "", "Plan|" + std::to_string(3 | kCommandable) + "|S1",
                        "Heating plan\r\r\r\r0\r1\t\t\tEco|Confort\r") +
                 Record("V", "PTVAL", "", "Plan|S1|", "0\t1\t\t\t"));
    EXPECT_TRUE(taken);
    Seconds(1);
    auto* plan = NodCast<TNodRessPTS>(unit->ChildByName("Plan"));
    return plan != nullptr && plan->Point() != nullptr ? plan : nullptr;
  }
  // The caption as a page writes it: blanks unbroken, quotes escaped.
  bool HasCaption(uint32_t id) const {
    std::string text;
    for (char c : GetLangText(id)) {
      text += c == ' ' ? std::string("&nbsp;") : c == '\'' ? std::string("&#39;") : std::string(1, c);
    }
    return Has(text) || HasText(id);
  }
};

std::string Path(TNod* node, int32_t section) {
  return node->WebPath() + "-" + std::to_string(section);
}

TEST_F(VepUnitPages, TheUnitsRequestsTakeOnlyAnInstallersTokenedPost) {
  struct Case {
    uint8_t button;
    std::function<bool(TVepUnit&)> applied;
  } cases[] = {
      {33, [](TVepUnit& u) { return u.RebuildAsked; }},
      {40, [](TVepUnit& u) { return u.SaveParAsked; }},
      {34, [](TVepUnit& u) { return u.Upload.State() == kVepTransferAsked; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.button));
    ExpectOnlyTokenedPostApplies(Path(unit, kSecParameters), THTMLBuffer::ButtonKey(c.button) + "=",
                                 [&] { return c.applied(unit->Unit()); });
  }
  // Told to the unit at its next exchange: the rebuild first (10).
  ASSERT_TRUE(Exchange());
  EXPECT_EQ(reply.rfind("\r<VEP CMD=\"VID\" ID=\"ID1\" ST=\"10|", 0), 0u) << reply;
  ASSERT_TRUE(Exchange());
  EXPECT_NE(reply.find("ARG=\"|PF|PARAM|\""), std::string::npos) << reply;
}

TEST_F(VepUnitPages, AFileOfferedOnThePageIsTheOneTheUnitIsToldToFetch) {
  SetText(unit, kUtlPropGFileName, "Offer.bin");
  ExpectOnlyTokenedPostApplies(Path(unit, kSecParameters), THTMLBuffer::ButtonKey(37) + "=",
                               [&] { return unit->Unit().Offer.State() == kVepTransferAsked; });
  ASSERT_TRUE(Exchange());
  EXPECT_NE(reply.find("ARG=\"|GF|Offer.bin|\""), std::string::npos) << reply;
  // The wink box of the same tab.
  Post(admin, unit, kSecParameters, WithToken(admin, "VEPWINK=1"));
  EXPECT_TRUE(unit->Unit().Wink);
  Post(viewer, unit, kSecParameters, WithToken(viewer, "VEPWINK=0"));
  EXPECT_TRUE(unit->Unit().Wink);
  Post(admin, unit, kSecParameters, WithToken(admin, "VEPWINK=0"));
  EXPECT_FALSE(unit->Unit().Wink);
}

TEST_F(VepUnitPages, TheUnitsPagesSpeakBothLanguages) {
  for (const uint8_t lang : {kLangFrench, kLangEnglish}) {
    SetLanguage(lang);
    Get(admin, unit, kSecStatus);
    for (uint32_t id : {kTextUtlLastExchange, kTextUtlExchangeCount, kTextUtlSoftName,
                        kTextUtlSoftVersion, kTextUtlNextCall}) {
      EXPECT_TRUE(HasCaption(id)) << lang << " " << id;
    }
    EXPECT_TRUE(Has("2.1"));
    Get(admin, unit, kSecParameters);
    for (uint32_t id : {kTextUtlVID, kTextUtlWDDelay, kTextUtlWink, kTextUtlSavePar, kTextUtlRebuild,
                        kTextUtlFetchPar, kTextUtlFileToSend}) {
      EXPECT_TRUE(HasCaption(id)) << lang << " " << id;
    }
    EXPECT_TRUE(Has("'BP_33'")) << answer;
  }
  SetLanguage(kLangFrench);
  // The parameters are the installers': a viewer sees no request button.
  Get(viewer, unit, kSecParameters);
  EXPECT_FALSE(Has("'BP_33'"));
}

TEST_F(VepUnitPages, ACommandPreparedOnADigitalPointReachesTheUnit) {
  Get(admin, relay, kSecStatus);
  EXPECT_TRUE(HasText(kTextPtsRemoteControl)) << answer;
  EXPECT_TRUE(HasText(kTextPtsValueToSend));
  EXPECT_TRUE(Has("'BP_38'"));
  EXPECT_TRUE(HasText(kTextPtsCmdNone));
  const std::string field = relay->PropertyNode(43)->FullPath();
  // Only a tokened post of who may command the point releases it.
  ExpectOnlyTokenedPostApplies(Path(relay, kSecStatus),
                               field + "=1&" + THTMLBuffer::ButtonKey(38) + "=",
                               [&] { return relay->Point()->CmdState() == kPtsCmdWaiting; });
  Get(admin, relay, kSecStatus);
  EXPECT_TRUE(HasCaption(kTextPtsCmdNone + 2 * kTextPtsCmdStep)) << answer;  // waiting
  EXPECT_TRUE(Has("'BP_39'"));
  const std::string key = relay->Point()->CmdKey();
  ASSERT_TRUE(Exchange(Record("V", "PTVAL", "", "Relay|S1|", "0\t0\t")));
  EXPECT_NE(reply.find("ARG=\"" + key + "|\""), std::string::npos) << reply;
  ASSERT_TRUE(Exchange(Record("V", "PTVAL", "", "Relay|S1|" + key, "0\t1\t")));
  EXPECT_EQ(relay->Point()->CmdState(), kPtsCmdConfirmed);
  SetLanguage(kLangEnglish);
  Get(admin, relay, kSecStatus);
  EXPECT_TRUE(Has("Confirmed")) << answer;
  SetLanguage(kLangFrench);
}

// Page 1 of the unit: one box keeps the labels and parameters of every
// point here; only an installer's tokened post sets or clears it.
TEST_F(VepUnitPages, TheLocalLabelsBoxSetsEveryPointOfTheUnit) {
  Get(admin, unit, 1);
  EXPECT_TRUE(HasCaption(kTextUtlLocalPoints)) << answer;
  EXPECT_TRUE(HasCaption(kTextUtlAllParLocal));
  ExpectOnlyTokenedPostApplies(Path(unit, 1), "VEPPARLOCAL=1",
                               [&] { return unit->Unit().AllParLocal(); });
  EXPECT_TRUE(relay->Point()->ParLocal());
  // Kept here, the point keeps its stamp: the unit's next value is taken.
  ASSERT_TRUE(Exchange(Record("V", "PTVAL", "", "Relay|S1|", "0\t1\t")));
  EXPECT_NE(reply.find("CMD=\"PTVAL\" ID=\"V\" ST=\"1|"), std::string::npos) << reply;
  Post(admin, unit, 1, WithToken(admin, "VEPPARLOCAL=0"));
  EXPECT_FALSE(relay->Point()->ParLocal());
  // The point's own page 1 shows its box.
  Get(admin, relay, 1);
  EXPECT_TRUE(HasCaption(kTextPtsLocal)) << answer;
  EXPECT_TRUE(HasCaption(kTextPtsParLocal));
}

// "Supprimer les reflets dévalidés": after a rebuild the points the unit
// did not declare again are freed by an installer's tokened post; the ones
// it declared again stay.
TEST_F(VepUnitPages, TheToolButtonFreesTheInvalidatedPoints) {
  ASSERT_TRUE(Exchange(Record("P", "PTPAR", "", "Temp|2|S1", "Temperature\r\r\r\r0\r")));
  unit->Unit().RebuildAsked = true;
  ASSERT_TRUE(Exchange());
  ASSERT_TRUE(Exchange(Record("P", "PTPAR", "", "Temp|2|S1", "Temperature\r\r\r\r0\r")));
  Seconds(1);
  const auto points = [&] {
    std::string names;
    for (TNod* n = unit->FirstChild(); n != nullptr; n = n->NextSibling()) {
      if (NodCast<TNodRessPTS>(n) != nullptr) names += std::string(n->GetName().View()) + " ";
    }
    return names;
  };
  ASSERT_EQ(points(), "Relay Temp ");
  Get(admin, unit, kSecStatus);
  EXPECT_TRUE(Has("BP_32")) << answer;
  EXPECT_TRUE(HasCaption(kTextUtlRemoveInvalid));
  relay = nullptr;
  ExpectOnlyTokenedPostApplies(Path(unit, kSecStatus), THTMLBuffer::ButtonKey(32) + "=",
                               [&] { return points() == "Temp "; });
  EXPECT_EQ(unit->Unit().FindPoint("Relay"), nullptr);
  EXPECT_NE(unit->Unit().FindPoint("Temp"), nullptr);
}

// The parameter file the unit uploaded is shown as a table on page 1042;
// while a request waits for the unit the page refreshes itself.
TEST_F(VepUnitPages, TheFetchedParametersShowAsATableAndPendingRequestsRefresh) {
  Get(admin, unit, kSecParameters);
  EXPECT_FALSE(Has("Refresh")) << answer;
  Post(admin, unit, kSecParameters, WithToken(admin, THTMLBuffer::ButtonKey(34) + "="));
  Get(admin, unit, kSecParameters);
  EXPECT_TRUE(Has("Refresh")) << answer;
  ASSERT_TRUE(Exchange());
  ASSERT_EQ(unit->Unit().Upload.State(), kVepTransferRunning);
  const std::string file = "Name\tValue\rSetpoint\t<21>\r";
  ASSERT_TRUE(Exchange(Record("F", "PF", "4", "PARAM|" + std::to_string(file.size()) + "|0", file)));
  ASSERT_EQ(unit->Unit().Upload.State(), kVepTransferDone);
  Get(admin, unit, kSecParameters);
  EXPECT_FALSE(Has("Refresh"));
  EXPECT_TRUE(Has("1042")) << answer;  // the button opening the table
  Get(admin, unit, 1042);
  EXPECT_TRUE(Has("<td>Setpoint</td><td>&lt;21&gt;</td>")) << answer;
  // Not the viewers'.
  Get(viewer, unit, 1042);
  EXPECT_FALSE(Has("Setpoint"));
}

// The file to offer is chosen among the station's files of the kinds a
// unit takes (parameters, firmware images; "~" stands for "."), not typed.
TEST_F(VepUnitPages, TheFileToOfferIsChosenAmongTheUnitsKindsOfFiles) {
  char tmpl[] = "/tmp/brixy-vep-page-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = std::string(tmpl) + "/";
  THardPtr<THard_Win> hard = THard::Create<THard_Win>(dir);
  ASSERT_NE(Hard(), nullptr);
  for (const char* name : {"Boiler.Z7PAR", "Fw~Z7HEX", "Radio.ZR31HEX", "Notes.txt", "Config.ini"}) {
    TBuffer b;
    b.AppendStr("x");
    ASSERT_TRUE(Hard()->FileWrite(name, &b)) << name;
  }
  Get(admin, unit, kSecParameters);
  for (const char* name : {"Boiler.Z7PAR", "Fw~Z7HEX", "Radio.ZR31HEX"}) {
    EXPECT_TRUE(Has(std::string("value=\"") + name + "\"")) << name << answer;
  }
  EXPECT_FALSE(Has("Notes.txt"));
  EXPECT_FALSE(Has("Config.ini"));
  const std::string field = unit->PropertyNode(kUtlPropGFileName)->FullPath();
  Post(admin, unit, kSecParameters,
       WithToken(admin, field + "=Boiler.Z7PAR&" + THTMLBuffer::ButtonKey(37) + "="));
  EXPECT_EQ(unit->Unit().Offer.State(), kVepTransferAsked);
  EXPECT_EQ(unit->Unit().Offer.Name(), "Boiler.Z7PAR");
  hard.reset();
  ASSERT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

// A pilot-wire zone: its temperatures, the four values to send beside the
// ones in force, taken with the "Envoyer" button and kept in their ranges.
TEST_F(VepUnitPages, AZonesValuesToSendAreTakenWithTheSendButton) {
  const std::string can(1, '\x18');
  // Fields 5 on: status, comfort, reduced, shift (each followed by its date
  // and units, absent), ambient, setpoint in force.
  ASSERT_TRUE(Exchange(Record("P", "PTPAR", "", "Heating|" + std::to_string(4 | kCommandable) + "|S1",
                              "Living room\r\r\r\r0\r") +
                       Record("V", "PTVAL", "", "Heating|S1|",
                              "0\t20.5\t" + can + can + "18\t" + can + can + "1\t" + can + can +
                                  "19.7\t21\t")));
  Seconds(1);
  auto* heating = NodCast<TNodRessPTS>(unit->ChildByName("Heating"));
  ASSERT_NE(heating, nullptr);
  ASSERT_NE(heating->Point(), nullptr);
  Get(admin, heating, kSecStatus);
  for (uint32_t id : {kTextPtsAmbient, kTextPtsSetPoint, kTextPtsDaySPToSend, kTextPtsNightSPToSend,
                      kTextPtsEcoSPToSend, kTextPtsShiftToSend}) {
    EXPECT_TRUE(HasCaption(id)) << id << answer;
  }
  EXPECT_TRUE(Has(FloatToTextDec(1, 19.7))) << answer;
  const std::string day = heating->PropertyNode(51)->FullPath();
  const std::string night = heating->PropertyNode(52)->FullPath();
  ExpectOnlyTokenedPostApplies(
      Path(heating, kSecStatus),
      day + "=35&" + night + "=17.5&" + THTMLBuffer::ButtonKey(38) + "=",
      [&] { return heating->Point()->CmdState() == kPtsCmdWaiting; });
  EXPECT_EQ(heating->Point()->Number(51), 28);
  EXPECT_EQ(heating->Point()->Number(52), 17.5);
  ASSERT_TRUE(Exchange(Record("V", "PTVAL", "", "Heating|S1|", "0\t20.5\t")));
  EXPECT_EQ(heating->Point()->CmdState(), kPtsCmdSent);
  // The command's fields: after the first, comfort (8) and reduced (11).
  const size_t at = reply.find("/>", reply.find("CMD=\"PTVAL\""));
  ASSERT_NE(at, std::string::npos) << reply;
  TBuffer data;
  data.AppendStr(std::string_view(reply).substr(at + 2));
  ASSERT_TRUE(data.Base64Decode());
  EXPECT_EQ(std::string(data.View()).rfind(can + can + can + FloatToTextDec(1, 28) + "\t" + can +
                                               can + FloatToTextDec(1, 17.5) + "\t",
                                           0),
            0u)
      << reply;
  // The installers' tab names the modes.
  Get(admin, heating, kSecParameters);
  EXPECT_TRUE(HasCaption(kTextPtsModeNames)) << answer;
}

// An on/off zone's settings tab: regulation and output rows beside the
// values in force, in both languages, set only by an installer's tokened
// post and kept in their ranges; "Envoyer" there sends them to the unit.
TEST_F(VepUnitPages, AnOnOffZonesSettingsAreTheInstallersAndLeaveWithTheCommand) {
  const std::string can(1, '\x18');
  // Fields 5 to 28: status, then hysteresis 3 (20), mode 3 (22), cycle 120
  // (24), output inverted (26), output on (28); the rest absent.
  std::string fields = "0\t";
  for (int n = 6; n <= 28; ++n) {
    switch (n) {
      case 20: fields += "3\t"; break;
      case 22: fields += "3\t"; break;
      case 24: fields += "120\t"; break;
      case 26: fields += "1\t"; break;
      case 28: fields += "1\t"; break;
      default: fields += can; break;
    }
  }
  ASSERT_TRUE(Exchange(Record("P", "PTPAR", "", "Boiler|" + std::to_string(9 | kCommandable) + "|S1",
                              "Boiler room\r\r\r\r0\r") +
                       Record("V", "PTVAL", "", "Boiler|S1|", fields)));
  Seconds(1);
  auto* boiler = NodCast<TNodRessPTS>(unit->ChildByName("Boiler"));
  ASSERT_NE(boiler, nullptr);
  ASSERT_NE(boiler->Point(), nullptr);
  TSharedPoint& point = *boiler->Point();
  ASSERT_EQ(point.Number(62), 120);
  for (const uint8_t lang : {kLangEnglish, kLangFrench}) {
    SetLanguage(lang);
    Get(admin, boiler, kSecParameters);
    for (uint32_t id : {kTextPtsRegulation, kTextPtsHystToSend, kTextPtsHystModeToSend,
                        kTextPtsCycleToSend, kTextPtsOutputSection, kTextPtsRestState,
                        kTextPtsClosed, kTextPtsRemoteControl}) {
      EXPECT_TRUE(HasCaption(id)) << int(lang) << " " << id << answer;
    }
    // The four modes offered, the one in force named.
    EXPECT_TRUE(Has(">70%/30%<")) << answer;
    EXPECT_TRUE(Has("(Maximum)")) << answer;
    EXPECT_TRUE(Has("(120&nbsp;s)") || Has("(120 s)")) << answer;
  }
  Get(viewer, boiler, kSecParameters);
  EXPECT_FALSE(HasCaption(kTextPtsRegulation)) << answer;
  const auto path = [&](int n) { return boiler->PropertyNode(n)->FullPath(); };
  // Out of range: the hysteresis and the cycle are kept in theirs.
  ExpectOnlyTokenedPostApplies(
      Path(boiler, kSecParameters),
      path(58) + "=20&" + path(61) + "=2&" + path(64) + "=5&" + path(66) + "=1",
      [&] {
        return point.Number(58) == 10 && point.Number(61) == 2 && point.Number(64) == 10 &&
               point.Number(66) == 1;
      });
  // A viewer's post on the tab changes nothing; the installer's "Envoyer"
  // takes the values posted with it.
  Post(viewer, boiler, kSecParameters,
       WithToken(viewer, path(64) + "=600&" + THTMLBuffer::ButtonKey(38) + "="));
  EXPECT_EQ(point.Number(64), 10);
  EXPECT_EQ(point.CmdState(), kPtsCmdNone);
  Post(admin, boiler, kSecParameters,
       WithToken(admin, path(64) + "=600&" + THTMLBuffer::ButtonKey(38) + "="));
  EXPECT_EQ(point.CmdState(), kPtsCmdWaiting);
  ASSERT_TRUE(Exchange(Record("V", "PTVAL", "", "Boiler|S1|", "0\t")));
  EXPECT_EQ(point.CmdState(), kPtsCmdSent);
  const size_t at = reply.find("/>", reply.find("CMD=\"PTVAL\""));
  ASSERT_NE(at, std::string::npos) << reply;
  TBuffer data;
  data.AppendStr(std::string_view(reply).substr(at + 2));
  ASSERT_TRUE(data.Base64Decode());
  // Fields 21, 23, 25 and 27, each after the CAN of the field before.
  EXPECT_NE(std::string(data.View()).find(can + "10\t" + can + "2\t" + can + "600\t" + can + "1\t" + can),
            std::string::npos)
      << data.View();
}

// A daily planning: its value names the period in force; "Copier" takes the
// received day as the day to send (an operator's tokened post, and only
// while no command waits or travels), and "Envoyer" sends it in field 9.
TEST_F(VepUnitPages, APlanningsReceivedDayIsCopiedAndSent) {
  const std::string day(96, '1');
  const std::string copied = std::string(48, '0') + std::string(48, '2');
  ASSERT_TRUE(Exchange(Record("P", "PTPAR", "", "Plan|" + std::to_string(3 | kCommandable) + "|S1",
                              "Heating plan\r\r\r\r0\r1\t\t\tEco|Confort|Nuit\r") +
                       Record("V", "PTVAL", "", "Plan|S1|", "0\t1\t" + copied + "\t20261217080000\t")));
  Seconds(1);
  auto* plan = NodCast<TNodRessPTS>(unit->ChildByName("Plan"));
  ASSERT_NE(plan, nullptr);
  ASSERT_NE(plan->Point(), nullptr);
  TSharedPoint& point = *plan->Point();
  EXPECT_EQ(plan->ValueText(), Lang(kTextPtsPeriod) + ": Confort");
  point.SetProp(44, day);
  for (const uint8_t lang : {kLangEnglish, kLangFrench}) {
    SetLanguage(lang);
    Get(admin, plan, kSecStatus);
    for (uint32_t id : {kTextPtsPlanningNow, kTextPtsPlanningToSend, kTextPtsCopy}) {
      EXPECT_TRUE(HasCaption(id)) << int(lang) << " " << id << answer;
    }
    EXPECT_TRUE(Has(copied)) << answer;
    EXPECT_TRUE(Has("'BP_37'")) << answer;
  }
  ExpectOnlyTokenedPostApplies(Path(plan, kSecStatus), THTMLBuffer::ButtonKey(37) + "=",
                               [&] { return point.Prop(44) == copied; });
  // Both days are drawn with the point's modes; the day to send is the
  // editable one, its cells posted as one row of digits.
  Get(admin, plan, kSecStatus);
  EXPECT_TRUE(Has("name=\"" + FieldKey(104, 2) + "\"")) << answer;
  EXPECT_TRUE(Has("WPC(this")) << answer;
  ASSERT_NE(plan->DayNode(), nullptr);
  EXPECT_EQ(plan->DayNode()->PeriodCount(), 3);
  EXPECT_EQ(plan->DayNode()->GetPeriodText(2), "Nuit");
  const std::string edited = std::string(32, '2') + std::string(64, '1');
  ExpectOnlyTokenedPostApplies(Path(plan, kSecStatus), FieldKey(104, 2) + "=" + edited,
                               [&] { return point.Prop(44) == edited; });
  EXPECT_EQ(plan->DayNode()->Profile()->Slot(1), 2);
  // Its own window (37) shows the same, and Copier works there too.
  int width = 0, height = 0;
  plan->DefaultPageSize(width, height);
  EXPECT_EQ(width, 835);
  Get(admin, plan, 37);
  EXPECT_TRUE(HasCaption(kTextPtsPlanningToSend)) << answer;
  EXPECT_TRUE(Has("name=\"" + FieldKey(104, 2) + "\"")) << answer;
  Post(admin, plan, 37, WithToken(admin, THTMLBuffer::ButtonKey(37) + "="));
  EXPECT_EQ(point.Prop(44), copied);
  // While the command waits, the day to send is not replaced.
  point.SetProp(44, day);
  point.RequestSend();
  Get(admin, plan, kSecStatus);
  EXPECT_FALSE(Has("'BP_37'")) << answer;
  Post(admin, plan, kSecStatus, WithToken(admin, THTMLBuffer::ButtonKey(37) + "="));
  EXPECT_EQ(point.Prop(44), day);
  ASSERT_TRUE(Exchange(Record("V", "PTVAL", "", "Plan|S1|", "0\t")));
  EXPECT_EQ(point.CmdState(), kPtsCmdSent);
  const size_t at = reply.find("/>", reply.find("CMD=\"PTVAL\""));
  ASSERT_NE(at, std::string::npos) << reply;
  TBuffer data;
  data.AppendStr(std::string_view(reply).substr(at + 2));
  ASSERT_TRUE(data.Base64Decode());
  const std::string can(1, '\x18');
  EXPECT_EQ(std::string(data.View()).rfind(can + can + can + can + day + "\t", 0), 0u) << data.View();
}

// Page 37 is a point's compact pop-up: its caption and icon around the
// kind's command section, without the resource's tabs. A kind without a
// section shows the bare form; the planning's shows its two days and the
// command, and takes the day, its editor's button and "Envoyer" /
// "Annuler" only from an installer's tokened post.
TEST_F(VepUnitPages, PageThirtySevenIsTheKindsCommandSectionInACompactForm) {
  TNodRessPTS* plan = PublishedPlanning();
  ASSERT_NE(plan, nullptr);
  TSharedPoint& point = *plan->Point();
  const std::string tabs = plan->WebPath() + "-" + std::to_string(kSecParameters);
  Get(admin, plan, kSecStatus);
  ASSERT_TRUE(Has(tabs)) << answer;
  Get(admin, relay, kSecStatus);
  EXPECT_TRUE(Has("'BP_38'")) << answer;
  // The digital point has no section: its caption, no command.
  Get(admin, relay, 37);
  EXPECT_TRUE(HasText("Pump")) << answer;
  EXPECT_FALSE(Has("'BP_38'")) << answer;
  EXPECT_FALSE(Has(relay->WebPath() + "-" + std::to_string(kSecParameters))) << answer;
  for (const uint8_t lang : {kLangEnglish, kLangFrench}) {
    SetLanguage(lang);
    Get(admin, plan, 37);
    EXPECT_TRUE(HasText("Heating plan")) << answer;
    for (uint32_t id : {kTextPtsPlanningNow, kTextPtsPlanningToSend, kTextPtsRemoteControl}) {
      EXPECT_TRUE(HasCaption(id)) << int(lang) << " " << id << answer;
    }
    EXPECT_TRUE(Has("'BP_38'")) << answer;
    EXPECT_TRUE(Has("WPC(this")) << answer;
    EXPECT_FALSE(Has(tabs)) << answer;
  }
  // Below the installers' level the days are drawn, nothing is offered.
  Get(viewer, plan, 37);
  EXPECT_FALSE(Has("'BP_38'")) << answer;
  EXPECT_FALSE(Has("'BP_37'")) << answer;
  EXPECT_FALSE(Has("WPC(this")) << answer;
  // The day to send with the editor's own button; then the command.
  const std::string edited = std::string(40, '1') + std::string(56, '0');
  ExpectOnlyTokenedPostApplies(Path(plan, 37),
                               FieldKey(104, 2) + "=" + edited + "&" + FieldKey(9998, 2) + "=OK",
                               [&] { return point.Prop(44) == edited; });
  Get(admin, plan, 37);
  EXPECT_TRUE(Has("WPC(this")) << answer;
  ExpectOnlyTokenedPostApplies(Path(plan, 37), THTMLBuffer::ButtonKey(38) + "=",
                               [&] { return point.CmdState() == kPtsCmdWaiting; });
  // While it waits: no "Copier", no editable day, and "Annuler".
  Get(admin, plan, 37);
  EXPECT_FALSE(Has("'BP_37'")) << answer;
  EXPECT_FALSE(Has("WPC(this")) << answer;
  EXPECT_TRUE(Has("'BP_39'")) << answer;
  ExpectOnlyTokenedPostApplies(Path(plan, 37), THTMLBuffer::ButtonKey(39) + "=",
                               [&] { return point.CmdState() == kPtsCmdModified; });
  Post(admin, plan, 37, WithToken(admin, THTMLBuffer::ButtonKey(38) + "="));
  ASSERT_TRUE(Exchange(Record("V", "PTVAL", "", "Plan|S1|", "0\t")));
  EXPECT_EQ(point.CmdState(), kPtsCmdSent);
  const size_t at = reply.find("/>", reply.find("CMD=\"PTVAL\""));
  ASSERT_NE(at, std::string::npos) << reply;
  TBuffer data;
  data.AppendStr(std::string_view(reply).substr(at + 2));
  ASSERT_TRUE(data.Base64Decode());
  EXPECT_NE(std::string(data.View()).find(edited + "\t"), std::string::npos) << data.View();
}

// A daily planning point in a synoptic: the actor draws the day to send;
// modifiable, a click opens the point's pop-up in a window of its Width and
// Height (650 x 300 when not positive); its settings show "Modifiable" and,
// for a modifiable actor, the window's size. Nothing posted through the
// actor changes the day.
TEST_F(VepUnitPages, APlanningPointInASynopticDrawsTheDayToSendAndOpensItsPopup) {
  RegisterSynopticActorClasses();
  TNodRessPTS* plan = PublishedPlanning();
  ASSERT_NE(plan, nullptr);
  const std::string day = std::string(32, '0') + std::string(64, '1');
  plan->Point()->SetProp(44, day);
  auto* actor =
      NodCast<TNodWebActRess>(brix->AddChild(TNodWebActRess::StaticClass(), "ACT_3", true));
  ASSERT_NE(actor, nullptr);
  actor->SetIndex(3);
  actor->SetBoolean(true);
  actor->SetBoundNode(plan);
  ASSERT_EQ(actor->Handler(), plan);
  TNod* param = actor->ParamNode();
  ASSERT_NE(param, nullptr);
  ASSERT_NE(param->ChildByName("Width"), nullptr);
  EXPECT_EQ(param->ChildByName("Width")->AsLong(), 650);
  EXPECT_EQ(param->ChildByName("Height")->AsLong(), 300);

  THTMLBuffer page;
  TNodFolderUser* users = TNodFolderUser::Instance();
  const auto as = [&](int32_t level, TNod* user) {
    page.Clear();
    page.UserLevel = level;
    page.User = user;
  };
  const auto render = [&](int32_t level, TNod* user) {
    as(level, user);
    actor->RenderContent(page, kActModeView, TWebStyleRec{});
    return std::string(page.View());
  };
  const std::string popup = plan->WebPath() + "-37";
  // Not modifiable: the day is drawn, under the actor's number, no window.
  std::string html = render(3, users->PrincipalUser());
  EXPECT_NE(html.find("WPlanning"), std::string::npos) << html;
  EXPECT_NE(html.find("Confort"), std::string::npos) << html;
  EXPECT_EQ(html.find("window.open"), std::string::npos) << html;
  actor->PropertyNode(15)->SetBoolean(true);
  // Asked again for its parameters (Modify changed), the point keeps the two.
  int params = 0;
  for (TNod* c = param->FirstChild(); c != nullptr; c = c->NextSibling()) ++params;
  EXPECT_EQ(params, 2);
  html = render(3, users->PrincipalUser());
  EXPECT_NE(html.find(popup), std::string::npos) << html;
  EXPECT_NE(html.find("width=650,height=300"), std::string::npos) << html;
  param->ChildByName("Width")->SetLong(0);
  param->ChildByName("Height")->SetLong(420);
  html = render(3, users->PrincipalUser());
  EXPECT_NE(html.find("width=650,height=420"), std::string::npos) << html;
  // An operator opens the same pop-up, which offers him nothing (above); a
  // request of nobody who may view the point draws nothing at all.
  TNodUser* low = users->GetOrCreateUser("Viewer", 2, false);
  ASSERT_NE(low, nullptr);
  html = render(2, low);
  EXPECT_NE(html.find(popup), std::string::npos) << html;
  EXPECT_EQ(render(0, nullptr), "");
  EXPECT_EQ(render(2, nullptr), "");
  // Posted values and clicks through the actor leave the day alone.
  as(3, users->PrincipalUser());
  actor->ApplyPostedValue(page, 0, std::string(96, '1'));
  actor->Clicked(page, 0);
  EXPECT_EQ(plan->Point()->Prop(44), day);

  // The settings: "Modifiable", then the window's size while modifiable.
  const auto rows = [&] {
    as(3, users->PrincipalUser());
    actor->EditRows(page);
    answer = std::string(page.View());
    return answer;
  };
  for (const uint8_t lang : {kLangEnglish, kLangFrench}) {
    SetLanguage(lang);
    rows();
    for (uint32_t id : {kTextActModifiable, kTextPtsModalWindow, kTextWidth, kTextHeight})
      EXPECT_TRUE(HasCaption(id)) << int(lang) << " " << id << answer;
    EXPECT_LT(answer.find(GetLangText(kTextActModifiable).substr(0, 5)),
              answer.find(GetLangText(kTextPtsModalWindow).substr(0, 5)));
  }
  actor->PropertyNode(15)->SetBoolean(false);
  rows();
  EXPECT_TRUE(HasCaption(kTextActModifiable)) << answer;
  EXPECT_FALSE(HasCaption(kTextPtsModalWindow)) << answer;
  EXPECT_FALSE(HasCaption(kTextHeight)) << answer;
}

// A pulse point: its button arms the pulse (framed "..." while armed), and
// "Envoyer" sends it once.
TEST_F(VepUnitPages, APulsePointIsArmedByItsButton) {
  ASSERT_TRUE(Exchange(Record("P", "PTPAR", "", "Reset|" + std::to_string(1 | kCommandable) + "|S1",
                              "Reset\r\r\r\r0\r\r\r\t" + std::to_string(7 << 11) + "\t\r")));
  Seconds(1);
  auto* reset = NodCast<TNodRessPTS>(unit->ChildByName("Reset"));
  ASSERT_NE(reset, nullptr);
  ASSERT_TRUE(reset->Point()->IsPulse());
  Get(admin, reset, kSecStatus);
  EXPECT_TRUE(Has("'BP_37'")) << answer;
  ExpectOnlyTokenedPostApplies(Path(reset, kSecStatus), THTMLBuffer::ButtonKey(37) + "=",
                               [&] { return reset->Point()->PulseArmed(); });
  Get(admin, reset, kSecStatus);
  EXPECT_TRUE(Has("...ON...")) << answer;
  Get(admin, reset, kSecParameters);
  EXPECT_TRUE(HasCaption(kTextPtsPulseSection)) << answer;
}

TEST_F(VepUnitPages, TheServerHasItsMenuEntry) {
  ASSERT_NE(brix->AddChild(TNodGUI::StaticClass(), "GUI", true), nullptr);
  Pass(200);
  ASSERT_NE(GUIMenuFolder(), nullptr);
  EXPECT_NE(FindMenuEntry(0, server), nullptr);
  // The test's tree frees the GUI before the sessions: they forget its
  // small-screen home first.
  SessionFolder()->SetSmallScreenHome(nullptr);
}

}  // namespace
