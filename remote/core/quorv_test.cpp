// QuorV sites, points and appointments: the appointment texts both ways, the
// appointment point's rules (the 40-day bound, the 300-s window, the status
// and the station's five appointments read in turn, a lost appointment),
// the QuorV point's import and display texts, the site's fixed appointment
// point through a build and a reload, and the appointment agent (its cycle,
// the clamps, the slots over the receiving modems, the SMS it queues).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alarms/core/tele_folder.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "kernel/lib/sms_queue.h"
#include "kernel/lib/vod_record.h"
#include "links/serial/net_modem.h"
#include "remote/core/date_formats.h"
#include "remote/core/ie_test_fixture.h"
#include "remote/core/quorv_agent.h"
#include "remote/core/quorv_appointment.h"
#include "remote/core/quorv_point.h"
#include "remote/core/quorv_record.h"
#include "remote/core/quorv_site.h"
#include "remote/core/quorv_texts.h"
#include "resources/ress_ids.h"
#include "tree/core/class_registry.h"
#include "tree/journal/jrnl_event.h"

namespace {


// Expected dates go through the same compact format as the code under test, so they are kernel
// seconds in UTC.
int32_t Date(std::string_view compact) {
  return ParseSecs(compact, kCompactDate);
}

// ---- The appointment's texts ------------------------------------------------------

TEST(QuorVRecord, ShortAndLongFormsAndTheirReading) {
  TQuorVAppointment a;
  a.Date = Date("20261213020000");
  a.Priority = 1;
  a.Duration = 0;
  a.Label = "APT1";
  a.Phone = "0611";
  a.Status = 6;
  EXPECT_EQ(QuorVShortForm(a), "20261213020000;1;00;APT1;0611;6");
  // The two final semicolons are the empty SMS field and the empty update date, so the text still
  // has eight fields.
  EXPECT_EQ(QuorVLongForm(a), "20261213020000;1;00;APT1;0611;6;;");
  a.SMS = true;
  a.Updated = Date("20261212235959");
  EXPECT_EQ(QuorVLongForm(a), "20261213020000;1;00;APT1;0611;6;SMS;20261212235959");
  TQuorVAppointment back;
  // Every value lies within its width and limit, so the round trip must give back an equal record,
  // SMS flag and update date included.
  QuorVReadAppointment(QuorVLongForm(a), true, back);
  EXPECT_EQ(back, a);
  EXPECT_EQ(QuorVShortForm(TQuorVAppointment{}), "");

  struct {
    const char* text;
    bool long_form;
    const char* short_form;  // as read back
    bool sms;
  } cases[] = {
      // numbers loose, a decimal part dropped, each clamped
      {"20261213020000;3.9;150;L;P;120", false, "20261213020000;2;99;L;P;99", false},
      {"20261213020000;-1;7.8;L;P;2.5", false, "20261213020000;0;07;L;P;2", false},
      // label 20, phone 15
      {"20261213020000;1;1;ABCDEFGHIJKLMNOPQRSTUVWXYZ;0123456789012345678;1", false,
       "20261213020000;1;01;ABCDEFGHIJKLMNOPQRST;012345678901234;1", false},
      // no date: nothing else is read
      {"0;1;1;L;P;1", true, "", false},
      {"garbage;1;1;L;P;1", true, "", false},
      {"", true, "", false},
      // an import ignores fields 7 and 8
      {"20261213020000;1;0;L;P;1;SMS;20261212000000", false, "20261213020000;1;00;L;P;1", false},
      {"20261213020000;1;0;L;P;1;xSMSx;", true, "20261213020000;1;00;L;P;1", true},
  };
  // Each text is read into a fresh record and written again in the short form. For the first one,
  // 3.9 drops to 3 and is clamped to 2, while 150 and 120 both become 99.
  for (const auto& c : cases) {
    TQuorVAppointment r;
    QuorVReadAppointment(c.text, c.long_form, r);
    EXPECT_EQ(QuorVShortForm(r), c.short_form) << c.text;
    EXPECT_EQ(r.SMS, c.sms) << c.text;
    if (!c.long_form) EXPECT_EQ(r.Updated, 0) << c.text;
  }
}

TEST(QuorVRecord, StatusTextsAreTheStations) {
  struct {
    int32_t status;
    uint32_t text;
  } cases[] = {{0, kTextQuorVStatusNone},       {1, kTextQuorVStatusRecorded},
               {2, kTextQuorVStatusRecorded},   {3, kTextQuorVStatusListenDone},
               {4, kTextQuorVStatusSending},    {5, kTextQuorVStatusSent},
               {6, kTextQuorVStatusToMake},     {16, kTextQuorVStatusSendError},
               {18, kTextQuorVStatusSendError}, {7, kTextQuorVStatusError},
               {19, kTextQuorVStatusError},     {255, kTextQuorVStatusError}};
  // The number is printed on failure because several statuses share a text: 1 and 2 are both
  // recorded, 16 and 18 both a sending error.
  for (const auto& c : cases) EXPECT_EQ(QuorVStatusTextId(c.status), c.text) << c.status;
  EXPECT_EQ(Lang(kTextQuorVStatusRecorded), "Rendez-vous enregistr\xE9");  // Windows-1252
}

// ---- A station tree with QuorV sites ---------------------------------------------

class QuorVFixture : public ie_test::IEFixture {
 protected:
  // The inherited set-up comes first because it provides brix and root. The QuorV classes are
  // registered before a test creates a site, and the new folder gets its ID before it is started.
  void SetUp() override {
    IEFixture::SetUp();
    RegisterQuorVClasses();
    tele = NodCast<TNodFolderTelegestion>(
        brix->AddChild(TNodFolderTelegestion::StaticClass(), "Telegestion", false));
    root->AssignMissingIDs();
    tele->ApplyAction(kActStart);
    Seconds(1);
  }

  TNodRessIESiteQuorV* NewSite(std::string_view key) {
    // No connection is given. IDs are assigned after creation, and one second passes so that the
    // tree has run before the test looks at the site.
    TNodRessIESiteQuorV* site = CreateQuorVSite(key, nullptr);
    root->AssignMissingIDs();
    Seconds(1);
    return site;
  }
  TNodRessIEQuorVAppointment* Point(TNodRessIESiteQuorV* site) { return site->Appointment(); }

  // The appointment is current (acknowledged) at date.
  void MakeCurrent(TNodRessIEQuorVAppointment* p, int32_t date, bool sms = false) {
    // A proposal becomes current only when its export is acknowledged, so both steps are needed. A
    // failed ASSERT leaves only this helper, not the calling test.
    ASSERT_TRUE(p->SetNextAppointment(date, 1, sms, "0611", "AP", 0));
    p->AcknowledgeExport();
    ASSERT_EQ(p->Current().Date, date);
  }
  void At(int32_t utc) {
    // The clock is set to an absolute time, which may lie before the present one; the tick then
    // makes the change take effect.
    clock.SetUTC(utc);
    ClockTick();
  }
  std::vector<std::string> JournalTexts(TNod* node) {
    std::vector<std::string> texts;
    // Each text is copied because the view belongs to the event the scan stands on. The scan has
    // to be ended before another one starts.
    for (bool f = jrnl->FirstEvent(false, node, 0, 0, false); f; f = jrnl->NextEvent())
      texts.push_back(std::string(jrnl->CurrentEvent().StatusText.View()));
    jrnl->EndScan();
    return texts;
  }

  TNodFolderTelegestion* tele = nullptr;
};

TEST_F(QuorVFixture, ASiteHoldsItsAppointmentPointThroughBuildsAndAReload) {
  // The blanks around the key check that it is trimmed before it becomes the identity.
  TNodRessIESiteQuorV* site = NewSite("  Q-17  ");
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(site->Identity(), "Q-17");
  EXPECT_EQ(site->Login(), "SYSTEM");
  EXPECT_EQ(site->PSW(), "") << "no built-in password";
  EXPECT_EQ(site->Kind(), kTeleKindQuorV);
  // The sets are bit masks with one bit per kind or protocol, so a QuorV site admits just one of
  // each.
  EXPECT_EQ(site->KindSet(), 1u << kTeleKindQuorV);
  EXPECT_EQ(site->ProtocolSet(), uint64_t(1) << kTeleProtocolVOP);
  EXPECT_TRUE(site->BuildRequested());
  EXPECT_NE(site->PropertyNode(kTeleSitePropC0 + 9), nullptr) << "C0..C9 declared";
  TNodRessIEQuorVAppointment* point = Point(site);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetName().View(), "Appoint");
  EXPECT_EQ(Text(point, kRessPropTitle), "Rendez-vous");
  EXPECT_EQ(point->GetCaption(), "Rendez-vous de \"Q-17\"");
  EXPECT_EQ(&site->AddressClass(), &TNodPropIEAddressQuorV::StaticClass());
  EXPECT_TRUE(point->Broken()) << "a fresh point has no appointment";

  // A build that announces nothing keeps the appointment point.
  auto* other = Make<TNodRessIEQuorV>(site);
  // An ordinary point is added so that the appointment point is not the site's only one when the
  // build ends.
  ASSERT_NE(other, nullptr);
  site->ResetPointList();
  site->FinishBuild(0);
  Seconds(1);
  // Comparing pointers shows that the point itself was kept, not deleted and made again under the
  // same name.
  EXPECT_EQ(Point(site), point);
  EXPECT_EQ(site->ChildByNameOfClass("Appoint", TNodRessIEQuorVAppointment::StaticClass()), point);

  // Saved and loaded: the appointment and its counters come back.
  MakeCurrent(point, UTCNow() + 3600);
  Set(point, kQuorVAptPropCptLost, 4);
  const std::string saved = Text(point, kQuorVAptPropSchedule);
  // An empty text here would make the comparison after the reload pass without proving anything.
  ASSERT_NE(saved, "");
  // The store is emptied first so that the load can only see what this save writes.
  store.file.clear();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->SaveStructure());
  // This destroys the whole tree, so site, point and other must not be used below; only the copied
  // text is.
  root.reset();
  Build();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  Seconds(1);
  // The site is searched by class, since its resource name was chosen when it was created.
  TNod* found = nullptr;
  for (TNod* c = folder->FirstChild(); c != nullptr && found == nullptr; c = c->NextSibling())
    if (c->IsA(TNodRessIESiteQuorV::StaticClass())) found = c;
  auto* loaded = NodCast<TNodRessIESiteQuorV>(found);
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->Appointment(), nullptr);
  EXPECT_EQ(Text(loaded->Appointment(), kQuorVAptPropSchedule), saved);
  EXPECT_EQ(loaded->Appointment()->CptLost(), 4);
  EXPECT_EQ(loaded->PSW(), "");
}

// ---- The appointment point ----------------------------------------------------------

TEST_F(QuorVFixture, AnAppointmentMayBeProposedUpTo40DaysAheadWithALabelAndNoHold) {
  TNodRessIEQuorVAppointment* p = Point(NewSite("Q1"));
  ASSERT_NE(p, nullptr);
  // The time is read once, so every case measures its distance from the same moment.
  const int32_t now = UTCNow();
  // Both ends are exclusive: exactly 40 days ahead is refused and one second less is accepted,
  // while the present moment is refused and one second later is accepted. The last case fails only
  // for its empty label.
  struct {
    int32_t ahead;
    const char* label;
    bool accepted;
  } cases[] = {
      {kQuorVAheadMaxSecs, "AP", false},
      {kQuorVAheadMaxSecs - 1, "AP", true},
      {0, "AP", false},
      {-10, "AP", false},
      {1, "AP", true},
      {600, "", false},
  };
  // An accepted proposal does not block the next one: the case one second ahead is accepted while
  // an earlier one still waits to be sent.
  for (const auto& c : cases) {
    EXPECT_EQ(p->SetNextAppointment(now + c.ahead, 1, false, "0611", c.label, 0), c.accepted)
        << c.ahead << " " << c.label;
  }
  // The one to send: status 6, never updated, exported to the command
  // variable in the short form.
  ASSERT_TRUE(p->SetNextAppointment(now + 600, 5, true, "01234567890123456789",
                                    "A label longer than twenty", 120));
  // Each argument was beyond its limit: priority 5 becomes 2, duration 120 becomes 99, the label
  // is cut to 20 characters, its final blank included, and the phone to 15.
  const TQuorVAppointment& m = p->ToMake();
  EXPECT_EQ(m.Status, kQuorVStatusToMake);
  EXPECT_EQ(m.Priority, 2);
  EXPECT_EQ(m.Duration, 99);
  EXPECT_EQ(m.Label, "A label longer than ");
  EXPECT_EQ(m.Phone, "012345678901234");
  EXPECT_EQ(m.Updated, 0);
  EXPECT_TRUE(p->ExportPending());
  TVODRecord rec;
  uint16_t number = 0;
  std::string address;
  ASSERT_TRUE(p->ExportRecord(rec, number, address));
  EXPECT_EQ(address, ":Appoint.Cmd");
  // The proposal asked for SMS, yet the exported text ends with status 6: the short form does not
  // carry that flag.
  EXPECT_EQ(ValueAsText(rec),
            FormatSecs(now + 600, kCompactDate) + ";2;99;A label longer than ;012345678901234;6");

  // Hold refuses every new appointment.
  TVODRecord on;
  MakeValueBoolean(on, true);
  p->PropertyNode(kQuorVAptPropHold)->SetValue(on);
  // Time and label would be accepted without Hold, so the refusal can only come from it.
  EXPECT_FALSE(p->SetNextAppointment(now + 900, 1, false, "0611", "AP", 0));
}

TEST_F(QuorVFixture, AnAcknowledgementLessThan300sFromTheAppointmentMeetsIt) {
  // The window is open at both ends: 299 seconds early or late meets the appointment, 300 does
  // not.
  struct {
    int32_t after;  // seconds after the appointment's time
    bool met;
  } cases[] = {{299, true}, {300, false}, {-299, true}, {-300, false}, {0, true}};
  // Each case has a site of its own, so its counter and journal start empty.
  int n = 0;
  for (const auto& c : cases) {
    TNodRessIEQuorVAppointment* p = Point(NewSite("Q" + std::to_string(++n)));
    ASSERT_NE(p, nullptr);
    Set(p, kQuorVAptPropEventOnAck, 1);
    const int32_t date = UTCNow() + 3600;
    MakeCurrent(p, date);
    // The state is noted beforehand because an acknowledgement outside the window must leave it as
    // it was.
    const bool broken = p->Broken();
    // A second proposal is needed, since the acknowledgement under test is the one for this
    // export; the current appointment is what it is measured against.
    ASSERT_TRUE(p->SetNextAppointment(date + 86400, 1, false, "0611", "AP", 0));
    At(date + c.after);
    p->AcknowledgeExport();
    EXPECT_EQ(p->CptAck(), c.met ? 1 : 0) << c.after;
    EXPECT_EQ(p->Broken(), c.met ? false : broken) << c.after;
    const std::vector<std::string> events = JournalTexts(p);
    EXPECT_EQ(events.size(), c.met ? 1u : 0u) << c.after;
    if (c.met && !events.empty())
      EXPECT_EQ(events.back(), "Rendez-vous r\xE9ussi: " + FormatSecs(date, 2) + " UTC");
    // The proposed one is current now, recorded, and the station's status
    // is read first.
    EXPECT_EQ(p->Current().Date, date + 86400);
    // The status moves from to-make to recorded when the proposal becomes current.
    EXPECT_EQ(p->Current().Status, kQuorVStatusRecorded);
    EXPECT_TRUE(p->ToMake().Empty());
    EXPECT_EQ(p->ImportAddressText(), ":Appoint.Cmd");
    // The clock goes back to where the case began, as the next case takes its date from the
    // present time.
    At(date - 3600);
  }
}

TEST_F(QuorVFixture, TheStatusThenTheFiveAppointmentsAreReadInTurn) {
  TNodRessIESiteQuorV* site = NewSite("Q1");
  TNodRessIEQuorVAppointment* p = Point(site);
  ASSERT_NE(p, nullptr);
  const int32_t date = UTCNow() + 3600;
  MakeCurrent(p, date);
  auto* address = p->AddressProperty();
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->AddressText(), ":Appoint.Cmd") << "the address follows the exchange";
  address->SetAddressText(":Elsewhere");
  EXPECT_EQ(address->AddressText(), ":Appoint.Cmd") << "and cannot be written";

  // The status: "300" is clamped to 255, which reads "Error" and breaks.
  uint16_t number = 0;
  // ImportPending also supplies the request number, which the store call must hand back.
  ASSERT_TRUE(p->ImportPending(number));
  // The status is limited to 255 before it is stored in one byte; 300 would otherwise wrap to 44.
  ASSERT_TRUE(p->StoreImportText("300", number));
  EXPECT_EQ(p->Current().Status, 255);
  EXPECT_TRUE(p->Broken());
  EXPECT_EQ(Lang(QuorVStatusTextId(p->Current().Status)), "Erreur");
  // Status 2 with the appointment ahead: not broken.
  MakeCurrent(p, date);
  // Making the appointment current again restarts the reading, so the status is requested first
  // once more.
  ASSERT_TRUE(p->ImportPending(number));
  ASSERT_TRUE(p->StoreImportText("2", number));
  EXPECT_FALSE(p->Broken());
  EXPECT_EQ(p->ExchangeIndex(), kQuorVAptPropAPT0);

  // Then APT0..APT4, each reported, one request after the other.
  for (int i = 0; i < 5; ++i) {
    // The address moves on by itself after each stored answer; the test never sets it.
    EXPECT_EQ(address->AddressText(), ":Appoint.APT" + std::to_string(i));
    ASSERT_TRUE(p->ImportPending(number)) << i;
    // For i = 2 the text holds the date plus 120 seconds, then ";1;02;L2;06;3", so an answer
    // stored in the wrong record would be noticed.
    const std::string text = FormatSecs(date + i * 60, kCompactDate) + ";1;0" + std::to_string(i) +
                             ";L" + std::to_string(i) + ";06;" + std::to_string(i + 1);
    ASSERT_TRUE(p->StoreImportText(text, number));
    // The station's five appointments start at record 2, so APT0 is record 2 and APT4 is record 6.
    const TQuorVAppointment& a = p->Record(2 + i);
    EXPECT_EQ(a.Date, date + i * 60);
    EXPECT_EQ(a.Label, "L" + std::to_string(i));
    EXPECT_EQ(a.Updated, UTCNow()) << "updated when read";
    // The property gives the long form: the text as received, an empty SMS field, and the time of
    // reading as update date.
    EXPECT_EQ(Text(p, kQuorVAptPropAPT0 + i), text + ";;" + FormatSecs(UTCNow(), kCompactDate));
  }
  EXPECT_FALSE(p->ImportPending(number)) << "no request after APT4";
  EXPECT_EQ(address->AddressText(), "");
}

TEST_F(QuorVFixture, ALostAppointmentIsCountedJournalledAndCleared) {
  TNodRessIEQuorVAppointment* p = Point(NewSite("Q1"));
  ASSERT_NE(p, nullptr);
  Set(p, kQuorVAptPropEventOnLost, 1);
  const int32_t date = UTCNow() + 600;
  MakeCurrent(p, date, true);
  EXPECT_TRUE(p->Broken()) << "an appointment made by SMS keeps the cycle broken";
  // A proposal is left waiting so that the loss can be seen to clear it together with the current
  // appointment.
  ASSERT_TRUE(p->SetNextAppointment(date + 86400, 1, false, "0611", "AP", 0));
  // The clock is 400 seconds past the appointment, outside the 300-second window. The loss is then
  // reported by a direct call.
  At(date + 400);
  p->AppointmentLost();
  EXPECT_EQ(p->CptLost(), 1);
  EXPECT_TRUE(p->Broken());
  EXPECT_TRUE(p->Current().Empty());
  EXPECT_TRUE(p->ToMake().Empty());
  const std::vector<std::string> events = JournalTexts(p);
  ASSERT_EQ(events.size(), 1u);
  // The journal text names the date of the lost appointment, not of the waiting one, and ends in
  // "(SMS)" because it was made that way.
  EXPECT_EQ(events[0], "Rendez-vous perdu: " + FormatSecs(date, 2) + " UTC (SMS)");
  p->AppointmentLost();  // none current: counted, not journalled
  EXPECT_EQ(p->CptLost(), 2);
  EXPECT_EQ(JournalTexts(p).size(), 1u);
  // Counters clamp when written; the reset clears them and every record.
  Set(p, kQuorVAptPropCptAck, 2000000000);
  EXPECT_EQ(p->CptAck(), kIECountMax);
  // The losses above emptied the records, so a new current appointment is made to give the reset
  // something to clear.
  MakeCurrent(p, UTCNow() + 600);
  p->ResetAppointments();
  EXPECT_EQ(p->CptAck(), 0);
  EXPECT_EQ(p->CptLost(), 0);
  // Seven records are checked: the five of the station from index 2, and the two before them.
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(p->Record(i).Empty()) << i;
  EXPECT_EQ(p->ValueText(), "---");
  EXPECT_EQ(p->ValueText16(), "Defaut          ");
}

TEST_F(QuorVFixture, TheRecordPropertiesReadAndWriteTheLongForm) {
  TNodRessIEQuorVAppointment* p = Point(NewSite("Q1"));
  ASSERT_NE(p, nullptr);
  // All fields are within their limits, so the text must come back unchanged.
  const std::string text = "20261213020000;2;30;Label;0611;5;SMS;20261212000000";
  SetText(p, kQuorVAptPropAPT0 + 2, text);
  EXPECT_EQ(Text(p, kQuorVAptPropAPT0 + 2), text);
  EXPECT_TRUE(p->Record(4).SMS);
  // A text without a readable date replaces the record with an empty one; the earlier appointment
  // is not kept.
  SetText(p, kQuorVAptPropAPT0 + 2, "nothing");
  EXPECT_EQ(Text(p, kQuorVAptPropAPT0 + 2), "");
  EXPECT_EQ(p->PropertyName(kQuorVAptPropToMake).View(), "ToMake");
  EXPECT_EQ(p->PropertyName(kQuorVAptPropAPT4).View(), "APT4");
}

// ---- The QuorV point ------------------------------------------------------------------

TEST_F(QuorVFixture, AStatusVariableSplitsIntoItsFourValuesAndRaisesOnItsCode) {
  TNodRessIESiteQuorV* site = NewSite("Q1");
  auto* q = Make<TNodRessIEQuorV>(site);
  ASSERT_NE(q, nullptr);
  Seconds(1);
  EXPECT_EQ(q->Kind(), kIEKindImport);
  // In the second text class 12 is clamped to 9, and "4,5" stays whole because only the bar
  // separates fields. An empty code field is stored as a blank, and the fields the last text lacks
  // read as empty.
  struct {
    const char* text;
    int16_t kind;
    int32_t klass;
    char code;
    const char* value;
    const char* info;
    bool alarm;
  } cases[] = {
      {"768|3|A|12|Pump", 768, 3, 'A', "12", "Pump", true},
      {"771|12|-|4,5|Lvl", 771, 9, '-', "4,5", "Lvl", true},
      {"99999|-2|N|v|i", 10000, 0, 'N', "v", "i", false},
      {"770|1||x|y", 770, 1, ' ', "x", "y", false},
      {"772|1|+", 772, 1, '+', "", "", true},
  };
  for (const auto& c : cases) {
    uint16_t number = 0;
    // Each text answers a request of its own, because a store is accepted only for a request being
    // completed.
    q->RequestImport();
    ASSERT_TRUE(q->ImportPending(number));
    ASSERT_TRUE(q->StoreImportText(c.text, number)) << c.text;
    // The alarm is set by the point's cycle, not by the import, so time has to pass before Witness
    // is checked.
    Seconds(1);
    EXPECT_EQ(q->QVKind(), c.kind) << c.text;
    EXPECT_EQ(Text(q, kRessPropClassNo), std::to_string(c.klass)) << c.text;
    EXPECT_EQ(q->QVCode(), c.code) << c.text;
    EXPECT_EQ(q->QVValue(), c.value) << c.text;
    EXPECT_EQ(q->QVInfo(), c.info) << c.text;
    EXPECT_EQ(q->Witness(), c.alarm) << c.text;
  }
  // A real value reads with "," as separator.
  uint16_t number = 0;
  q->RequestImport();
  ASSERT_TRUE(q->ImportPending(number));
  // The real becomes a text without bars, so it is all one field: the kind reads as 768 with the
  // decimal part dropped, and the code becomes a blank.
  ASSERT_TRUE(q->StoreImportReal(768.5, number));
  EXPECT_EQ(q->QVKind(), 768);
  SetText(q, kQuorVPropCode, "");
  EXPECT_EQ(q->QVCode(), ' ') << "an empty text stores a blank";
  EXPECT_EQ(Text(q, kQuorVPropCode), " ");
  // Of a longer text only the first character is kept.
  SetText(q, kQuorVPropCode, "Alarm");
  EXPECT_EQ(q->QVCode(), 'A');
}

TEST_F(QuorVFixture, ARemoteControlOutputExportsItsInputText) {
  auto* q = Make<TNodRessIEQuorV>(NewSite("Q1"));
  ASSERT_NE(q, nullptr);
  // Writing the kind through its property runs the change handler, which turns the point from
  // import to both directions.
  Set(q, kQuorVPropKind, kQuorVKindOutput);
  EXPECT_EQ(q->Kind(), kIEKindBoth);
  Seconds(1);
  q->WriteOutputText(false, "ON");
  // The write only reaches the InLink pin; the next cycle copies it into the input and requests
  // the export.
  Seconds(1);
  EXPECT_EQ(q->InputText(), "ON");
  EXPECT_EQ(Text(q, kIEPropInput), "ON");
  std::string value;
  uint16_t number = 0;
  ASSERT_TRUE(q->ExportText(value, number));
  EXPECT_EQ(value, "ON");
  q->ExportDone(number);
  // Another cycle runs with the same text on the pin, which must not start a second export.
  Seconds(1);
  EXPECT_FALSE(q->ExportPending()) << "no new export without a change";
  Set(q, kQuorVPropKind, 768);
  EXPECT_EQ(q->Kind(), kIEKindImport);
}

TEST_F(QuorVFixture, DisplayTextsFollowTheKind) {
  auto* q = Make<TNodRessIEQuorV>(NewSite("Q1"));
  ASSERT_NE(q, nullptr);
  SetText(q, kQuorVPropInfo, "Info");
  SetText(q, kQuorVPropValue, "42");
  SetText(q, kQuorVPropCode, "A");
  // Info is four characters long, so kinds 771 and 773 cut it to "Inf", while 772 pads it to five.
  // Kind 5 lies outside the labelled range and uses the default text and label.
  struct {
    int16_t kind;
    const char* text16;
    uint32_t label;
  } cases[] = {
      {768, "Info            ", kTextQuorVKind768},  {769, "Info            ", kTextQuorVKind769},
      {770, "Info         :42", kTextQuorVKind770},  {771, "A Inf:42        ", kTextQuorVKind771},
      {772, "Info :42        ", kTextQuorVKind772},  {773, "A Inf:42        ", kTextQuorVKind773},
      {5, "42 Info         ", kTextQuorVPointLabel},
  };
  for (const auto& c : cases) {
    Set(q, kQuorVPropKind, c.kind);
    EXPECT_EQ(q->ValueText16(), c.text16) << c.kind;
    EXPECT_EQ(q->KindLabelId(), c.label) << c.kind;
  }
  SetText(q, kIEPropHyperStatus, "");
  // The kind is still 5 here, but this text does not depend on it: an empty HyperStatus gives
  // value and info for every kind.
  EXPECT_EQ(q->ValueText(), "42 Info");
  SetText(q, kIEPropHyperStatus, "^2/^1/^3");
  EXPECT_EQ(q->ValueText(), "A/42/Info");
  SetText(q, kQuorVPropInfo, "\xC9t\xE9");  // accents go in the 16-character text
  Set(q, kQuorVPropKind, 768);
  EXPECT_EQ(q->ValueText16(), "Ete             ");
}

}  // namespace
