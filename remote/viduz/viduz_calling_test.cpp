// The calling side of VidUZ on a fake channel fed with recorded replies: the
// start-up (identity, product code, log-in with the site's password, clock
// check), the state scan by ranges, the write-back of a point as ETAT! or
// ACTIF!, and a raw command.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/host/host_loop.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/dictionary.h"
#include "links/core/connexion.h"
#include "links/core/link_runtime.h"
#include "links/core/links_registry.h"
#include "links/core/net_trace.h"
#include "remote/core/ie_test_fixture.h"
#include "remote/core/vn_points.h"
#include "remote/core/vn_site.h"
#include "remote/viduz/viduz_driver.h"
#include "remote/viduz/viduz_frame.h"
#include "remote/viduz/viduz_items.h"
#include "remote/viduz/viduz_test_support.h"
#include "resources/ress_function_block.h"
#include "tree/core/class_registry.h"
#include "tree/journal/jrnl_event.h"
#include "tree/values/pins.h"

namespace {

// An import trace block that keeps what it is handed (time=value).
class TTraceDouble : public TRessFunctionBlock, public TRessTraceBlock, public TRessImportTrace {
  BRIXY_NOD_CLASS(TTraceDouble)

 public:
  void Compute() override {}
  // One object plays every role: TraceBlock() and ImportTrace() both hand out this, so the public
  // fields below show a test directly what the collecting code read and stored.
  TRessTraceBlock* TraceBlock() override { return this; }
  void SaveTrace() override {}
  void SetTraceNumber(int16_t) override {}
  TRessImportTrace* ImportTrace() override { return this; }
  const std::string& ImportAddress() const override { return address; }
  bool ImportDigital() const override { return digital; }
  // Zero stands for a block that holds no sample yet. A request made from it carries an empty time
  // field, as in T?|001|200|, while a held sample puts its own time there.
  int32_t ImportLastTime() const override { return times.empty() ? 0 : times.back(); }
  int32_t ImportSampleCount() const override { return int32_t(times.size()); }
  double ImportPeriod() const override { return period; }
  void SetImportPeriod(double seconds) override { period = seconds; }
  int32_t ImportPeriodsDue() const override { return due; }
  void SetImportAddress(std::string_view a) override { address = std::string(a); }
  void TakeImportTitle(std::string_view t) override {
    // The first title stays. A block that is met again keeps what it has, unless that is still
    // empty.
    if (title.empty()) title = std::string(t);
  }
  bool AppendImported(std::string_view value, int32_t time) override {
    // Times must rise strictly. A sample at or before the last one is refused, so a repeated reply
    // adds nothing, and samples handed over newest first would leave just the first of them in the
    // block.
    if (!times.empty() && time <= times.back()) return false;
    times.push_back(time);
    samples += FormatSecs(time, 6) + "=" + std::string(value) + " ";
    return true;
  }

  std::string address;
  std::string title;
  bool digital = false;
  double period = 0;
  int32_t due = 0;
  std::vector<int32_t> times;
  std::string samples;

 protected:
  TTraceDouble() = default;
};

// The static inside the function gives one class object however often this is called, and
// registration, AddChild and NodCast all refer to it. The factory lambda may use the protected
// constructor because it stands inside a member function.
const TNodClass& TTraceDouble::StaticClass() {
  static const TNodClass cls(
      "TTraceDouble", &TRessFunctionBlock::StaticClass(),
      []() -> TNod* { return new TTraceDouble(); }, &TTraceDouble::Describe);
  return cls;
}

using viduz_test::TVidUZTestConnexion;
using viduz_test::TVidUZTestCv;
using viduz_test::TVidUZTestNet;

struct TSent {
  // Keeps this value when no line was found. Payload is then empty as well, and that is what the
  // tests check when they expect silence.
  int32_t Number = kVidUZNoNumber;
  std::string Payload;  // fields joined by "|", the closing TAB dropped
  std::string Raw;      // the payload as sent
};

class VidUZCalling : public ie_test::IEFixture {
 protected:
  // The host loop is set before the net and the connection are added to the tree. The connection
  // is configured but not switched on here, so a test can still change site and connection
  // settings before it calls Open() or StartUp().
  void SetUp() override {
    RegisterLinksCoreClasses();
    RegisterVidUZProtocols();
    RegisterNodClass(TNodRessIESite::StaticClass());
    RegisterNodClass(TNodRessIESiteVN::StaticClass());
    RegisterNodClass(TTraceDouble::StaticClass());
    IEFixture::SetUp();
    loop = THostLoop::Create();
    ASSERT_NE(loop, nullptr);
    SetLinkHostLoop(loop.get());
    SetNetTraceOn(true);
    net = static_cast<TVidUZTestNet*>(root->AddChild(TVidUZTestNet::StaticClass(), "VNet", true));
    net->SetBoolean(true);
    cnx = static_cast<TVidUZTestConnexion*>(
        net->AddChild(TVidUZTestConnexion::StaticClass(), "VC", true));
    cnx->Setup(false, 2, ":", "", "", kProtocolVidUZNumber, kCnxModeCustomer);
    cnx->SetChildText(kCnxPropProtocolMode, "1");
    cnx->SetChildText(kCnxPropWaitDelay, "3");
    site = CreateSiteVN("STATION-B", "b-secret", 6, false);
    ASSERT_NE(site, nullptr);
    site->SetConnexion(cnx);
    // The journal is collected only where a test says so.
    Set(site, kTeleSitePropRecordJrnl, 0);
    root->AssignMissingIDs();
    Step();
  }
  void TearDown() override {
    // The hook goes first: a test may have set a lambda that captures one of its own locals by
    // reference, and that local is gone once the test body has returned. The loop outlives the
    // fixture's tree, so work deferred while the tree is taken down is still drained before the
    // loop is unset and freed.
    SetNetTraceHook(nullptr);
    IEFixture::TearDown();
    loop->DrainDeferred();
    SetLinkHostLoop(nullptr);
    SetNetTraceOn(false);
    loop.reset();
  }

  void Step(int64_t ms = 10) {
    // Time passes first and the deferred work runs after it, so what was deferred during this step
    // is done before the caller looks at the channel.
    Pass(ms);
    loop->DrainDeferred();
  }
  void StepSeconds(int n) {
    // Steps of 100 ms instead of one jump, so that deferred work runs in between and a chain of
    // events can unfold within one call. StepSeconds(3) makes 30 steps.
    for (int i = 0; i < n * 10; ++i) Step(100);
  }

  template <class T>
  T* NewPoint(int32_t number) {
    auto* p = NodCast<T>(folder->CreateRessource(T::StaticClass(), site));
    // A point whose address property is of another class keeps the address it was created with.
    // The IDs are not given here: tests call AssignMissingIDs() once their points exist.
    if (auto* address = NodCast<TNodPropIEAddressVN>(p->AddressProperty()))
      address->SetNumber(number);
    return p;
  }

  // Opens the connection and runs until its first request went out.
  TVidUZTestCv* Open() {
    cnx->SetBoolean(true);
    cnx->SetStatus(kNetStart);
    StepSeconds(3);
    return net->cv;
  }

  // The first request sent since the last call.
  TSent Sent() {
    TSent out;
    // The channel goes with its connection's session.
    if (Socket() == nullptr) return out;
    TBuffer stream;
    stream.SetStr(net->cv->sent);
    // The whole output is dropped here although just its first line is returned. Anything sent
    // behind that line is lost to later calls, so a test has to look after each reply and not let
    // requests pile up.
    net->cv->sent.clear();
    stream.StripParity();
    for (;;) {
      TVidUZLine line;
      const TVidUZCut cut = VidUZCutLine(stream, line);
      if (cut == TVidUZCut::kWait) break;
      // A cut that yields no line is passed over and the search goes on. When the stream has no
      // complete line left, the loop ends and the result stays empty.
      if (cut != TVidUZCut::kLine) continue;
      VidUZTakeHeader(line, "");
      out.Number = line.Number;
      std::string text = line.Payload;
      // One closing TAB goes, not all of them. An expected payload that ends in a bar, such as
      // EVEN?| or T?|001|200|, therefore means that an empty last field was sent ahead of the
      // closing TAB.
      if (!text.empty() && text.back() == '\t') text.pop_back();
      // Taken before the TABs become bars. In Payload a TAB and a real bar look the same, so a
      // test that must tell them apart compares Raw.
      out.Raw = text;
      for (char& c : text) {
        if (c == '\t') c = '|';
      }
      out.Payload = text;
      break;
    }
    return out;
  }

  // The peer's reply (fields joined by "|") to the request of that number.
  void Reply(const TSent& request, std::string_view payload) {
    // Each bar becomes a TAB, with no way to escape one. Payloads with bars inside a field, such
    // as the C2|ZA|EA of a journal event, have to go through ReplyRaw().
    std::string text(payload);
    for (char& c : text) {
      if (c == '|') c = '\t';
    }
    ReplyRaw(request, text);
  }
  // The same with the payload's own TABs (fields that hold bars).
  void ReplyRaw(const TSent& request, std::string_view text) {
    // Without a session there is nobody to take the reply, so it is dropped silently. The test
    // then fails at its next expectation and not here.
    if (Socket() == nullptr) return;
    TBuffer b;
    b.SetStr(text);
    TVidUZFraming f;
    // The answer carries the number of the request it belongs to. The single step after the feed
    // lets the socket handle it, so a follow-up request that goes out at once is already there for
    // the next Sent().
    f.Number = request.Number;
    VidUZFrameLine(b, f);
    net->cv->Feed(b.View());
    Step();
  }

  // The next request that is not a state scan; scans met on the way are
  // answered with the letter A and the value for every number asked.
  TSent NextNotScan(std::string_view value = "x") {
    // Five rounds at most, so a station that keeps scanning cannot hang the test. If all five were
    // scans, the result is empty, just as if nothing had been sent.
    for (int i = 0; i < 5; ++i) {
      TSent sent = Sent();
      const std::vector<std::string> f = Split(sent.Payload);
      // Three fields make a scan: ETAT?, first number, count. The reading of a single point,
      // ETAT?|5, has two fields and is handed back to the caller.
      if (!(f.size() == 3 && f[0] == "ETAT?")) return sent;
      // For ETAT?|0|2 and the value x this builds ETAT=|0|A|x|A|x: the first number once, then a
      // code and a value for each number asked.
      std::string reply = "ETAT=|" + f[1];
      for (int32_t n = 0; n < std::stoi(f[2]); ++n) reply += "|A|" + std::string(value);
      Reply(sent, reply);
      StepSeconds(1);
    }
    return {};
  }
  static std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
      const size_t bar = text.find('|', from);
      // For the last piece bar is npos, and the oversized length is cut by substr at the end of
      // the text. Empty fields are kept: J?|#42||5 gives four fields, and an empty text gives one
      // empty field.
      out.push_back(text.substr(from, bar - from));
      if (bar == std::string::npos) return out;
      from = bar + 1;
    }
  }

  // Through identity and log-in; the clock left alone.
  void StartUp(std::string_view ident = "IDENT=|STATION-B|10.2.3|20") {
    // Must come before Open(), else a D? exchange would mix with the requests a test waits for.
    // The two answers below assume that log-in directly follows the identity, so an identity that
    // leads to REF? first (product 29 at version 96) cannot be used here.
    Set(site, kTeleSitePropDateSyncro, 0);
    Open();
    Reply(Sent(), ident);
    Reply(Sent(), "STATUT|000|Ok");
  }

  TSocketVidUZ* Socket() const {
    // Looked up on each call and not kept, because the session ends with the connection. Null
    // means that there is no VidUZ session, which the test of refused log-ins uses as its sign of
    // closing.
    return cnx != nullptr ? dynamic_cast<TSocketVidUZ*>(cnx->Session()) : nullptr;
  }

  // The loop is owned here and released last in TearDown(). The pointers below are not owned: they
  // point to nodes of the fixture's tree.
  std::unique_ptr<THostLoop> loop;
  TVidUZTestNet* net = nullptr;
  TVidUZTestConnexion* cnx = nullptr;
  TNodRessIESiteVN* site = nullptr;
};

// The version can change the answer for one product: 29 numbers its requests and asks REF? at 96
// but not at 95, and 2C numbers at 10.2.3 but not at 3.9. An unknown or empty product gives kind 0
// with neither, whatever its version.
TEST(VidUZProduct, TheProductCodeGivesTheKindAndTheNumbering) {
  struct {
    const char* product;
    const char* version;
    int32_t kind;
    bool numbered;
    bool ref;
  } cases[] = {
      {"29", "96", 7, true, true},      {"2a", "96", 7, true, true},
      {"29", "95", 7, false, false},    {"15", "1", 2, false, false},
      {"16", "1", 4, false, false},     {"13", "1", 3, false, false},
      {"27", "1", 6, false, false},     {"2B", "1", 5, false, false},
      {"2C", "10.2.3", 9, true, false}, {"2C", "3.9", 9, false, false},
      {"2F", "4.0", 14, true, false},   {"2F", "300.300", 14, true, false},
      {"XY", "99", 0, false, false},    {"", "", 0, false, false},
  };
  for (const auto& c : cases) {
    const TVidUZProduct p = VidUZProductOf(c.product, c.version);
    EXPECT_EQ(p.Kind, c.kind) << c.product << " " << c.version;
    EXPECT_EQ(p.Numbered, c.numbered) << c.product << " " << c.version;
    EXPECT_EQ(p.AsksRef, c.ref) << c.product << " " << c.version;
  }
  // The first two parts count and the third is left out: 10 * 10 + 2 = 102. Parts are held to 255,
  // so 300.300 gives 255 * 10 + 255 = 2805 and a high second part can run into the first.
  EXPECT_EQ(VidUZVersionNumber("10.2.3"), 102);
  EXPECT_EQ(VidUZVersionNumber("300.300"), 2805);
}

TEST(VidUZProduct, PairValuesAndPointStatuses) {
  // A text with a colon yields what follows the colon. Without one the code decides: "." gives 0
  // and "a" gives 1 whatever the text, an empty code passes the text through, and "X" here leaves
  // the last eight characters.
  EXPECT_EQ(VidUZPairValue("=", "OK:12,5"), "12,5");
  EXPECT_EQ(VidUZPairValue(".", "ABCDEFGHIJ"), "0");
  EXPECT_EQ(VidUZPairValue("X", "Niveau haut"), "eau haut");
  EXPECT_EQ(VidUZPairValue("", "p"), "p");
  EXPECT_EQ(VidUZPairValue("a", "x"), "1");
  // Several results share a status, so the mapping cannot be turned back: none, done and end all
  // give 0, and a bad checksum and a wrong token both give 9.
  struct {
    uint8_t result;
    uint8_t status;
  } statuses[] = {{kVidUZNone, 0},          {kVidUZOk, 0},
                  {kVidUZEnd, 0},           {kVidUZBusy, 1},
                  {kVidUZAccessRefused, 3}, {kVidUZNoReply, 6},
                  {kVidUZBadParameter, 8},  {kVidUZChecksumError, 9},
                  {kVidUZTokenIncorrect, 9}};
  for (const auto& s : statuses) EXPECT_EQ(VidUZPointStatus(s.result), s.status) << int(s.result);
}

TEST_F(VidUZCalling, TheStartUpIdentifiesLogsInWithTheSitesPasswordAndSetsAClockThatIsOff) {
  // Long cycles keep the socket open for the hourly check.
  for (int32_t p : {kVidUZCnxPropJrnlCycle, kVidUZCnxPropEtatCycle, kVidUZCnxPropTraceCycle})
    cnx->SetChildText(p, "4000");
  // Captured by reference in the hook below. It has to stay alive for as long as the hook is set
  // and the socket can trace, which is up to TearDown().
  std::vector<std::string> traced;
  SetNetTraceHook([&](TNodNet*, uint8_t, TNod*, int, std::string_view text) {
    traced.push_back(std::string(text));
  });
  Open();
  TSent ident = Sent();
  EXPECT_EQ(ident.Payload, "IDENT?");
  // A station 29 of version 96 numbers from 0 and is asked REF? first.
  Reply(ident, "IDENT=|STATION-B      |96|29");
  // The site was created with kind 6. The product code 29 of the identity replaces that, and the
  // version field becomes the reference until the REF= reply gives a fuller one.
  EXPECT_EQ(site->Kind(), 7);
  EXPECT_EQ(site->Reference(), "96");
  TSent ref = Sent();
  EXPECT_EQ(ref.Payload, "REF?");
  // The count begins with the first request after the identity, since the station's way of
  // numbering is known only from that reply. The log-in that follows therefore carries 1.
  EXPECT_EQ(ref.Number, 0);
  Reply(ref, "REF=|96.01.7");
  EXPECT_EQ(site->Reference(), "96.01.7");
  TSent acces = Sent();
  EXPECT_EQ(acces.Payload, "ACCES|b-secret");
  EXPECT_EQ(acces.Number, 1);
  Reply(acces, "STATUT|000|Ok");
  EXPECT_TRUE(Socket()->Started());
  EXPECT_TRUE(site->Connected());
  // D? for a kind 7 station: 59 s off is left alone, 60 s off is set.
  for (int32_t offset : {59, 60}) {
    TSent date = Sent();
    ASSERT_EQ(date.Payload, "D?") << offset;
    // Computed from the local time at this very moment, so that the difference the socket sees is
    // the offset itself. At 59 against 60 a second lost between the two steps would change the
    // outcome.
    const int32_t remote = LocalNow() + offset;
    Reply(date, "D=|" + FormatSecs(remote, 4) + "|" + FormatSecs(remote, 6));
    if (offset == 59) {
      EXPECT_EQ(Sent().Payload, "") << "nothing more";
      // The next check comes an hour later.
      StepSeconds(3601);
    }
  }
  // The request to set the clock follows the 60 s reply directly. Just its keyword is compared,
  // because the date and time behind it depend on the clock.
  TSent set = Sent();
  EXPECT_EQ(set.Payload.substr(0, 3), "D!|");
  // The password does go out in the ACCES line, as checked above, but the trace of the same
  // exchange must not show it. The hook was set before Open(), so the log-in falls within what was
  // collected.
  for (const std::string& line : traced)
    EXPECT_EQ(line.find("b-secret"), std::string::npos) << line;
}

// A site that shares its line with other stations (MultiM) names every
// request with its caption, and takes only the replies of its station.
TEST_F(VidUZCalling, AMultiplexedSiteNamesItsLinesAndTakesOnlyItsStationsReplies) {
  Set(site, kVNSitePropMultiM, 1);
  Set(site, kTeleSitePropDateSyncro, 0);
  TVidUZTestCv* cv = Open();
  ASSERT_NE(cv, nullptr);
  ASSERT_NE(Socket(), nullptr);
  EXPECT_EQ(Socket()->StationName(), "STATION-B");
  ASSERT_NE(Socket()->VidUZ(), nullptr);
  EXPECT_TRUE(Socket()->VidUZ()->Shared());
  EXPECT_EQ(cnx->Record().Identity, "STATION-B");
  // The next line sent, its station field kept.
  const auto next = [&](TVidUZLine& line) {
    TBuffer stream;
    stream.SetStr(cv->sent);
    // As in Sent(), the first line is taken and the rest of the output dropped. On false the line
    // holds nothing a caller may rely on.
    cv->sent.clear();
    for (;;) {
      const TVidUZCut cut = VidUZCutLine(stream, line);
      if (cut == TVidUZCut::kWait) return false;
      if (cut != TVidUZCut::kLine) continue;
      VidUZTakeHeader(line, "");
      return true;
    }
  };
  const auto reply = [&](std::string_view station, const TVidUZLine& request,
                         std::string_view payload) {
    TBuffer b;
    b.SetStr(payload);
    TVidUZFraming f;
    // The station is a parameter, so a reply can name the wrong one while its number is right.
    // That leaves the station name as the single reason for the socket to ignore the first IDENT=
    // below.
    f.Station = std::string(station);
    f.Number = request.Number;
    VidUZFrameLine(b, f);
    cv->Feed(b.View());
    Step();
  };
  TVidUZLine ident;
  ASSERT_TRUE(next(ident));
  EXPECT_TRUE(ident.HasStation);
  EXPECT_EQ(ident.Station, "STATION-B");
  EXPECT_EQ(ident.Keyword(), "IDENT?");
  // Another station's reply is not ours: nothing follows it.
  reply("STATION-C", ident, "IDENT=\tSTATION-C\t10.2.3\t20");
  StepSeconds(1);
  TVidUZLine none;
  EXPECT_FALSE(next(none)) << none.Payload;
  reply("STATION-B", ident, "IDENT=\tSTATION-B\t10.2.3\t20");
  StepSeconds(1);
  TVidUZLine login;
  ASSERT_TRUE(next(login));
  EXPECT_EQ(login.Station, "STATION-B");
  EXPECT_EQ(login.Keyword(), "ACCES");
}

// Two multiplexed sites on one line take turns: the second station is asked
// only once the first one's reply was handled, each reply goes to the site
// of the station it names, and each logs in with its own password.
TEST_F(VidUZCalling, TwoSitesOnOneLineTakeTurnsAndEachTakesItsStationsReplies) {
  Set(site, kVNSitePropMultiM, 1);
  Set(site, kTeleSitePropDateSyncro, 0);
  // Set up with the same arguments as the fixture's connection and under the same net. The second
  // site has its own password, so a log-in sent for the wrong site would show.
  auto* cnx2 = static_cast<TVidUZTestConnexion*>(
      net->AddChild(TVidUZTestConnexion::StaticClass(), "VC2", true));
  cnx2->Setup(false, 2, ":", "", "", kProtocolVidUZNumber, kCnxModeCustomer);
  cnx2->SetChildText(kCnxPropProtocolMode, "1");
  cnx2->SetChildText(kCnxPropWaitDelay, "3");
  TNodRessIESiteVN* site2 = CreateSiteVN("STATION-C", "c-secret", 6, false);
  ASSERT_NE(site2, nullptr);
  site2->SetConnexion(cnx2);
  Set(site2, kTeleSitePropRecordJrnl, 0);
  Set(site2, kVNSitePropMultiM, 1);
  Set(site2, kTeleSitePropDateSyncro, 0);
  root->AssignMissingIDs();
  Step();
  // Both are started before any time passes, so the two sites really compete for the line and
  // neither is finished when the other begins.
  for (TVidUZTestConnexion* c : {cnx, cnx2}) {
    c->SetBoolean(true);
    c->SetStatus(kNetStart);
  }
  StepSeconds(1);
  TVidUZTestCv* cv = net->cv;
  ASSERT_NE(cv, nullptr);
  auto* second = dynamic_cast<TSocketVidUZ*>(cnx2->Session());
  ASSERT_NE(Socket(), nullptr);
  ASSERT_NE(second, nullptr);
  // Both sessions work through one VidUZ object. Taking turns rests on this, as two separate
  // objects could not know of each other's open request.
  EXPECT_EQ(second->VidUZ(), Socket()->VidUZ());
  ASSERT_TRUE(Socket()->VidUZ()->Shared());

  // The lines sent since the last look, each with its station field.
  const auto sent = [&] {
    // Returns every line and not just the first, because the test has to notice a second request
    // that went out while the first was still waiting.
    std::vector<TVidUZLine> lines;
    TBuffer stream;
    stream.SetStr(cv->sent);
    cv->sent.clear();
    for (;;) {
      TVidUZLine line;
      const TVidUZCut cut = VidUZCutLine(stream, line);
      if (cut == TVidUZCut::kWait) return lines;
      if (cut != TVidUZCut::kLine) continue;
      VidUZTakeHeader(line, "");
      lines.push_back(line);
    }
  };
  const auto reply = [&](const TVidUZLine& request, std::string_view payload) {
    TBuffer b;
    b.SetStr(payload);
    TVidUZFraming f;
    // The answer names the station that was asked, which is how it finds its way to the right site
    // on the shared channel.
    f.Station = request.Station;
    f.Number = request.Number;
    VidUZFrameLine(b, f);
    cv->Feed(b.View());
    Step();
  };
  // Each station answers what it is asked; the line never carries a request
  // while another one waits for its reply.
  std::map<std::string, std::vector<std::string>> asked;  // keywords by station
  std::map<std::string, std::vector<std::string>> payloads;
  // Two stations with two requests each need four rounds. The other two leave room for a round in
  // which nothing was sent. Requests other than IDENT? and ACCES are noted but left unanswered.
  for (int round = 0; round < 6; ++round) {
    std::vector<TVidUZLine> lines = sent();
    ASSERT_LE(lines.size(), 1u) << "round " << round << ": two requests on the line at once";
    if (lines.empty()) {
      StepSeconds(1);
      continue;
    }
    const TVidUZLine& request = lines.front();
    const std::string keyword(request.Keyword());
    asked[request.Station].push_back(keyword);
    payloads[request.Station].push_back(request.Payload);
    if (keyword == "IDENT?") {
      reply(request, "IDENT=\t" + request.Station + "\t10.2.3\t20");
    } else if (keyword == "ACCES") {
      reply(request, "STATUT\t000\tOk");
    }
    StepSeconds(1);
  }
  for (const char* station : {"STATION-B", "STATION-C"}) {
    const std::vector<std::string>& lines = asked[station];
    // Guards the indexing here and after the loop. A station that was never asked gets an empty
    // list from the map's operator[], and the failed assertion ends the test before element 1 is
    // touched.
    ASSERT_GE(lines.size(), 2u) << station << " was not asked in its turn";
    EXPECT_EQ(lines[0], "IDENT?") << station;
    EXPECT_EQ(lines[1], "ACCES") << station;
  }
  EXPECT_NE(payloads["STATION-B"][1].find("b-secret"), std::string::npos);
  EXPECT_NE(payloads["STATION-C"][1].find("c-secret"), std::string::npos);
}

TEST_F(VidUZCalling, ARefusedLogInIsRepeatedAndThreeRefusalsClose) {
  Set(site, kTeleSitePropDateSyncro, 0);
  Open();
  Reply(Sent(), "IDENT=|STATION-B|10.2.3|20");
  // Two refusals leave the session open and bring the same request with the same password again.
  // The third refusal is sent after the loop, since its effect is different: the session ends.
  for (int i = 0; i < 2; ++i) {
    TSent acces = Sent();
    ASSERT_EQ(acces.Payload, "ACCES|b-secret") << i;
    Reply(acces, "STATUT|132|Acces refuse");
  }
  ASSERT_NE(Socket(), nullptr);
  Reply(Sent(), "STATUT|132|Acces refuse");
  StepSeconds(1);
  EXPECT_EQ(Socket(), nullptr) << "closed after the third refusal";
}

TEST_F(VidUZCalling, TheStatesAreScannedByRangesOfMaxReadRess) {
  std::vector<TNodRessIEVNet*> points;
  // Numbers 0 to 45 make 46 points. With ranges of 20 that gives 0 to 19, 20 to 39 and a shorter
  // last one of 6, from 40 to 45, so the scan stops at the highest point and does not ask for a
  // full range.
  for (int32_t n = 0; n <= 45; ++n) points.push_back(NewPoint<TNodRessIEVNet>(n));
  root->AssignMissingIDs();
  cnx->SetChildText(kVidUZCnxPropEtatCycle, "30");
  StartUp();
  struct {
    int32_t first;
    int32_t count;
  } scans[] = {{0, 20}, {20, 20}, {40, 6}};
  for (const auto& s : scans) {
    StepSeconds(1);
    TSent scan = Sent();
    ASSERT_EQ(scan.Payload, "ETAT?|" + std::to_string(s.first) + "|" + std::to_string(s.count));
    std::string reply = "ETAT=|" + std::to_string(s.first);
    // Even numbers answer A with Marche, odd ones a dot with Arret, and each text ends in its own
    // number. A value that landed on a neighbouring point would therefore be seen.
    for (int32_t n = s.first; n < s.first + s.count; ++n)
      reply += std::string(n % 2 == 0 ? "|A|Marche:" : "|.|Arret:") + std::to_string(n);
    Reply(scan, reply);
  }
  // Point 7 is odd, so its reply was a dot with Arret:7. Output() holds the part after the colon,
  // while VNStatus() keeps the whole text, as point 44 shows below.
  EXPECT_EQ(points[7]->VNCode(), '.');
  EXPECT_EQ(points[7]->Output(), "7");
  EXPECT_EQ(points[44]->VNStatus(), "Marche:44");
  EXPECT_EQ(Socket()->Kind(kVidUZKindStates), 3) << "done";
  // The next round waits for EtatCycle.
  StepSeconds(5);
  // Five seconds are well within the cycle of 30. The further 30 make 35 in all, after which the
  // scan starts again from number 0.
  EXPECT_EQ(Sent().Payload, "");
  StepSeconds(30);
  EXPECT_EQ(Sent().Payload, "ETAT?|0|20");
}

TEST_F(VidUZCalling, APointIsWrittenBackAsEtatOrActifAndReadBack) {
  auto* etat = NewPoint<TNodRessIEVNet>(5);
  auto* actif = NewPoint<TNodRessIEVNet>(6);
  NodCast<TNodPropIEAddressVN>(actif->AddressProperty())
      ->SetChildBoolean(kVNAddressPropCmdActif, true);
  root->AssignMissingIDs();
  StartUp();
  // A point without CmdActif sends its text as it is. With CmdActif a letter goes instead: TRUE
  // gives A and 0 gives I, but arret gives A too, so the letter does not follow the meaning of a
  // word.
  struct {
    TNodRessIEVNet* point;
    const char* text;
    const char* sent;
    const char* read;
  } cases[] = {{etat, "ON", "ETAT!|5|ON", "ETAT?|5"},
               {actif, "TRUE", "ACTIF!|6|A", "ACTIF?|6"},
               {actif, "0", "ACTIF!|6|I", "ACTIF?|6"},
               {actif, "arret", "ACTIF!|6|A", "ACTIF?|6"}};
  uint16_t number = 0;
  for (const auto& c : cases) {
    TVODRecord rec;
    MakeValueString(rec, c.text);
    c.point->InLink()->SetValue(rec);
    StepSeconds(1);
    TSent sent = NextNotScan();
    ASSERT_EQ(sent.Payload, c.sent) << c.text;
    Reply(sent, "STATUT|000|Ok");
    // The STATUT|000 reply ends the export. The write also asks for an import, and that stays
    // pending until the station's own value has come back.
    EXPECT_FALSE(c.point->ExportPending()) << c.text;
    StepSeconds(1);
    // Read back by its own request, or by a scan that came first (which
    // completes the import the write asked).
    TSent read = NextNotScan(c.text);
    // Empty when a scan was quicker than the point's own reading. NextNotScan() was given the
    // case's text as the value for scans, so the status expected below is the same on both ways.
    if (!read.Payload.empty()) {
      ASSERT_EQ(read.Payload, c.read) << c.text;
      const std::vector<std::string> f = Split(read.Payload);
      std::string keyword = f[0];
      // Turns the request keyword into that of its reply: ETAT? becomes ETAT= and ACTIF? becomes
      // ACTIF=.
      keyword.back() = '=';
      Reply(read, keyword + "|" + f[1] + "|A|" + c.text);
    }
    EXPECT_FALSE(c.point->ImportPending(number)) << c.text;
    EXPECT_EQ(c.point->VNStatus(), c.text);
  }
}

TEST_F(VidUZCalling, ARawCommandGoesWithTabsAndItsReplyIsKeptWithBars) {
  auto* command = NewPoint<TNodRessCmdVidUZ>(0);
  root->AssignMissingIDs();
  StartUp();
  TVODRecord rec;
  MakeValueString(rec, "J?|10");
  NodCast<TNodPropIOInString>(command->PropertyNode(kIEPropInLink))->SetValue(rec);
  StepSeconds(1);
  TSent sent = Sent();
  // Compared through Raw, because Payload would show a bar whether or not the command's bar had
  // been turned into a TAB.
  ASSERT_EQ(sent.Raw, "J?\t10");
  Reply(sent, "J=|10|<b>evt</b>");
  // The closing TAB is kept as a bar, as every TAB of the reply.
  EXPECT_EQ(command->Output(), "J=|10|<b>evt</b>|");
  EXPECT_FALSE(command->ExportPending());
}

TEST_F(VidUZCalling, TheJournalIsFetchedByIndexAndEachEventRecordedOnce) {
  auto* pump = NewPoint<TNodRessIEVNet>(5);
  root->AssignMissingIDs();
  Set(site, kTeleSitePropRecordJrnl, 1);
  Set(site, kTeleSitePropRecordStatus, 0);
  SetText(site, kRessPropTitle, "Station B");
  StartUp("IDENT=|STATION-B|10.2.3|2C");  // kind 9: J?
  StepSeconds(1);
  TSent first = Sent();
  // By date from the station's start the first time.
  ASSERT_EQ(first.Payload.rfind("J?|", 0), 0u) << first.Payload;
  EXPECT_EQ(Split(first.Payload).size(), 3u);
  // Two groups of ten fields: index, date, a field of zeros, station, number, caption, code, text,
  // a field with bars, origin. Number 005 has a point here and 009 has none.
  const std::string reply =
      "J=\t#41\t20261216093000\t0000\tSTATION-B      \t005\tPump\tA\tNiveau haut\tC2|ZA|EA\t\t"
      "#42\t20261216093100\t0000\tSTATION-B      \t009\tOther\tD\tFin\tC0|ZA|E.\tOrg\t";
  ReplyRaw(first, reply);
  EXPECT_EQ(Events(pump), "A");
  EXPECT_EQ(Events(site), "D") << "a number without point: the site itself";
  JrnlEvent ev;
  ASSERT_TRUE(jrnl->GetEvent(ev, jrnl->LastId()));
  EXPECT_EQ(ev.OriginSite.Str(), "Station B");
  // Comes from the tenth field of the second event. The first event leaves that field empty.
  EXPECT_EQ(ev.Extra.Str(), "URLOrg=Org|");
  EXPECT_EQ(ev.StatusText.Str(), "Fin");
  EXPECT_EQ(FormatSecs(site->LastEventDate(), 8), "20261216093100");
  // The next request goes on from the last event's index.
  StepSeconds(1);
  TSent next = Sent();
  // Index #42 is that of the last event received, not of the last one that had a point. An event
  // without point counts as read too.
  EXPECT_EQ(next.Payload, "J?|#42||5");
  // The same events again (a repeated reply, a wrapped journal) add nothing.
  ReplyRaw(next, reply);
  EXPECT_EQ(Events(pump), "A");
  EXPECT_EQ(Events(site), "D");
  StepSeconds(1);
  TSent end = Sent();
  // STATUT|001 is the normal end of the list and not an error, so the kind goes to state 3 and
  // waits for its next cycle.
  Reply(end, "STATUT|001|Fin");
  EXPECT_EQ(Socket()->Kind(kVidUZKindJournal), 3) << "done until JrnlCycle";
}

TEST_F(VidUZCalling, AnOlderStationIsReadEventByEventAndEachEventAcknowledged) {
  auto* pump = NewPoint<TNodRessIEVNet>(5);
  root->AssignMissingIDs();
  SetText(pump, kRessPropTitle, "Pump");
  Set(site, kTeleSitePropRecordJrnl, 1);
  Set(site, kTeleSitePropRecordStatus, 0);
  StartUp("IDENT=|STATION-B|10.2.3|20");  // kind 6, release 3: no J?
  // One event for each request. The two rounds differ in index and minute, 0040 at 09:30 and 0041
  // at 09:31, so the second is recorded as a new event and not taken for a repetition.
  for (int round = 0; round < 2; ++round) {
    StepSeconds(1);
    TSent read = Sent();
    ASSERT_EQ(read.Payload, "EVEN?|") << round;
    Reply(read, "EVEN=|004" + std::to_string(round) + "|16/12/26 09:3" + std::to_string(round) +
                    ":00|005|A|Niveau haut");
    // EVEN! before the next EVEN?
    TSent ack = Sent();
    ASSERT_EQ(ack.Payload, "EVEN!|") << round;
    Reply(ack, "STATUT|000|Ok");
  }
  EXPECT_EQ(Events(pump), "AA");
  JrnlEvent ev;
  ASSERT_TRUE(jrnl->GetEvent(ev, jrnl->LastId()));
  // An EVEN= reply has no caption field. The label is made from the number, padded to four digits,
  // and the title of the local point.
  EXPECT_EQ(ev.SourceLegend.Str(), "0005 Pump") << "the point's caption after the number";
  EXPECT_EQ(FormatSecs(int32_t(ev.OriginDate), 8), "20261216093100");
  TSent last = Sent();
  ASSERT_EQ(last.Payload, "EVEN?|");
  Reply(last, "STATUT|001|Fin");
  EXPECT_EQ(Socket()->Kind(kVidUZKindJournal), 3);
}

TEST(VidUZJournalReply, GroupsOfTenFieldsUntilAShortFirstField) {
  TVidUZLine line;
  // Ten fields make the event, and the empty field behind them ends the list. The code field holds
  // "#" while the state read is A, so the state is not simply a copy of that field.
  line.Payload = "J=\t#7\t20261216093000\t0000\tS\t012\tCap\t#\t  x  \tC1|ZA|EA\tO\t\t";
  std::vector<TVidUZRemoteEvent> events;
  ASSERT_TRUE(VidUZReadJournal(line, events));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].Cursor, "#7");
  EXPECT_EQ(events[0].Number, 12);
  EXPECT_EQ(events[0].Label, "0012 Cap");
  EXPECT_EQ(events[0].Kind, 4) << "# is a system event";
  EXPECT_EQ(events[0].Text, "x");
  EXPECT_EQ(events[0].State, 'A');
  EXPECT_EQ(events[0].Origin, "O");
  line.Payload = "ETAT=\t1";
  EXPECT_FALSE(VidUZReadJournal(line, events));
}

// Trace blocks: a local import block "001" fed from the remote block 1.
class VidUZCallingTraces : public VidUZCalling {
 protected:
  TTraceDouble* AddBlock(const std::string& address) {
    // EXPECT and not ASSERT, since an ASSERT may only stand in a function that returns void.
    EXPECT_NE(site->FnctFolder(), nullptr);
    auto* block = static_cast<TTraceDouble*>(
        site->FnctFolder()->AddChild(TTraceDouble::StaticClass(), "T" + address, true));
    block->address = address;
    return block;
  }
  // Leaves traces as the one kind collected, as SetUp() has already turned the journal off. Call
  // it before StartUp(): the socket loads the site's record flags when it creates its items, so a
  // flag set later would come too late.
  void CollectTracesOnly() {
    Set(site, kTeleSitePropRecordStatus, 0);
    Set(site, kTeleSitePropRecordLine, 1);
    root->AssignMissingIDs();
  }
};

TEST_F(VidUZCallingTraces, ATReplyOfPeriodSixtyAddsItsSamplesOldestFirstAndOnlyOnce) {
  TTraceDouble* block = AddBlock("001");
  AddBlock("x07");  // no 3-digit number: never asked
  CollectTracesOnly();
  StartUp("IDENT=|STATION-B|10.2.3|2C");  // kind 9: T? with the last time
  StepSeconds(1);
  TSent first = Sent();
  EXPECT_EQ(first.Payload, "T?|001|200|");
  // One time for the whole reply, 10:00:00, and a period of 60 s with the newest value first: 3,5
  // belongs to 10:00, 2,5 to 09:59 and 1,5 to 09:58. They have to be turned round before they are
  // stored, as the block refuses falling times.
  const std::string reply = "T=|001|2|A|60|16|12|2026|10|00|00|3,5|2,5|1,5";
  Reply(first, reply);
  EXPECT_EQ(block->samples, "09:58:00=1,5 09:59:00=2,5 10:00:00=3,5 ");
  EXPECT_EQ(block->period, 60);
  StepSeconds(1);
  EXPECT_EQ(Sent().Payload, "") << "one block only: done until TraceCycle";
  EXPECT_EQ(Socket()->Kind(kVidUZKindTraces), 3);
  StepSeconds(11);
  TSent again = Sent();
  EXPECT_EQ(again.Payload, "T?|001|200|20261216100000") << "from the block's last sample";
  Reply(again, reply);
  // The second reply starts at 09:58:00, which is not after the stored 10:00:00, so all three
  // samples are refused.
  EXPECT_EQ(block->samples, "09:58:00=1,5 09:59:00=2,5 10:00:00=3,5 ") << "a repeated reply";
}

TEST_F(VidUZCallingTraces, AFullReplyWithoutPeriodIsFollowedFromTheBlocksLastSample) {
  TTraceDouble* block = AddBlock("001");
  CollectTracesOnly();
  StartUp("IDENT=|STATION-B|10.2.3|2C");
  StepSeconds(1);
  TSent first = Sent();
  ASSERT_EQ(first.Payload, "T?|001|200|");
  // 199 samples one a minute from 2026-12-16 00:00, newest first.
  const int32_t t0 = ParseSecs("20261216000000", 8);
  std::string reply = "T=|001|2|A|0|16|12|2026|03|18|00";
  for (int32_t i = 198; i >= 0; --i)
    reply += "|" + FormatSecs(t0 + 60 * i, 8) + "=" + std::to_string(i);
  Reply(first, reply);
  EXPECT_EQ(block->times.size(), 199u);
  TSent rest = Sent();
  EXPECT_EQ(rest.Payload, "T?|001|200|20261216031800") << "the same block again for the rest";
  // Overlaps on purpose: 03:18:00 is already held and 03:19:00 is new, so 199 samples become 200.
  Reply(rest, "T=|001|2|A|0|16|12|2026|03|19|00|20261216031900=199|20261216031800=198");
  EXPECT_EQ(block->times.size(), 200u) << "the sample already held is skipped";
}

TEST_F(VidUZCallingTraces, BlocksFollowInNumberOrderAndAReplyOfAnotherNumberIsIgnored) {
  // Added in falling order, so that asking 001 first can come only from sorting by number and not
  // from the order in the folder.
  TTraceDouble* b3 = AddBlock("003");
  TTraceDouble* b1 = AddBlock("001");
  CollectTracesOnly();
  StartUp("IDENT=|STATION-B|10.2.3|2C");
  StepSeconds(1);
  TSent one = Sent();
  ASSERT_EQ(one.Payload, "T?|001|200|");
  // The reply names block 002 although 001 was asked. Its sample goes to neither block, and 001 is
  // not asked again at once: the next request is already for 003.
  Reply(one, "T=|002|2|A|0|16|12|2026|10|00|00|20261216100000=7");
  EXPECT_EQ(b1->samples, "");
  TSent three = Sent();
  ASSERT_EQ(three.Payload, "T?|003|200|") << "the next block at once";
  Reply(three, "STATUT|001|Fin");
  EXPECT_EQ(b3->samples, "");
}

TEST_F(VidUZCallingTraces, TheRequestFollowsTheStationKind) {
  struct Case {
    const char* ident;
    double period;
    int32_t due;
    bool held;
    const char* request;
  } cases[] = {
      {"IDENT=|STATION-B|10.2.3|20", 0, 0, false, "TRACE?|001"},
      {"IDENT=|STATION-B|50|29", 60, 4, true, "T?|001|5"},
      {"IDENT=|STATION-B|50|29", 0, 4, true, "T?|001|200|20261216100000"},
      {"IDENT=|STATION-B|10.2.3|2B", 0, 0, true, "T?|001||20261216100000"},
      {"IDENT=|STATION-B|10.2.3|2F", 0, 0, false, "T?|001|200|"},
  };
  TTraceDouble* block = AddBlock("001");
  CollectTracesOnly();
  for (const Case& c : cases) {
    // One block serves all cases, so period, due count and samples are reset before each start.
    // Otherwise a case would build its request from what the one before left behind.
    block->period = c.period;
    block->due = c.due;
    block->times.clear();
    if (c.held) block->times.push_back(ParseSecs("20261216100000", 8));
    StartUp(c.ident);
    StepSeconds(1);
    EXPECT_EQ(Sent().Payload, c.request) << c.ident;
    // Ends the session and gives it time to close, so the next StartUp() meets a fresh one that
    // begins with IDENT? again.
    cnx->SetStatus(kNetStop);
    StepSeconds(2);
  }
}

TEST(VidUZTraceReply, TheTAndTraceLayouts) {
  struct Case {
    const char* payload;
    bool digital;
    int32_t number;
    double period;
    const char* samples;  // hh:mm:ss=value, oldest first
  } cases[] = {
      // Without period each sample carries its time; one after the newest
      // time is dropped.
      {"T=\t5\t1\tA\t0\t16\t12\t26\t10\t00\t00\t20261216100100=9\t20261216100000=1\t"
       "20261216095000=0",
       false, 5, 0, "09:50:00=0 10:00:00=1 "},
      // TRACE= with a period that is not 5 characters: minutes, values from
      // field 11, oldest first.
      {"TRACE=\t7\t\t\t15\t16\t12\t2026\t10\t00\t4\t5\t6", false, 7, 900,
       "09:30:00=4 09:45:00=5 10:00:00=6 "},
      // A 5-character period is seconds, the second in field 11.
      {"TRACE=\t7\t\t\t00030\t16\t12\t2026\t10\t00\t30\tA\tD\t\tA", true, 7, 30,
       "10:00:00=True 10:00:30=False "},
      {"TC=\t70000\t\t\t60\t16\t12\t2026\t10\t00\t00\t1", false, -1, 60, "10:00:00=1 "},
  };
  // Worked through: a period of 15 in TRACE= is minutes, so 900 s, and three values ending at
  // 10:00 start at 09:30. The digital case reads A and D as True and False and stops at the empty
  // field, so the last A is left out. Number 70000 is out of range and gives -1.
  for (const Case& c : cases) {
    TVidUZLine line;
    line.Payload = c.payload;
    TVidUZTraceReply r;
    ASSERT_TRUE(VidUZReadTrace(line, c.digital, r)) << c.payload;
    EXPECT_EQ(r.Number, c.number) << c.payload;
    EXPECT_EQ(r.Period, c.period) << c.payload;
    std::string got;
    for (const auto& s : r.Samples) got += FormatSecs(s.Time, 6) + "=" + s.Value + " ";
    EXPECT_EQ(got, c.samples) << c.payload;
  }
  TVidUZLine other;
  other.Payload = "ETAT=\t1";
  TVidUZTraceReply r;
  EXPECT_FALSE(VidUZReadTrace(other, false, r));
}

TEST_F(VidUZCalling, WhileBuildingTheResourceListMakesOnePointPerCaptionThenBuildGoesOff) {
  auto* kept = NewPoint<TNodRessIEVNet>(5);
  SetText(kept, kRessPropTitle, "Old title");
  root->AssignMissingIDs();
  // States are off and the journal is off from SetUp(), so the requests seen here belong to the
  // build.
  Set(site, kTeleSitePropRecordStatus, 0);
  Set(site, kIESitePropBuild, 1);
  StartUp("IDENT=|STATION-B|10.2.3|20");
  StepSeconds(1);
  TSent first = Sent();
  ASSERT_EQ(first.Payload, "RESS?|0|10");
  // Ten groups of four fields with the caption last. Number 3 has its words in the first field and
  // an empty caption, and it is the empty caption that decides.
  std::string reply = "RESS=|000";
  for (int n = 0; n < 10; ++n)
    reply += n == 3 ? "|Ressource Non Utilisee...|||" : "|Label|A|0|Res " + std::to_string(n);
  Reply(first, reply);
  EXPECT_EQ(kept->GetCaption(), "Res 5") << "the point of that number takes the caption";
  for (int n : {0, 1, 2, 4, 9}) {
    TNodRessImportExport_* point = site->PointByAddress(n);
    ASSERT_NE(point, nullptr) << n;
    EXPECT_EQ(point->GetCaption(), "Res " + std::to_string(n));
  }
  EXPECT_EQ(site->PointByAddress(3), nullptr) << "an empty caption makes no point";
  TSent next = Sent();
  ASSERT_EQ(next.Payload, "RESS?|10|10");
  EXPECT_TRUE(site->Build());
  Reply(next, "STATUT|001|Fin");
  // The end of the list: the traces (none here), then the build ends.
  StepSeconds(1);
  TSent traces = Sent();
  ASSERT_EQ(traces.Payload, "TRACE?|001");
  EXPECT_TRUE(site->Build());
  // A refusal of the first trace number means that there are no traces. It is taken as the end of
  // the trace list, not as a failed build.
  Reply(traces, "STATUT|133|Param");
  StepSeconds(1);
  EXPECT_FALSE(site->Build()) << "the build ends after the traces";
  // Ten numbers less the unused 3 make nine. The point 5 that existed before is among them, so a
  // tenth would mean that it had been doubled.
  int points = 0;
  ForEachIEPoint(site, [&](TNodRessImportExport_*) { ++points; });
  EXPECT_EQ(points, 9);
}

TEST(VidUZRessReply, GroupsOfFourFieldsWithTheCaptionLast) {
  TVidUZLine line;
  // Starts at 998, so the groups stand for 998, 999 and 1000, and the last is cut off. An empty
  // caption still gives an entry here, leaving it to the caller to skip it.
  line.Payload = "RESS=\t998\tL\tA\t0\t  Pump  \tL\tA\t0\t\tL\tA\t0\tPast the end";
  int32_t first = 0;
  std::vector<TVidUZRessEntry> entries;
  ASSERT_TRUE(VidUZReadRessList(line, first, entries));
  EXPECT_EQ(first, 998);
  ASSERT_EQ(entries.size(), 2u) << "nothing past 999";
  EXPECT_EQ(entries[0].Caption, "Pump");
  EXPECT_EQ(entries[1].Number, 999);
  EXPECT_EQ(entries[1].Caption, "");
  // A first number past 999 still counts as a RESS= reply and returns true, but with first at -1
  // and the entries of the call before cleared.
  line.Payload = "RESS=\t1000\tL\tA\t0\tX";
  ASSERT_TRUE(VidUZReadRessList(line, first, entries));
  EXPECT_EQ(first, -1);
  EXPECT_TRUE(entries.empty());
  line.Payload = "ETAT=\t1";
  EXPECT_FALSE(VidUZReadRessList(line, first, entries));
}

// The hex text of some bytes.
std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    // The cast matters where char is signed: a byte such as 0xC1 would otherwise be negative, and
    // the shift would index in front of the digits.
    out.push_back(digits[uint8_t(c) >> 4]);
    out.push_back(digits[uint8_t(c) & 15]);
  }
  return out;
}
// An "R=" line of that type, B5, B6 (raw bytes) and field 12.
std::string RLine(int type, std::string_view b5, std::string_view b6,
                  std::string_view field12 = {}) {
  // The type is field 3, the two byte blocks are fields 5 and 6 in hex and the caption is field 8.
  // The four TABs behind the caption put the last argument into field 12.
  return "R=\t1\t" + std::to_string(type) + "\t0\t" + Hex(b5) + "\t" + Hex(b6) +
         "\t\tCaption\t\t\t\t" + std::string(field12);
}
std::string Zeros(size_t n) {
  return std::string(n, '\0');
}

// The resource and trace tables of a DORLE device (kind 7): the list only
// marks the numbers, each is then read with R? and its type sets the point;
// every remote trace gets a local import block of its number.
class VidUZCallingBuild : public VidUZCallingTraces {
 protected:
  void SetUp() override {
    VidUZCallingTraces::SetUp();
    // Both trace class identifiers lead to the double, so the blocks that the build creates by
    // itself are of a type the tests can look into.
    RegisterNodClassAs(kClassIdRessImportTraceDigital, TTraceDouble::StaticClass(), true);
    RegisterNodClassAs(kClassIdRessImportTraceAnalog, TTraceDouble::StaticClass(), true);
  }
  TTraceDouble* BlockNamed(const std::string& address) {
    for (TNod* c = site->FnctFolder()->FirstChild(); c != nullptr; c = c->NextSibling()) {
      // Other children of the folder give a null cast and are passed over.
      auto* block = NodCast<TTraceDouble>(c);
      if (block != nullptr && block->address == address) return block;
    }
    return nullptr;
  }
};

TEST_F(VidUZCallingBuild, ADorleDeviceIsReadResourceByResourceThenItsTracesGetBlocks) {
  // A plain point where the device has a register record (as a structure
  // file written before register points had their own class gives it):
  // the build makes it a register point.
  ASSERT_NE(NewPoint<TNodRessIEVNet>(2), nullptr);
  Set(site, kTeleSitePropRecordStatus, 0);
  Set(site, kIESitePropBuild, 1);
  root->AssignMissingIDs();
  StartUp("IDENT=|DORLE-1|10|29");
  ASSERT_EQ(site->Kind(), 7);
  StepSeconds(1);
  TSent list = Sent();
  ASSERT_EQ(list.Payload, "RESS?|0|10");
  // Three groups: number 0 with a caption, 1 with an empty one and 2 with Pump. So R? follows for
  // 000 and 002, and 001 is left out.
  Reply(list, "RESS=|000|L|A|0|Temperature|L|A|0||L|A|0|Pump");
  EXPECT_EQ(site->PointByAddress(0), nullptr) << "a DORLE device's list makes no point";
  TSent more = Sent();
  ASSERT_EQ(more.Payload, "RESS?|10|10");
  Reply(more, "STATUT|001|Fin");
  StepSeconds(1);
  // Only the numbers that had a caption, in ascending order.
  TSent r0 = Sent();
  ASSERT_EQ(r0.Payload, "R?|000");
  // Type 9: limits from bytes 5..8 (min) and 1..4 (max), class B6[2].
  Reply(r0, "R=|000|9|1|41200000C1200000|0003|00|Temperature|x|x|x|=C:12,5");
  auto* temperature = NodCast<TNodRessVNR>(site->PointByAddress(0));
  ASSERT_NE(temperature, nullptr) << "a register point";
  EXPECT_EQ(temperature->GetCaption(), "Temperature");
  EXPECT_EQ(temperature->ClassNumber(), 3);
  EXPECT_EQ(temperature->Kind(), 1) << "type 9 is read only";
  // The record keeps the reply's own type and the field after it, here 9 and 1, next to the
  // settings derived from them.
  EXPECT_EQ(temperature->Register1(), 9) << "the reply is its register record";
  EXPECT_EQ(temperature->Register2(), 1);
  EXPECT_FALSE(NodCast<TNodPropIEAddressVN>(temperature->AddressProperty())->CmdActif());
  TSent r2 = Sent();
  ASSERT_EQ(r2.Payload, "R?|002");
  // Type 4 without B6[14..15]: written with ACTIF! both ways.
  Reply(r2, "R=|002|4|0|" + Hex("Marche  Arret   ") + "|" + Hex(Zeros(16)) + "|00|Pump");
  auto* pump = NodCast<TNodRessVNR>(site->PointByAddress(2));
  ASSERT_NE(pump, nullptr) << "the plain point was replaced by a register point";
  EXPECT_EQ(pump->GetCaption(), "Pump");
  EXPECT_EQ(pump->Kind(), 0);
  EXPECT_TRUE(NodCast<TNodPropIEAddressVN>(pump->AddressProperty())->CmdActif());
  StepSeconds(1);
  // The traces: TP? on kind 7, 1 to 99.
  TSent t1 = Sent();
  ASSERT_EQ(t1.Payload, "TP?|001");
  Reply(t1, "TP=|001|A|Boiler|x|x|x|x|x|0");
  TTraceDouble* boiler = BlockNamed("001");
  ASSERT_NE(boiler, nullptr);
  // The title is a translated word with the caption from the reply behind it, and the block's name
  // is made from the trace number.
  EXPECT_EQ(boiler->title, Lang(9238) + " Boiler");
  EXPECT_EQ(boiler->GetName(), "F0001");
  TSent t2 = Sent();
  ASSERT_EQ(t2.Payload, "TP?|002");
  Reply(t2, "TP=|002||Unused");
  EXPECT_EQ(BlockNamed("002"), nullptr) << "an empty field 3: no trace";
  TSent t3 = Sent();
  ASSERT_EQ(t3.Payload, "TP?|003");
  EXPECT_TRUE(site->Build());
  Reply(t3, "STATUT|133|Param");
  StepSeconds(1);
  EXPECT_FALSE(site->Build()) << "no more traces: the build ends";
  EXPECT_EQ(Socket()->Kind(kVidUZKindBuild), 3);
  // A second build finds the block and the points again.
  Set(site, kIESitePropBuild, 1);
  StepSeconds(1);
  // What was under way when Build went on ends first.
  TSent again = NextNotScan();
  // Up to three other requests are ended with STATUT|001 until the resource list is asked. The
  // bound keeps the test from looping if the second build never starts.
  for (int i = 0; i < 3 && again.Payload.rfind("RESS?", 0) != 0; ++i) {
    Reply(again, "STATUT|001|Fin");
    StepSeconds(1);
    again = NextNotScan();
  }
  EXPECT_EQ(again.Payload, "RESS?|0|10");
}

TEST_F(VidUZCallingBuild, AnOlderStationsTracesAreAskedWithTraceAndTheirClassByNumber) {
  Set(site, kTeleSitePropRecordStatus, 0);
  Set(site, kIESitePropBuild, 1);
  root->AssignMissingIDs();
  StartUp("IDENT=|STATION-B|10.2.3|20");  // kind 6
  StepSeconds(1);
  // The resource list ends at once without an entry, so the build passes straight to the traces.
  Reply(Sent(), "STATUT|001|Fin");
  StepSeconds(1);
  TSent t1 = Sent();
  ASSERT_EQ(t1.Payload, "TRACE?|001");
  Reply(t1, "TRACE=|001|x|00000");
  EXPECT_EQ(BlockNamed("001"), nullptr) << "field 4 made of zeros: no trace";
  TSent t2 = Sent();
  ASSERT_EQ(t2.Payload, "TRACE?|002");
  Reply(t2, "TRACE=|002|x|00100");
  ASSERT_NE(BlockNamed("002"), nullptr);
  // A TRACE= reply brings no caption as TP= does, so the number stands in the title.
  EXPECT_EQ(BlockNamed("002")->title, Lang(9238) + " 002");
  Reply(Sent(), "STATUT|133|Param");
  StepSeconds(1);
  EXPECT_FALSE(site->Build());
}

TEST(VidUZDorleRess, TheTypeFamiliesSetClassKindUnitLimitsAndTexts) {
  // 10, -10 and 5 as big-endian singles.
  const std::string ten("\x41\x20\x00\x00", 4);
  const std::string minus_ten("\xC1\x20\x00\x00", 4);
  const std::string five("\x40\xA0\x00\x00", 4);
  // Byte positions below count from 1 in the table's sense: index 1 is the second byte, which
  // holds the class, and index 13 the fourteenth, which makes a type 4 resource read only.
  std::string b6_class = Zeros(14);
  b6_class[1] = 5;
  std::string b6_14 = Zeros(14);
  b6_14[13] = 1;
  // Joined from pieces because the text holds zero bytes, which would end a plain literal. Byte 11
  // is 3 for type 52, and for type 23 it decides whether the third number, 5, replaces 10 as the
  // upper limit.
  std::string b6_52 = Zeros(10) + "\x03" + Zeros(1) + "Cm3";
  std::string b6_23 = Zeros(10) + "\x10";
  const std::string day = Lang(1200);
  struct Case {
    std::string line;
    int32_t family;
    bool import_only;
    bool cmd_actif;
    int32_t class_no;
    const char* unit;  // nullptr: none
    bool limits;
    double wmin, wmax;
    const char* true_str;  // nullptr: none
    const char* false_str;
  };
  const Case cases[] = {
      {RLine(9, ten + minus_ten, b6_class), 4, true, false, 5, "", true, -10, 10, nullptr, nullptr},
      {RLine(10, Zeros(8), Zeros(14)), 4, false, false, 0, "", true, 0, 0, nullptr, nullptr},
      {RLine(3, "", "", "+kWh:123"), 3, false, false, 0, "kWh", false, 0, 0, nullptr, nullptr},
      {RLine(3, "", "", "no colon"), 3, false, false, 0, nullptr, false, 0, 0, nullptr, nullptr},
      {RLine(1, "Arret   Marche  ", ""), 1, true, false, 0, nullptr, false, 0, 0, "Marche  ",
       "Arret   "},
      {RLine(6, "        Marche  ", ""), 1, false, true, 0, nullptr, false, 0, 0, "Marche  ",
       nullptr},
      {RLine(4, "Ouvert  Fermee  ", Zeros(16)), 17, false, true, 0, nullptr, false, 0, 0,
       "Ouvert   OFF", "Fermee   ON"},
      {RLine(4, "", b6_14), 17, true, true, 0, nullptr, false, 0, 0, " OFF", " ON"},
      {RLine(12, "", "", "Idx R:1"), 7, true, false, 0, day.c_str(), false, 0, 0, nullptr, nullptr},
      {RLine(12, "", "", "Idx C:1"), 7, true, false, 0, "Cumul", false, 0, 0, nullptr, nullptr},
      {RLine(43, "\x01", "", "=bar:2"), 14, true, false, 0, "barMin", false, 0, 0, nullptr,
       nullptr},
      {RLine(52, "", b6_52), 15, true, false, 0, "Cm3, ", false, 0, 0, nullptr, nullptr},
      {RLine(23, ten + minus_ten + five + "mba", b6_23), 9, true, false, 0, "", true, -10, 5,
       nullptr, nullptr},
      {RLine(23, ten + minus_ten + five + "mba", ""), 9, true, false, 0, "mba", true, -10, 10,
       nullptr, nullptr},
      {RLine(11,
             ten + minus_ten + Zeros(4) +
                 "\xE2"
                 "C ",
             ""),
       5, true, false, 0, "bC ", true, -10, 10, nullptr, nullptr},
      {RLine(47, "", ""), 0, false, false, 0, nullptr, false, 0, 0, nullptr, nullptr},
      {RLine(19, "", ""), 12, false, true, 0, nullptr, false, 0, 0, nullptr, nullptr},
      {RLine(99, "", b6_class), -1, true, false, 5, nullptr, false, 0, 0, nullptr, nullptr},
  };
  // Types 1 and 4 order their texts differently: type 1 has the false text in the first eight
  // characters, type 4 the true one with OFF added. For type 11 the unit byte 0xE2 comes out as b,
  // 0x62, so its top bit is dropped.
  for (const Case& c : cases) {
    TVidUZLine line;
    line.Payload = c.line;
    TVidUZDorleRess ress;
    ASSERT_TRUE(VidUZReadDorleRess(line, ress)) << c.line;
    EXPECT_EQ(ress.Caption, "Caption");
    EXPECT_EQ(VidUZDorleFamily(ress.Type), c.family) << c.line;
    const TVidUZDorleConfig config = VidUZDorleConfigOf(ress);
    EXPECT_EQ(config.ImportOnly, c.import_only) << c.line;
    EXPECT_EQ(config.CmdActif, c.cmd_actif) << c.line;
    EXPECT_EQ(config.ClassNo, c.class_no) << c.line;
    EXPECT_EQ(config.HasUnit, c.unit != nullptr) << c.line;
    // Guarded because a text must not be compared with a null pointer. HasUnit apart from Unit
    // also keeps a unit that is present but empty distinct from none at all.
    if (c.unit != nullptr) EXPECT_EQ(config.Unit, c.unit) << c.line;
    EXPECT_EQ(config.HasLimits, c.limits) << c.line;
    EXPECT_EQ(config.WMin, c.wmin) << c.line;
    EXPECT_EQ(config.WMax, c.wmax) << c.line;
    EXPECT_EQ(config.HasTrue, c.true_str != nullptr) << c.line;
    if (c.true_str != nullptr) EXPECT_EQ(config.TrueStr, c.true_str) << c.line;
    EXPECT_EQ(config.HasFalse, c.false_str != nullptr) << c.line;
    if (c.false_str != nullptr) EXPECT_EQ(config.FalseStr, c.false_str) << c.line;
  }
  TVidUZLine other;
  other.Payload = "RESS=\t1";
  TVidUZDorleRess ress;
  EXPECT_FALSE(VidUZReadDorleRess(other, ress));
}

// A concentrator (kind 4) is read line by line; each event goes to the site
// of the station it names.
TEST_F(VidUZCalling, AConcentratorsLinesGoToTheSitesOfTheStationsTheyName) {
  // A station that already has a site, with Build left off. Its event for an unknown number must
  // go to the site itself, whereas the site made for STATION-C gets a point.
  auto* known = CreateSiteVN("STATION-D", "", 7, false);
  ASSERT_NE(known, nullptr);
  Set(site, kTeleSitePropRecordJrnl, 1);
  Set(site, kTeleSitePropRecordStatus, 0);
  Set(site, kIESitePropBuild, 1);  // learn the stations it names
  root->AssignMissingIDs();
  StartUp("IDENT=|STATION-B|10.2.3|16");
  ASSERT_EQ(site->Kind(), 4);
  StepSeconds(1);
  TSent first = Sent();
  ASSERT_EQ(first.Payload, "JRNL?|<");
  // Fields: 7 station, 9 "Evenement", 11 date, 12 time, 13 number, 15
  // letter, 16 text, 17 label.
  Reply(first,
        "JRNL=|<|x|x|x|x|STATION-C|x|Evenement|x|16/12/26|09:30:05|005|x|A|Niveau haut|Pompe");
  TNodRessIESiteVN* made = VidUZFindVNSite("STATION-C");
  ASSERT_NE(made, nullptr) << "a site for the station first named";
  EXPECT_EQ(made->Kind(), 7);
  EXPECT_EQ(made->Title(), "STATION-C");
  EXPECT_TRUE(made->Correlation());
  EXPECT_EQ(made->DiffVN(), 0);
  EXPECT_TRUE(made->PSW().empty()) << "no built-in password";
  auto* pump = NodCast<TNodRessIEVNet>(made->PointByAddress(5));
  ASSERT_NE(pump, nullptr) << "a point for the resource first named";
  EXPECT_EQ(pump->GetCaption(), "Pompe");
  EXPECT_EQ(pump->Kind(), 1);
  EXPECT_EQ(Events(pump), "A");
  EXPECT_EQ(pump->VNCode(), 'A') << "its events update its code";
  JrnlEvent ev;
  ASSERT_TRUE(jrnl->GetEvent(ev, jrnl->LastId()));
  EXPECT_EQ(ev.OriginSite.Str(), "STATION-C");
  EXPECT_EQ(FormatSecs(int32_t(ev.OriginDate), 8), "20261216093005");
  // The next line: a station that has a site already, a number without
  // point there (its Build is off): the site itself.
  TSent next = Sent();
  ASSERT_EQ(next.Payload, "JRNL?|+");
  // Number 007 has no point at STATION-D. Build is on for the concentrator's own site, but that
  // does not let points be made on a site that existed before.
  Reply(next, "JRNL=|+|x|x|x|x|STATION-D|x|Evenement|x|16/12/26|09:31:00|007|x|D|Fin|Vanne");
  EXPECT_EQ(Events(known), "D");
  EXPECT_EQ(known->PointByAddress(7), nullptr);
  // A line that is no event moves on; the end waits 5 s, then goes on.
  TSent third = Sent();
  ASSERT_EQ(third.Payload, "JRNL?|+");
  Reply(third, "JRNL=|+|x|x|x|x|STATION-D|x|Alarme");
  TSent fourth = Sent();
  ASSERT_EQ(fourth.Payload, "JRNL?|+");
  Reply(fourth, "STATUT|001|Fin");
  StepSeconds(1);
  EXPECT_EQ(Sent().Payload, "");
  // One second after the end nothing may be asked yet. Five more carry the wait past its 5 s.
  StepSeconds(5);
  EXPECT_EQ(Sent().Payload, "JRNL?|+") << "from where it stopped";
}

TEST_F(VidUZCalling, AConcentratorThatDoesNotBuildKeepsTheEventsOfUnknownStations) {
  Set(site, kTeleSitePropRecordJrnl, 1);
  Set(site, kTeleSitePropRecordStatus, 0);
  root->AssignMissingIDs();
  StartUp("IDENT=|STATION-B|10.2.3|16");
  StepSeconds(1);
  TSent first = Sent();
  ASSERT_EQ(first.Payload, "JRNL?|<");
  Reply(first, "JRNL=|<|x|x|x|x|STATION-X|x|Evenement|x|16/12/26|09:30:05|005|x|A|Haut|Pompe");
  EXPECT_EQ(VidUZFindVNSite("STATION-X"), nullptr);
  EXPECT_EQ(site->PointByAddress(5), nullptr);
  // With Build off neither a site nor a point is made, yet the event is not lost: it is recorded
  // on the concentrator's own site.
  EXPECT_EQ(Events(site), "A");
  // A first line that is not the start of the journal: asked again later
  // from the start.
  TSent next = Sent();
  ASSERT_EQ(next.Payload, "JRNL?|+");
  Reply(next, "STATUT|001|Fin");
  StepSeconds(6);
  TSent later = Sent();
  ASSERT_EQ(later.Payload, "JRNL?|+");
  Reply(later, "JRNL=|+|x|x|x|x|STATION-X|x|Evenement|x|16/12/26|09:40:05|005|x|D|Bas|Pompe");
  EXPECT_EQ(Events(site), "AD");
}

TEST(VidUZJournalLine, TheFieldsOfAConcentratorsLine) {
  TVidUZLine line;
  line.Payload =
      "JRNL=\t+\tx\tx\tx\tx\t  ST-9  \tx\tEvenement\tx\t01/02/27\t03:04:05\t012\tx\t-\t  bas  "
      "\tLabel";
  TVidUZJournalLine out;
  ASSERT_TRUE(VidUZReadJournalLine(line, false, out));
  // Station and text lose their outer blanks, the two-digit year 27 is read as 2027, and 012
  // becomes 12. Unlike a J= reply, the label is kept without the number in front.
  EXPECT_EQ(out.Station, "ST-9");
  ASSERT_TRUE(out.IsEvent);
  EXPECT_EQ(FormatSecs(int32_t(out.Event.Date), 8), "20270201030405");
  EXPECT_EQ(out.Event.Number, 12);
  EXPECT_EQ(out.Event.Label, "Label");
  EXPECT_EQ(out.Event.Text, "bas");
  EXPECT_EQ(out.Event.State, '-');
  EXPECT_EQ(out.Event.Kind, 2) << "loose: - is an appearance";
  // The same line is read again into the same result, so the kind must be set afresh: a dash gives
  // 2 in the loose reading and 1 in the exact one.
  ASSERT_TRUE(VidUZReadJournalLine(line, true, out));
  EXPECT_EQ(out.Event.Kind, 1) << "exact: - is a pulse";
  line.Payload = "J=\t1";
  EXPECT_FALSE(VidUZReadJournalLine(line, false, out));
}

}  // namespace
