// The share domain's rules on a fake host: the station list, broadcasts and
// their retries, the exchange between two domains (in process), and the
// refusals of the incoming service.
#include <gtest/gtest.h>

#include <string>

#include "services/share/share_domain.h"
#include "services/share/share_test_host.h"
#include "services/share/share_texts.h"

namespace {

using share_test::TFakeHost;

constexpr uint32_t kLoop = 0x7F000001;
constexpr uint32_t kNow = 900000000;

struct Station {
  explicit Station(uint16_t port, bool reference = false) : domain(host) {
    host.OwnPort = port;
    host.Serial = uint8_t(port & 0xFF);
    domain.Settings.Domain = "Site";
    domain.Settings.Account = 4321;
    domain.Settings.RefUTL = reference;
    // Well below the default of 60, so that key broadcasts fall within a run of a few dozen
    // seconds.
    domain.Settings.MinSleep = 10;
  }
  // host stands before domain because members are built in declaration order and domain keeps a
  // reference to it; a copied Station would have its domain still using the first one's host.
  TFakeHost host;
  TBShareDomain domain;
};

// Runs the cycle second by second; a started connection is served at once
// by the station listening on its port (none: it closes unanswered).
class ShareRun {
 public:
  // Only the address is kept, so a station must outlive the run.
  void Add(Station& s) { stations_.push_back(&s); }
  // Only from has its cycle run; the other stations do no more than answer its calls. At most one
  // request is served per second, and its result takes effect in from's next cycle.
  void Seconds(Station& from, int n) {
    for (int i = 0; i < n; ++i) {
      ++uptime_;
      from.domain.Cycle(uptime_, kNow + uint32_t(uptime_), true);
      // Status 1 is a connection just started; the rest of the loop plays the HTTP client's part
      // in the order head, body, answer, close.
      if (from.host.Status != 1) continue;
      from.host.Status = 2;
      const auto [address, port] = from.host.Started.back();
      from.domain.RequestHead("/brix/RESS/bShare/Service", uptime_);
      const std::string body = from.domain.RequestBody(kNow + uint32_t(uptime_), uptime_);
      Station* to = nullptr;
      for (Station* s : stations_) {
        // No match leaves to null, so no answer is given and ConnectionClosed turns the attempt
        // into a failure.
        if (s->host.OwnPort == port && address == kLoop) to = s;
      }
      if (to != nullptr) {
        TBSCall call;
        std::string answer;
        // A refused call still delivers an answer, an empty one, unlike a station that is not
        // there.
        if (BSReadCall(body, call) && to->domain.Accepts(call, kLoop)) {
          answer = to->domain.HandleCall(call, kLoop, kNow + uint32_t(uptime_));
        }
        from.domain.AnswerReceived(answer, kNow + uint32_t(uptime_));
      }
      from.domain.ConnectionClosed(uptime_);
      from.host.Status = 0;
    }
  }
  // Starts past the first ten seconds, in which Cycle does nothing. Public, as a test reads it and
  // carries it over to another run.
  int32_t uptime_ = 20;

 private:
  std::vector<Station*> stations_;
};

void Link(Station& a, int index, const Station& b) {
  // ASSERT_TRUE in a helper returns from the helper alone; the test goes on, marked as failed.
  ASSERT_TRUE(a.domain.SetPeerAddress(index, "127.0.0.1:" + std::to_string(b.host.OwnPort)));
}

TEST(ShareAddresses, ReadAsThePeerTableTakesThem) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t address;
    uint16_t port;
  } cases[] = {
      {"10.1.2.3:8080", true, 0x0A010203, 8080}, {"10.1.2.3", true, 0x0A010203, 80},
      {"", true, 0, 0},                          {"0.0.0.0:81", true, 0, 0},
      {"10.1.2", false, 0, 0},                   {"10.1.2.300", false, 0, 0},
      {"10.1.2.3:0", false, 0, 0},               {"10.1.2.3:70000", false, 0, 0},
      {"a.b.c.d", false, 0, 0},                  {"10.1.2.3:", false, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting values that no case expects show up a parse that returns true without setting its
    // results.
    uint32_t a = 99;
    uint16_t p = 99;
    EXPECT_EQ(BSParseAddress(c.text, a, p), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(a, c.address) << c.text;
      EXPECT_EQ(p, c.port) << c.text;
    }
  }
  EXPECT_EQ(BSAddressText(0x0A010203, 8080), "10.1.2.3:8080");
}

TEST(ShareStationList, RoundTripSkipsTheOwnLineAndStopsAtTen) {
  Station a(8001, true);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(a.domain.SetPeerAddress(i, "10.0.0." + std::to_string(i) + ":80"));
  }
  const std::string text = a.domain.WriteStationList();
  EXPECT_NE(text.find("127.0.0.1:8001\tSelf\t"), std::string::npos);

  // Read on the station whose own line is 10.0.0.2:80: that line is skipped
  // and the sender's own line becomes an entry.
  Station b(80);
  // Together with port 80 this makes b the second entry of a's list.
  b.host.OwnAddress = 0x0A000002;
  ASSERT_TRUE(b.domain.ReadStationList(kBSCmdSchema, text, true));
  EXPECT_EQ(b.domain.Peers()[0].Address, 0x0A000001u);
  EXPECT_EQ(b.domain.Peers()[1].Address, 0x0A000003u);
  EXPECT_EQ(b.domain.Peers()[2].Address, kLoop);
  EXPECT_TRUE(b.domain.Peers()[2].Reference);
  EXPECT_FALSE(b.domain.Peers()[3].HasAddress());
  EXPECT_EQ(b.domain.PeerSet(), 0x7);

  std::string many;
  for (int i = 1; i <= 12; ++i) many += "10.0.1." + std::to_string(i) + ":80\tS\t\t0\t\r";
  many += "10.0.2.1:80\tLast\t\t0\t";  // no CR: ignored
  TBSPeerArray read;
  EXPECT_EQ(BSReadStationList(many, {}, read), 10);
  // Structures from a peer are refused while locked; a data record never
  // carries a list.
  b.domain.Settings.SchemaLocked = true;
  EXPECT_FALSE(b.domain.ReadStationList(kBSCmdSchema, many, true));
  EXPECT_FALSE(b.domain.ReadStationList(kBSCmdData, many, false));
  // Here from_peer is false, as for a list from an installer, which the lock does not stop.
  EXPECT_TRUE(b.domain.ReadStationList(kBSCmdSchema, many, false));
}

TEST(ShareBroadcast, StructuresReachEveryPeerOnceAndNeverTheStationItself) {
  Station a(8001, true), b(8002), c(8003);
  ShareRun run;
  run.Add(a), run.Add(b), run.Add(c);
  Link(a, 1, b);
  Link(a, 2, a);  // its own address
  Link(a, 3, c);
  Link(b, 1, a);
  Link(c, 1, a);
  a.domain.RequestBroadcast(kBSKindStructures);
  // The broadcast starts at second 21, b is served at 22, a's own entry is turned away at 24, c is
  // served at 26 and the round ends at 27.
  run.Seconds(a, 30);
  EXPECT_EQ(a.domain.Running(), 0);
  for (const auto& [address, port] : a.host.Started) EXPECT_NE(port, 8001);
  EXPECT_EQ(a.host.Started.size(), 2u);
  EXPECT_EQ(a.domain.Peers()[0].Successes, 1);
  EXPECT_EQ(a.domain.Peers()[2].Successes, 1);
  EXPECT_EQ(a.domain.Peers()[1].State, kBSPeerIdle);
  // The peers took the key list as a structure and learnt who called.
  ASSERT_EQ(b.host.ImportedKeys.size(), 1u);
  EXPECT_EQ(b.host.ImportedKeys[0], a.host.Keys);
  EXPECT_EQ(a.domain.Peers()[0].Name, "Station8002");
  EXPECT_EQ(a.domain.Peers()[0].Software, "brixy-Data-PC 10.2.3 14/09/2023");
  EXPECT_TRUE(a.host.Journals.empty());
}

TEST(ShareBroadcast, TheReferencesDefinitionsReachOnlyThePeersThatAcceptStructures) {
  // b takes structures; c refuses them (SchemaLocked); d does not share
  // groups, classes, equipment and zones. All three take the keys.
  Station a(8001, true), b(8002), c(8003), d(8004);
  ShareRun run;
  run.Add(a), run.Add(b), run.Add(c), run.Add(d);
  Link(a, 1, b);
  Link(a, 2, c);
  Link(a, 3, d);
  // Each peer needs a in its own table, or Accepts refuses the call.
  for (Station* s : {&b, &c, &d}) Link(*s, 1, a);
  c.domain.Settings.SchemaLocked = true;
  d.domain.Settings.BSGCEZ = false;
  // No equipment defined: its section is left out.
  a.host.Definitions = {{"BSEquips", ""},
                        {"BSClass", "0\tTrue\tHeating\t#FF8080\t#80FF80\t#FFFF00\t\r"},
                        {"BSZones", "True\tNorth\tNorth\t\rFalse\tHall\tNorth.Hall\t\r"},
                        {"BSGroups", "0\tTrue\tPumps\t\r1\tFalse\tBoilers\t\r"}};
  a.domain.RequestBroadcast(kBSKindStructures);
  run.Seconds(a, 30);
  ASSERT_EQ(a.domain.Running(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.domain.Peers()[size_t(i)].Successes, 1) << i;
  // In the order groups, zones, classes, each as the reference wrote it.
  const std::vector<std::string> expected = {"BSGroups=" + a.host.Definitions[3].second,
                                             "BSZones=" + a.host.Definitions[2].second,
                                             "BSClass=" + a.host.Definitions[1].second};
  EXPECT_EQ(b.host.ImportedDefinitions, expected);
  EXPECT_TRUE(c.host.ImportedDefinitions.empty());
  EXPECT_TRUE(d.host.ImportedDefinitions.empty());
  for (Station* s : {&b, &c, &d}) EXPECT_EQ(s->host.ImportedKeys.size(), 1u) << s->host.OwnPort;

  // Without BSGCEZ the reference keeps its definitions; a station that is
  // not the reference sends no structures at all.
  a.domain.Settings.BSGCEZ = false;
  a.domain.RequestBroadcast(kBSKindStructures);
  run.Seconds(a, 30);
  // The key list still goes out, so the broadcast succeeds while the count of definitions stays at
  // the three of the first round.
  EXPECT_EQ(a.domain.Peers()[0].Successes, 2);
  EXPECT_EQ(b.host.ImportedDefinitions.size(), 3u);
  // b gets definitions too, so that only its not being the reference can explain the silence:
  // BuildSections finds nothing to send and StartPending ends before a connection is made.
  b.host.Definitions = a.host.Definitions;
  b.domain.RequestBroadcast(kBSKindStructures);
  run.Seconds(b, 30);
  EXPECT_TRUE(b.host.Started.empty());
  EXPECT_TRUE(a.host.ImportedDefinitions.empty());
}

TEST(ShareService, DefinitionsAreTakenOnlyAsStructures) {
  struct Case {
    const char* what;
    uint8_t cmd;
    bool locked, gcez, taken;
  } cases[] = {
      {"a structure record", kBSCmdSchema, false, true, true},
      {"a data record", kBSCmdData, false, true, false},
      {"a synchronisation record", kBSCmdSync, false, true, false},
      {"structures locked", kBSCmdSchema, true, true, false},
      {"definitions not shared", kBSCmdSchema, false, false, false},
  };
  uint16_t counter = 1;
  for (const Case& c : cases) {
    // New stations for each case keep the imports from adding up and one call's birth time from
    // refusing the next.
    Station a(8001, true), b(8002);
    Link(b, 1, a);
    b.domain.Settings.SchemaLocked = c.locked;
    b.domain.Settings.BSGCEZ = c.gcez;
    TBSRequest request;
    request.Now = int32_t(kNow);
    request.Domain = "Site";
    a.host.FillBirth(kNow, counter++, 4321, request.Birth);
    std::string sections;
    int id = 1;
    for (std::string_view name : kBSDefinitionSections) {
      BSAppendSection(sections, c.cmd, id++, name, "0\tTrue\tX\t\r");
    }
    TBSCall call;
    ASSERT_TRUE(BSReadCall(BSWriteRequest(request, sections), call)) << c.what;
    ASSERT_TRUE(b.domain.Accepts(call, kLoop)) << c.what;
    // Sections that are ignored do not make the call fail; the peer still gets its answer.
    EXPECT_FALSE(b.domain.HandleCall(call, kLoop, kNow).empty()) << c.what;
    EXPECT_EQ(b.host.ImportedDefinitions.size(), c.taken ? 4u : 0u) << c.what;
  }
}

TEST(ShareBroadcast, AnEmptyTableEndsAtOnce) {
  Station a(8001, true);
  ShareRun run;
  a.domain.RequestBroadcast(kBSKindStructures);
  // With an empty peer set the structures are built, but NextPeer finds nobody and sets running_
  // back to 0 in the same second.
  run.Seconds(a, 3);
  EXPECT_EQ(a.domain.Running(), 0);
  EXPECT_TRUE(a.host.Started.empty());
}

TEST(ShareBroadcast, ADownPeerIsTriedTentaTimesAndReportedOnce) {
  Station a(8001, true), b(8002);
  ShareRun run;
  run.Add(a);  // b does not answer
  Link(a, 1, b);
  // Needed for the second half, where b must know a to accept its call.
  Link(b, 1, a);
  a.domain.Settings.Tenta = 3;
  a.domain.RequestBroadcast(kBSKindStructures);
  // Attempts fall at seconds 22, 24 and 26, each followed by a second that enters the failed
  // state. At 27 Attempts is 3, no longer below Tenta, so the peer is given up and reported.
  run.Seconds(a, 60);
  EXPECT_EQ(a.host.Started.size(), 3u);
  const TBSPeer& p = a.domain.Peers()[0];
  EXPECT_TRUE(p.Failed);
  EXPECT_EQ(p.Failures, 1);
  EXPECT_EQ(p.Reception, kBSReceptionMissing);
  ASSERT_EQ(a.host.Journals.size(), 2u);
  EXPECT_EQ(a.host.Journals[0], "2:" + std::to_string(kBSTextAlarm));
  EXPECT_EQ(a.host.Journals[1], "1:" + std::to_string(kBSTextBroadcastFailed) + " (" + p.Name + ")");
  EXPECT_TRUE(a.host.Alarm);
  // Once it answers again, the alarm clears.
  run.Add(b);
  a.domain.RequestBroadcast(kBSKindStructures);
  run.Seconds(a, 20);
  EXPECT_EQ(a.domain.Peers()[0].Successes, 1);
  EXPECT_FALSE(a.host.Alarm);
  EXPECT_EQ(a.host.Journals.back(), "3:" + std::to_string(kBSTextRestored));
}

TEST(ShareBroadcast, KeyChangesGoToThePeersThatMissThemAndTheirBitsClear) {
  Station a(8001), b(8002), c(8003);
  ShareRun run;
  run.Add(a), run.Add(b), run.Add(c);
  Link(a, 1, b);
  Link(a, 2, c);
  Link(b, 1, a);
  Link(c, 1, a);
  a.host.ChangeBits = BSPeerBit(2);  // only c misses a presence
  // No request is made: at second 21 more than MinSleep has passed since last_broadcast_ 0, so the
  // first cycle tests the bits and starts kind 3 for c alone.
  run.Seconds(a, 30);
  EXPECT_EQ(a.host.Started.size(), 1u);
  EXPECT_EQ(a.host.Started[0].second, 8003);
  EXPECT_EQ(a.host.ChangeBits, 0);
  ASSERT_EQ(c.host.ImportedPresence.size(), 1u);
  EXPECT_TRUE(b.host.ImportedPresence.empty());
  // All data: every peer is marked, sent to and cleared.
  a.domain.RequestAllData();
  EXPECT_EQ(a.host.ChangeBits, 0x3);
  run.Seconds(a, 30);
  EXPECT_EQ(a.host.ChangeBits, 0);
  EXPECT_EQ(b.host.ImportedPresence.size(), 1u);
  EXPECT_EQ(c.host.ImportedPresence.size(), 2u);
}

TEST(ShareBroadcast, ABatchOfFiveHundredKeysIsFollowedAtOnceByAnother) {
  Station a(8001), b(8002);
  ShareRun run;
  run.Add(a), run.Add(b);
  Link(a, 1, b);
  Link(b, 1, a);
  // Two batches of 500 wait for b: the second leaves with the next second,
  // not after MinSleep.
  a.host.ChangeBits = BSPeerBit(1);
  a.host.MarksPerExport = 500;
  a.host.BatchesLeft = 2;
  // Sends fall at seconds 22 and 24. The second batch also has 500 marks, so a third is tried at
  // 26, finds nothing and ends the round.
  run.Seconds(a, 8);
  EXPECT_EQ(a.host.Exports, 2);
  EXPECT_EQ(a.host.Started.size(), 2u);
  EXPECT_EQ(a.domain.Peers()[0].Successes, 2);
  EXPECT_EQ(a.host.ChangeBits, 0);
  // After a smaller batch the peer waits for the next broadcast, MinSleep
  // later, even though keys are left for it.
  a.host.MarksPerExport = 499;
  a.host.BatchesLeft = 2;
  a.host.ChangeBits = BSPeerBit(1);
  // These are seconds 29 to 42. The bit is seen at 32, but next_start_ is 36, MinSleep after the
  // round's end at 26; the batch leaves at 37, and the next test would come at 47, past the run.
  run.Seconds(a, 14);
  EXPECT_EQ(a.host.Exports, 3);
  EXPECT_EQ(a.domain.Peers()[0].Successes, 3);
  EXPECT_EQ(a.host.ChangeBits, BSPeerBit(1));
}

TEST(ShareSupervision, APromisedCallThatDoesNotComeIsReportedOnce) {
  Station a(8001), b(8002);
  ShareRun run;
  run.Add(a), run.Add(b);
  Link(a, 1, b);
  Link(b, 1, a);
  a.domain.Settings.WatchDog = 30;
  // Sets the first deadline, 20 + 30 = 50; without it watch_timer_ stays 0 until some request is
  // sent.
  a.domain.RestartWatchTimer(run.uptime_);
  // A's watchdog call promises the next one within WatchDog + 120 s.
  run.Seconds(a, 40);
  ASSERT_GE(b.domain.Peers()[0].Calls, 1);
  EXPECT_NE(b.domain.Peers()[0].PromisedCall, 0u);
  // B hears nothing more for 200 s.
  ShareRun quiet;
  quiet.uptime_ = run.uptime_;
  quiet.Seconds(b, 200);
  EXPECT_EQ(b.domain.Peers()[0].Reception, kBSReceptionMissing);
  size_t reported = 0;
  for (const std::string& j : b.host.Journals) reported += j.starts_with("1:" + std::to_string(kBSTextMissingCall));
  EXPECT_EQ(reported, 1u);
  EXPECT_TRUE(b.host.Alarm);
}

TEST(ShareBroadcast, SynchronisationAsksThePeersKeys) {
  Station a(8001), b(8002);
  ShareRun run;
  run.Add(a), run.Add(b);
  Link(a, 1, b);
  Link(b, 1, a);
  b.host.Keys = "[99887766]\tGate\t\r";
  a.domain.AskSync();
  run.Seconds(a, 20);
  ASSERT_EQ(a.host.ImportedKeys.size(), 1u);
  EXPECT_EQ(a.host.ImportedKeys[0], b.host.Keys);
  EXPECT_TRUE(b.host.ImportedKeys.empty());
}

TEST(ShareService, RefusesCallsOutsideTheDomain) {
  Station a(8001), b(8002);
  Link(b, 1, a);
  struct Case {
    const char* what;
    std::function<void(Station&)> change;
    uint32_t from;
    bool accepted;
  } cases[] = {
      {"a member", [](Station&) {}, kLoop, true},
      {"the name in other letters", [](Station& s) { s.domain.Settings.Domain = "SITE"; }, kLoop, true},
      {"a wrong code", [](Station& s) { s.domain.Settings.Account = 1234; }, kLoop, false},
      {"another domain", [](Station& s) { s.domain.Settings.Domain = "Other"; }, kLoop, false},
      {"an address outside the table", [](Station&) {}, 0x7F000002, false},
      {"no code set", [](Station& s) { s.domain.Settings.Account = 0; }, kLoop, false},
  };
  for (const Case& c : cases) {
    // The caller gets the changed setting while b keeps its own, so each refusal comes from what b
    // compares.
    Station caller(8001);
    c.change(caller);
    TBSRequest request;
    request.Now = int32_t(kNow);
    request.Domain = caller.domain.Settings.Domain;
    caller.host.FillBirth(kNow, 1, uint32_t(caller.domain.Settings.Account), request.Birth);
    TBSCall call;
    ASSERT_TRUE(BSReadCall(BSWriteRequest(request, {}), call)) << c.what;
    EXPECT_EQ(b.domain.Accepts(call, c.from), c.accepted) << c.what;
  }
  // Garbage and a body that is not a VID are not read at all.
  TBSCall call;
  EXPECT_FALSE(BSReadCall("GET / HTTP/1.0", call));
  EXPECT_FALSE(BSReadCall(std::string(kBSMaxBody + 1, 'x'), call));
}

TEST(ShareService, AReplayedCallIsRefused) {
  Station a(8001, true), b(8002);
  Link(b, 1, a);
  TBSRequest request;
  request.Now = int32_t(kNow);
  request.Domain = "Site";
  a.host.FillBirth(kNow, 7, 4321, request.Birth);
  std::string sections;
  BSAppendSection(sections, kBSCmdSchema, 1, kBSSectionKeys, "[11223344]\tX\t\r");
  const std::string body = BSWriteRequest(request, sections);
  TBSCall call;
  ASSERT_TRUE(BSReadCall(body, call));
  ASSERT_TRUE(b.domain.Accepts(call, kLoop));
  EXPECT_FALSE(b.domain.HandleCall(call, kLoop, kNow).empty());
  // Read afresh from the same text, because HandleCall takes the call by non-const reference and
  // may change it.
  ASSERT_TRUE(BSReadCall(body, call));
  // Birth time and counter 7 are the same as before, so the call is not newer and ends before its
  // keys are looked at.
  EXPECT_TRUE(b.domain.HandleCall(call, kLoop, kNow).empty());
  EXPECT_EQ(b.host.ImportedKeys.size(), 1u);
  EXPECT_EQ(b.domain.Peers()[0].Calls, 1);
}

TEST(ShareRules, WatchDogClampAndCallCounter) {
  struct Case {
    int32_t in, out;
  } cases[] = {{0, 0}, {-5, 0}, {1, 30}, {29, 30}, {30, 30}, {600, 600}, {3601, 3600}};
  for (const Case& c : cases) EXPECT_EQ(BSClampWatchDog(c.in), c.out) << c.in;

  Station a(8001);
  // 0xFFFE is the last value before the restart: the increment gives 0xFFFF, which is replaced by
  // 1.
  a.domain.SetCallCounter(0xFFFE);
  a.domain.RequestBody(kNow, 20);
  EXPECT_EQ(a.domain.CallCounter(), 1);  // never -1
  a.domain.RequestBody(kNow, 20);
  EXPECT_EQ(a.domain.CallCounter(), 2);
}

TEST(ShareRules, WithoutACodeTheDomainSendsNothing) {
  Station a(8001, true), b(8002);
  ShareRun run;
  run.Add(a), run.Add(b);
  // With b linked and listening, the missing code is all that holds the broadcast back.
  Link(a, 1, b);
  a.domain.Settings.Account = 0;
  a.domain.RequestBroadcast(kBSKindStructures);
  // Cycle clears the request in the first second instead of keeping it until a code is set.
  run.Seconds(a, 10);
  EXPECT_TRUE(a.host.Started.empty());
}

}  // namespace
