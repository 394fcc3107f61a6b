/*
 * Presses the keys of the standard text-panel screen and checks the 20-character lines, the beeps
 * and the page changes that result. Two plain tests cover the access levels and the journal
 * periods without a station tree. The others use the fixture, where Keys sends one key sequence
 * per digit to a panel's session and the rebuilt screen is read by line number. Page, digit and
 * access code belong to one panel's session, whereas codes, protection flags and enabled pages are
 * properties of the screen node. Simulated time moves by Run, which also ticks every panel.
 */
#include "terminals/text/dolmec_std.h"

#include <gtest/gtest.h>

#include "kernel/lib/date_text.h"
#include "terminals/text/dolmec_std_test_fixture.h"
#include "tree/journal/jrnl_node.h"

namespace dolmec_test {
namespace {

// Legend of the fourth line where key 3 opens something and key 4 goes back. Its last nine
// characters, three spaces and "{3}{5}", stand for key 4; the home menu leaves them out while no
// code is held.
const std::string kLegend = "  {1}    {2}   {3}{4}   {3}{5}";

// Level 4 allows control, 2 viewing and 0 nothing. The control code wins when both are equal: "12"
// against "12" and "12" gives 4. Without a view code everybody may look, so a wrong "1" against
// the control code "34" still gives 2.
TEST(DolmecAccess, LevelTable) {
  struct Case {
    // The cases hold the entry last, whereas DolmecAccessLevel takes it first; the loop reorders
    // them.
    const char *view, *control, *entered;
    int level;
  } cases[] = {
      {"", "", "", 4},     {"", "", "99", 4},    {"", "34", "34", 4},  {"", "34", "1", 2},
      {"", "34", "", 2},   {"12", "", "12", 2},  {"12", "", "1", 0},   {"12", "", "", 0},
      {"12", "34", "34", 4}, {"12", "34", "12", 2}, {"12", "34", "5", 0}, {"12", "12", "12", 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DolmecAccessLevel(c.entered, c.view, c.control), c.level)
        << c.view << "/" << c.control << "/" << c.entered;
}

TEST(DolmecPeriods, NamesAndStarts) {
  // Wednesday 2024-02-14 15:30:00 (local kernel seconds).
  const int32_t now = EncodeSecs(2024, 2, 14, 15, 30, 0);
  // Periods 1 and 7 count back from the present second, 15:30 less 900 s being 15:15, while 9, 11
  // and 13 to 17 start at a midnight: 13 goes back seven days to the 7th at 00:00. Number 18 lies
  // past the last period and yields an empty name and 0.
  struct Case {
    int period;
    const char* name;
    int32_t start;
  } cases[] = {
      {0, "Toujours", 0},
      {1, "1/4 Heure", now - 900},
      {7, "12 Heures", now - 43200},
      {8, "Ce Midi", EncodeSecs(2024, 2, 14, 12, 0, 0)},
      {9, "Aujourd'hui", EncodeSecs(2024, 2, 14, 0, 0, 0)},
      {11, "Avant-Hier", EncodeSecs(2024, 2, 12, 0, 0, 0)},
      {12, "Cette semaine", WeekStart(now)},
      {13, "1 Semaine", EncodeSecs(2024, 2, 7, 0, 0, 0)},
      {14, "Ce mois-ci", EncodeSecs(2024, 2, 1, 0, 0, 0)},
      {15, "1 mois", EncodeSecs(2024, 1, 14, 0, 0, 0)},  // January has 31 days
      {16, "Cette annee", EncodeSecs(2024, 1, 1, 0, 0, 0)},
      {17, "1 An", EncodeSecs(2023, 2, 13, 0, 0, 0)},  // 2024 is a leap year: 366 days
      {18, "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DolmecPeriodName(c.period), c.name) << c.period;
    EXPECT_EQ(DolmecPeriodStart(now, c.period), c.start) << c.period;
  }
  // The text fills 19 columns and leaves the first of the 20 to the selection mark: "Depuis:1
  // Heure" has 14 characters and gets 5 spaces.
  EXPECT_EQ(DolmecJournalChoiceText(2, 3), "Depuis:1 Heure     ");
  EXPECT_EQ(DolmecJournalChoiceText(3, 0), std::string(19, ' '));
}

// Names the suite over the shared fixture. Each TEST_F gets a fresh object, so panels made in one
// test are gone in the next.
class DolmecStd : public DolmecStdFixture {};

TEST_F(DolmecStd, HomeMenuFollowsTheEnabledPages) {
  // With the site's property 0 emptied, the first line shows "Lobby", which the fixture stored in
  // property 3.
  SetText(site, 0, "");
  TPanel& p = NewPanel();
  EXPECT_EQ(p.screen.Trimmed(1), "Lobby");
  EXPECT_EQ(p.screen.Trimmed(2), ">Journal");
  EXPECT_EQ(p.screen.Trimmed(4), kLegend.substr(0, kLegend.size() - 9));
  // The length 8 is passed because the pattern begins with a zero byte, where a plain C string
  // would end.
  EXPECT_EQ(p.screen.slots[0], std::string("\x00\x00\x04\x0E\x1F\x0E\x04\x00", 8));  // set B
  Keys(p, "1");
  EXPECT_EQ(p.screen.Trimmed(2), ">Zones");
  Keys(p, "11");
  EXPECT_EQ(p.screen.Trimmed(2), ">Journal");  // after the last, the first

  // Only the journal and the traces: two items.
  Set(screen, kDolmecPropZoneEnabled, 0);
  Set(screen, kDolmecPropEtatEnabled, 0);
  Set(screen, kDolmecPropTraceEnabled, 1);
  EXPECT_EQ(screen->MenuText(), "1=Journal|2=Traces");
  screen->ShowOnTerminals();
  // From the journal, now the first of two items, one step back wraps to the traces.
  Keys(p, "2");
  EXPECT_EQ(p.screen.Trimmed(2), ">Traces");
  Keys(p, "1");
  EXPECT_EQ(p.screen.Trimmed(2), ">Journal");
}

TEST_F(DolmecStd, JournalEventOverTwoLinesAndPeriodsCycle) {
  TEditRess* r = NewEditRess("Boiler");
  JrnlEvent ev;
  // The label is longer than a line of 20: the first view cuts it after T, the second continues
  // with U on the next line.
  ev.SourceLegend = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";  // 30 characters
  ev.StatusText = "Alarm";
  ev.EventType = 1;
  ev.Equipment = -1;
  JrnlSetInclude(ev.Groups, 0, true);  // the screen shows group 0 by default
  ASSERT_NE(jrnl->AddEvent(r, ev), 0);
  TPanel& p = NewPanel();
  Keys(p, "3");  // the journal
  EXPECT_EQ(Ctx(p).Page, kDolmecPageJournal);
  // Trimmed drops trailing spaces but keeps leading ones, so the column of the ">" mark still
  // counts in the expected texts.
  EXPECT_EQ(p.screen.Trimmed(2), ">Evenement ancien");
  EXPECT_EQ(p.screen.Trimmed(3), " Evenement recent");
  EXPECT_EQ(p.screen.slots[0], std::string("\x00\x00\x00\x03\x0C\x03\x00\x00", 8));  // set A
  Keys(p, "3");  // the oldest event
  EXPECT_EQ(Ctx(p).Page, kDolmecPageEvent);
  EXPECT_EQ(p.screen.Trimmed(2), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(p.screen.Line(3), "Alarm" + std::string(15, ' '));
  Keys(p, "3");  // view 2: the label over lines 2 and 3
  EXPECT_EQ(p.screen.Trimmed(1), "Libelle");  // "é" at the end: a small e
  EXPECT_EQ(p.screen.Line(2), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(p.screen.Trimmed(3), "UVWXYZ1234");
  Keys(p, "4");
  EXPECT_EQ(Ctx(p).Page, kDolmecPageJournal);
  Keys(p, "223");  // since a period: the period page
  EXPECT_EQ(Ctx(p).Page, kDolmecPagePeriod);
  // Taken before the stepping and compared after both wraps, 17 to 0 and 0 to 17: going round the
  // 18 periods must not beep.
  const int short_beeps = p.screen.short_beeps;
  for (int i = 0; i < 17; ++i) Keys(p, "2");
  EXPECT_EQ(Ctx(p).Period, 17);
  EXPECT_EQ(p.screen.Trimmed(2), " Depuis:1 An");
  Keys(p, "2");
  EXPECT_EQ(Ctx(p).Period, 0);
  Keys(p, "1");
  EXPECT_EQ(Ctx(p).Period, 17);
  EXPECT_EQ(p.screen.short_beeps, short_beeps);
  Keys(p, "3");  // the first event within the last year
  EXPECT_EQ(Ctx(p).Page, kDolmecPageEvent);
}

TEST_F(DolmecStd, ZonesToggleOnlyWithTheControlCode) {
  TNodAttribZone* z1 = NewZone("North");
  NewZone("South");
  SetText(screen, kDolmecPropCodeCons, "12");
  SetText(screen, kDolmecPropCodeComm, "34");
  Set(screen, kDolmecPropZoneCodeProtect, 1);
  TPanel& p = NewPanel();
  Keys(p, "13");  // zones: protected, so the code page first
  EXPECT_EQ(Ctx(p).Page, kDolmecPageCode);
  EXPECT_EQ(p.screen.Trimmed(4), "  -  0  +   {2}   {3}");
  // Key 2 raises the digit and key 3 appends it. The digit is not reset by appending: one raise
  // from 0 gives "1", one more gives "2".
  Keys(p, "2");
  Keys(p, "3");
  Keys(p, "2");
  Keys(p, "3");  // "12", the viewing code
  // Typed digits show as asterisks. Key 4 submits the entry and, when it is accepted, opens the
  // page first asked for.
  EXPECT_EQ(p.screen.Line(2).substr(0, 7), "Code:**");
  Keys(p, "4");
  EXPECT_EQ(Ctx(p).Page, kDolmecPageZones);
  EXPECT_EQ(p.screen.Trimmed(1), "North");
  // Both later checks compare with this state, so neither depends on how a new zone starts.
  const bool before = z1->InService();
  const int beeps = p.screen.short_beeps;
  Keys(p, "3");  // viewing only: refused
  EXPECT_EQ(z1->InService(), before);
  EXPECT_EQ(p.screen.short_beeps, beeps + 1);
  Keys(p, "1");
  EXPECT_EQ(p.screen.Trimmed(1), "South");
  Keys(p, "4");  // back home: the code stays with the panel
  EXPECT_EQ(Ctx(p).Page, kDolmecPageHome);
  // A held code gives the home legend a part for key 4, ending in Q.
  EXPECT_EQ(p.screen.Trimmed(4).back(), 'Q');
  Keys(p, "4");  // log out
  EXPECT_EQ(p.session.AccessCode(), "");

  // After the logout the selection is on the first item and the code page begins at 0 again, so
  // "13" reaches the zones and three raises give "3".
  Keys(p, "13");
  Keys(p, "2223");  // "3"
  Keys(p, "23");    // "34", the control code
  Keys(p, "4");
  ASSERT_EQ(Ctx(p).Page, kDolmecPageZones);
  // At level 4 the key refused before switches the zone; the page has started at North again.
  Keys(p, "3");
  EXPECT_NE(z1->InService(), before);
  EXPECT_EQ(p.screen.Trimmed(2), before ? "Hors service" : "En service");
}

TEST_F(DolmecStd, WrongOrEmptyCodeIsRefused) {
  SetText(screen, kDolmecPropCodeCons, "12");
  Set(screen, kDolmecPropJrnlCodeProtect, 1);
  TPanel& p = NewPanel();
  Keys(p, "3");
  ASSERT_EQ(Ctx(p).Page, kDolmecPageCode);
  // With a view code set an empty entry has level 0, so it is refused like a wrong one.
  Keys(p, "4");  // an empty entry
  EXPECT_EQ(Ctx(p).Page, kDolmecPageHome);
  EXPECT_EQ(p.screen.short_beeps, 1);
  Keys(p, "3");
  Keys(p, "1");
  EXPECT_EQ(Ctx(p).Digit, '9');  // "0" down is "9"
  // Appends the "9" and submits it. The second refusal beeps again, and the entry does not become
  // the session's access code.
  Keys(p, "34");
  EXPECT_EQ(Ctx(p).Page, kDolmecPageHome);
  EXPECT_EQ(p.screen.short_beeps, 2);
  EXPECT_EQ(p.session.AccessCode(), "");
}

TEST_F(DolmecStd, StatesListAndValueEditedDigitByDigit) {
  TNodSet* set = NewSet("Heating");
  TEditRess* r = NewEditRess("Setpoint");
  set->AddMember(r);
  TPanel& p = NewPanel();
  Keys(p, "113");  // "Etats"
  ASSERT_EQ(Ctx(p).Page, kDolmecPageSets);
  EXPECT_EQ(p.screen.Trimmed(1), "Listes d'etats");
  EXPECT_EQ(p.screen.Trimmed(2), "Heating");
  EXPECT_EQ(p.screen.Trimmed(4), kLegend);
  Keys(p, "3");
  ASSERT_EQ(Ctx(p).Page, kDolmecPageStates);
  EXPECT_EQ(p.screen.Trimmed(1), "Setpoint");
  EXPECT_EQ(p.screen.Trimmed(2), "V=12");
  EXPECT_EQ(p.screen.Trimmed(4), "  {1}    {2}   {6}{7}   {3}{5}");
  Keys(p, "3");
  ASSERT_EQ(Ctx(p).Page, kDolmecPageEdit);
  EXPECT_EQ(p.screen.Trimmed(3), "Nouvelle Valeur:");
  // The editor steps round eleven signs, 0 to 9 and then the comma: eight raises give 8, the next
  // three give 9, the comma and 0.
  for (int i = 0; i < 8; ++i) Keys(p, "2");
  EXPECT_EQ(p.screen.Trimmed(4), "  -  8  +   {2}   ...");
  std::string seen;
  for (int i = 0; i < 3; ++i) {
    Keys(p, "2");
    seen += Ctx(p).Digit;
  }
  EXPECT_EQ(seen, "9,0");
  Keys(p, "1");
  EXPECT_EQ(Ctx(p).Digit, ',');
  // "8", "9", ",", "0" typed one after the other.
  for (int i = 0; i < 2; ++i) Keys(p, "1");
  // Two steps down from the comma led to 8, appended here. Each "23" below raises once and
  // appends, giving 9, the comma and 0.
  Keys(p, "3");
  Keys(p, "23");
  Keys(p, "23");
  Keys(p, "23");
  EXPECT_EQ(p.screen.Trimmed(3), "Nouvelle Valeur:89,0");
  Keys(p, "4");  // mode 2: apply or cancel
  EXPECT_EQ(p.screen.Trimmed(4), "  {3}{4}  {3}{5}        ...");
  Keys(p, "1");
  // The whole list is compared, so applying twice would fail too. The comma is handed over as
  // typed.
  EXPECT_EQ(r->applied, std::vector<std::string>{"89,0"});
  EXPECT_EQ(Ctx(p).Page, kDolmecPageStates);

  // A choice list: the marked item first, then the next one applied.
  r->edit_kind = 1;
  // Each item is a number and a label, and "#" marks the present one. Applying hands over the
  // number alone, "1" for "Off".
  r->edit_text = "1=Off|#2=On|3=Auto";
  Keys(p, "3");
  EXPECT_EQ(p.screen.Trimmed(3), "On");
  Keys(p, "1");
  EXPECT_EQ(p.screen.Trimmed(3), "Auto");
  Keys(p, "1");
  EXPECT_EQ(p.screen.Trimmed(3), "Off");  // after the last, item 1
  Keys(p, "3");
  EXPECT_EQ(r->applied.back(), "1");
}

TEST_F(DolmecStd, ProtectedStatesNeedTheControlCodeToEdit) {
  TNodSet* set = NewSet("Heating");
  TEditRess* r = NewEditRess("Setpoint");
  set->AddMember(r);
  SetText(screen, kDolmecPropCodeCons, "1");
  SetText(screen, kDolmecPropCodeComm, "2");
  Set(screen, kDolmecPropEtatCodeProtect, 1);
  TPanel& viewer = NewPanel();
  TPanel& commander = NewPanel();
  // The first 3 asks for the states and lands on the code page, then "23" enters "1". That view
  // code gives level 2, the commander's "2" level 4.
  Keys(viewer, "11323");  // "Etats", code "1"
  Keys(viewer, "4");
  Keys(commander, "113");
  Keys(commander, "223");  // code "2"
  Keys(commander, "4");
  ASSERT_EQ(Ctx(viewer).Page, kDolmecPageSets);
  ASSERT_EQ(Ctx(commander).Page, kDolmecPageSets);
  Keys(viewer, "3");
  Keys(commander, "3");
  // One screen, two panels: the code typed on one unlocks that one only.
  EXPECT_EQ(viewer.screen.Trimmed(4), "  {1}    {2}        {3}{5}");
  // Where the viewer's legend has eight blanks, this one has three spaces, two special characters
  // and three spaces.
  EXPECT_EQ(commander.screen.Trimmed(4), "  {1}    {2}   {6}{7}   {3}{5}");
  Keys(viewer, "3");
  EXPECT_EQ(Ctx(viewer).Page, kDolmecPageStates);
  Keys(commander, "3");
  EXPECT_EQ(Ctx(commander).Page, kDolmecPageEdit);
  Keys(commander, "34");
  Keys(commander, "1");
  // Only the commander's "0" is in the list, so the viewer's key 3 applied nothing.
  EXPECT_EQ(r->applied, std::vector<std::string>{"0"});
}

TEST_F(DolmecStd, InactivityReturnsHomeAndForgetsTheCode) {
  SetText(screen, kDolmecPropCodeCons, "5");
  Set(screen, kDolmecPropZoneCodeProtect, 1);
  Set(screen, kDolmecPropDelay, 30);
  NewZone("North");
  TPanel& p = NewPanel();
  Keys(p, "13");
  for (int i = 0; i < 5; ++i) Keys(p, "2");
  Keys(p, "34");
  ASSERT_EQ(Ctx(p).Page, kDolmecPageZones);
  Run(45000);  // a key restarted the wait with 60 s: still there
  EXPECT_EQ(Ctx(p).Page, kDolmecPageZones);
  // Together with the 45 s above this makes 61 s without a key, just past the 60 s wait. The
  // return also selects the first item again.
  Run(16000);
  EXPECT_EQ(Ctx(p).Page, kDolmecPageHome);
  EXPECT_EQ(p.session.AccessCode(), "");
  EXPECT_EQ(p.screen.Trimmed(2), ">Journal");
}

TEST_F(DolmecStd, BeeperFollowsTheFlagUntilAKey) {
  TPanel& p = NewPanel();
  Run(2100);
  EXPECT_EQ(p.screen.beeps, 0);
  screen->SetBeepFlag(true);
  // At least one beep is expected within 2.1 s; the exact rhythm is left open.
  Run(2100);
  EXPECT_GE(p.screen.beeps, 1);
  // Besides moving in the menu, the key clears the screen's flag, and the count must then stand
  // still for 4.1 s.
  Keys(p, "1");
  EXPECT_FALSE(screen->BeepFlag());
  const int beeps = p.screen.beeps;
  Run(4100);
  EXPECT_EQ(p.screen.beeps, beeps);
}

TEST_F(DolmecStd, CodesAreWriteOnly) {
  SetText(screen, kDolmecPropCodeCons, "1234");
  SetText(screen, kDolmecPropCodeComm, "5678");
  // A code reads back as empty text whether or not it is set; ControlCodeSet tells whether there
  // is a control code.
  EXPECT_EQ(Text(screen, kDolmecPropCodeCons), "");
  EXPECT_EQ(Text(screen, kDolmecPropCodeComm), "");
  EXPECT_TRUE(screen->ControlCodeSet());
  EXPECT_EQ(screen->PropertyName(kDolmecPropCodeComm).Str(), "CodeComm");
  EXPECT_EQ(Text(screen, kDolmecPropDelay), "60");
}

}  // namespace
}  // namespace dolmec_test

#include "trends/traces/trace_blocks.h"

namespace dolmec_test {
namespace {

TEST_F(DolmecStd, TracesAndTheirSamples) {
  RegisterTraceBlockClasses();
  Seconds(8);  // traces keep nothing in the first 10 s of uptime
  auto* block = NodCast<TNodFnctTraceAnalog>(
      folder->AddChild(TNodFnctTraceAnalog::StaticClass(), "T1", true));
  ASSERT_NE(block, nullptr);
  SetText(block, TNodFnctTrace::kPropTitle, "Outdoor");
  ASSERT_NE(block->Trace(), nullptr);
  // Starting 100 s back keeps the three samples, 10 s apart and oldest first, in the past: the
  // last is 80 s old.
  const int32_t t0 = LocalNow() - 100;
  const double values[] = {10.0, 12.5, 12.5};
  for (int i = 0; i < 3; ++i) {
    uint8_t rec[kTraceRecordAnalog];
    TraceMakeAnalog(rec, t0 + i * 10, values[i]);
    ASSERT_TRUE(block->Trace()->Append(rec)) << i;
  }
  Set(screen, kDolmecPropTraceEnabled, 1);
  TPanel& p = NewPanel();
  Keys(p, "23");  // before the first item, the last: the traces
  ASSERT_EQ(Ctx(p).Page, kDolmecPageTraces);
  EXPECT_EQ(p.screen.Trimmed(1), "Traces");
  EXPECT_EQ(p.screen.Trimmed(2), "Outdoor");
  Keys(p, "3");
  ASSERT_EQ(Ctx(p).Page, kDolmecPageSamples);
  EXPECT_EQ(p.screen.Trimmed(2), FormatSecs(t0, 1));
  EXPECT_EQ(p.screen.Trimmed(3), "10.0000 (0.00%)");
  EXPECT_EQ(p.screen.Trimmed(4), "  {1}    {2}   1er   {3}{5}");
  Keys(p, "1");  // towards the newest
  // The percentage is the change from the sample before: (12.5 - 10) / 10 is +25.00%. The oldest
  // has none before it and shows 0.00%, as an unchanged value does.
  EXPECT_EQ(p.screen.Trimmed(3), "12.5000 (+25.00%)");
  Keys(p, "1");
  EXPECT_EQ(p.screen.Trimmed(3), "12.5000 (0.00%)");
  Keys(p, "1");  // no newer one
  // Samples do not wrap as the menus do: a step past the newest is refused with a short beep.
  EXPECT_EQ(p.screen.short_beeps, 1);
  Keys(p, "3");  // the first again
  EXPECT_EQ(p.screen.Trimmed(3), "10.0000 (0.00%)");
  Keys(p, "4");
  // Key 4 leaves the samples for the home menu directly, without passing the list of traces.
  EXPECT_EQ(Ctx(p).Page, kDolmecPageHome);
}

}  // namespace
}  // namespace dolmec_test
