// The journal printer against a TCP sink on loopback (tests/peers/
// tcp_sink.py), through a LAN connection of the text-printer protocol on
// the real event loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/number_text.h"
#include "kernel/lib/text_ops.h"
#include "logic/scripted/diy_resource.h"
#include "logic/scripted/journal_printer.h"
#include "logic/scripted/scripted_ids.h"
#include "logic/scripted/scripted_peer_process.h"
#include "logic/scripted/scripted_test_fixture.h"
#include "logic/scripted/text_printer_driver.h"
#include "tree/groups/attribute_set.h"
#include "tree/users/rights_set.h"

namespace scripted_test {
namespace {

class PrinterPeerTest : public ScriptedLanFixture {
 protected:
  void SetUp() override {
    ScriptedLanFixture::SetUp();
    source = tree.New<TNodRessDIY>();
    ASSERT_NE(source, nullptr);
    source->GroupProperty()->StoreSet(AttribSetOnly(1));
    tick_ms = 50;  // the printer waits seconds between idle looks
  }
  // The sink sees the end of the link and finishes.
  void Hangup(TPeerProcess& sink) {
    cnx->SetBoolean(false);
    EXPECT_TRUE(RunUntil([&] { return sink.Done(); }, 20000));
  }
  // A printer on a connection to the port, following the journal.
  void StartPrinter(uint16_t port, std::string_view tmpl = "<^1:^5>") {
    cnx = AddTcp("Prn", kProtocolTextPrinter, kCnxModeCustomer, port, true);
    SetL(cnx, kCnxPropTentaTempo, 1);
    cnx->SetBoolean(true);
    printer = tree.New<TNodRessPrintJrnl>();
    ASSERT_NE(printer, nullptr);
    printer->GroupProperty()->StoreSet(AttribSetOnly(1));
    NodCast<TNodAlias>(printer->PropertyNode(kPrnPropConnexion))->SetTargetPath(cnx->FullPath());
    if (!tmpl.empty()) SetS(printer, kPrnPropHyperText, tmpl);
  }
  bool Connected() { return printer->PrinterSession() != nullptr; }
  // A journal event of the source resource (in its groups); its id.
  int32_t Event(uint8_t type, std::string_view status) {
    JrnlEvent ev;
    JrnlEventClear(ev);
    EXPECT_TRUE(source->NewJournalEntry(type, status, false, &ev));
    return ev.EventID;
  }
  static std::string Printed(int32_t id, std::string_view status) {
    return "<" + IntToTextPadded(id, 10) + ":" + std::string(status) + ">";
  }
  void Pulse(int32_t pin) {
    SetB(printer, pin, true);
    SetB(printer, pin, false);
  }

  TNodRessDIY* source = nullptr;
  TNodConnexionTCP* cnx = nullptr;
  TNodRessPrintJrnl* printer = nullptr;
};

// Events held before the printer follows are not printed; those that come
// after are, in order, one after the other; PrintKind chooses among them.
TEST_F(PrinterPeerTest, PrintsNewEventsInOrderAndFiltersByKind) {
  TPeerProcess sink("tcp_sink.py", "0");
  ASSERT_TRUE(RunUntil([&] { return sink.Port() != 0; }, 20000));
  const int32_t old_event = Event(kJrnlAppear, "old");
  StartPrinter(sink.Port());
  ASSERT_TRUE(RunUntil([&] { return printer->Following(); }, 20000));
  EXPECT_EQ(printer->Cursor(), old_event);
  EXPECT_FALSE(printer->Fault());

  const int32_t a = Event(kJrnlAppear, "A");
  const int32_t b = Event(kJrnlDisappear, "B");
  const int32_t c = Event(kJrnlPulse, "C");
  const int32_t d = Event(kJrnlSystem, "D");
  std::string expected = Printed(a, "A") + Printed(b, "B") + Printed(c, "C") + Printed(d, "D");
  ASSERT_TRUE(RunUntil([&] { return sink.Data().size() >= expected.size(); }, 20000));
  EXPECT_EQ(sink.Data(), expected);
  EXPECT_EQ(printer->LastPrinted(), d);
  EXPECT_EQ(printer->ValueText(), "ID:" + IntToTextPadded(d, 10));

  // PrintAll rewinds to the oldest event: each kind reprints its own.
  struct Case {
    int8_t kind;
    std::string printed;
  };
  const Case cases[] = {
      {3, Printed(d, "D")},
      {1, Printed(old_event, "old") + Printed(a, "A") + Printed(c, "C")},
      {2, Printed(old_event, "old") + Printed(a, "A") + Printed(b, "B") + Printed(c, "C")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.kind));
    SetL(printer, kPrnPropPrintKind, k.kind);
    const size_t before = sink.Data().size();
    Pulse(kPrnPropPrintAll);
    expected += k.printed;
    ASSERT_TRUE(RunUntil([&] { return sink.Data().size() >= before + k.printed.size() &&
                                      printer->Cursor() == d; },
                         20000));
    EXPECT_EQ(sink.Data(), expected);
  }

  // NewPage: a form feed before the next event.
  Pulse(kPrnPropNewPage);
  const int32_t e = Event(kJrnlAppear, "E");
  expected += "\f" + Printed(e, "E");
  ASSERT_TRUE(RunUntil([&] { return sink.Data().size() >= expected.size(); }, 20000));
  EXPECT_EQ(sink.Data(), expected);
  Hangup(sink);
}

// The default template: date and station label, then the caption and the
// status, then an empty line.
TEST_F(PrinterPeerTest, DefaultTemplate) {
  TPeerProcess sink("tcp_sink.py", "0");
  ASSERT_TRUE(RunUntil([&] { return sink.Port() != 0; }, 20000));
  SetS(source, kRessPropTitle, "Pump");
  Event(kJrnlSystem, "boot");
  StartPrinter(sink.Port(), {});
  ASSERT_TRUE(RunUntil([&] { return printer->Following(); }, 20000));
  Event(kJrnlAppear, "ON");
  ASSERT_TRUE(RunUntil([&] { return sink.Data().find("\r\n\n") != std::string::npos; }, 20000));
  const std::string text = sink.Data();
  const size_t first_end = text.find("\r\n");
  ASSERT_NE(first_end, std::string::npos);
  EXPECT_NE(text.substr(0, first_end).find("  \""), std::string::npos) << text;
  EXPECT_EQ(text.substr(first_end + 2),
            " \tRess: \"Pump\" " + std::string(GetLangText(kTextStatusWord)) + ": ON\r\n\n");
  Hangup(sink);
}

// While the sink is away nothing is lost: the cursor stays on the first
// event not printed, and once a sink listens again the events come in
// order.
TEST_F(PrinterPeerTest, CursorWaitsForTheSinkToComeBack) {
  const uint16_t port = ClosedPort();
  int32_t first = 0;
  {
    TPeerProcess sink("tcp_sink.py", std::to_string(port) + " 1 " +
                                         std::to_string(Printed(1, "one").size()));
    ASSERT_TRUE(RunUntil([&] { return sink.Port() != 0; }, 20000));
    Event(kJrnlSystem, "start");
    StartPrinter(port);
    ASSERT_TRUE(RunUntil([&] { return printer->Following(); }, 20000));
    first = Event(kJrnlAppear, "one");
    // The sink closes once the first event came.
    ASSERT_TRUE(RunUntil([&] { return sink.Done() && !Connected(); }, 20000)) << sink.Output();
    EXPECT_EQ(sink.Data(), Printed(first, "one"));
  }
  EXPECT_EQ(printer->LastPrinted(), first);
  // The events come once the printer knows its sink is away.
  ASSERT_TRUE(RunUntil([&] { return printer->Fault(); }, 20000));
  const int32_t two = Event(kJrnlAppear, "two");
  const int32_t three = Event(kJrnlDisappear, "three");
  // The connection retries a port nobody listens on.
  RunUntil([] { return false; }, 3000);
  EXPECT_EQ(printer->Cursor(), first);
  EXPECT_TRUE(printer->Fault());

  TPeerProcess sink("tcp_sink.py", std::to_string(port));
  const std::string expected = Printed(two, "two") + Printed(three, "three");
  ASSERT_TRUE(RunUntil([&] { return sink.Data().size() >= expected.size(); }, 30000))
      << sink.Output();
  EXPECT_EQ(sink.Data(), expected);
  EXPECT_EQ(printer->LastPrinted(), three);
  EXPECT_FALSE(printer->Fault());
  Hangup(sink);
}

// The sink closes while the printer works through a backlog: whatever it
// wrote in that moment (into the closing connection, or before it saw the
// end) is printed on the next session unless the first one got it, so
// each event arrives exactly once, in order. Meanwhile the cursor stays on
// the last event the first sink got and the fault is on.
TEST_F(PrinterPeerTest, EventsOnTheirWayWhenTheSinkClosesArriveOnceAfterReconnection) {
  const uint16_t port = ClosedPort();
  std::vector<int32_t> ids;
  std::vector<std::string> texts;
  std::string first_data;
  {
    TPeerProcess sink("tcp_sink.py", std::to_string(port) + " 1 " +
                                         std::to_string(2 * Printed(1, "e1").size()));
    ASSERT_TRUE(RunUntil([&] { return sink.Port() != 0; }, 20000));
    Event(kJrnlSystem, "start");
    StartPrinter(port);
    ASSERT_TRUE(RunUntil([&] { return printer->Following(); }, 20000));
    for (int i = 1; i <= 6; ++i) {
      const std::string status = "e" + std::to_string(i);
      ids.push_back(Event(kJrnlAppear, status));
      texts.push_back(Printed(ids.back(), status));
    }
    ASSERT_TRUE(RunUntil([&] { return sink.Done() && !Connected(); }, 20000)) << sink.Output();
    first_data = sink.Data();
  }
  // The first sink got whole events from the first on, and at least two.
  size_t got = 0;
  std::string prefix;
  while (got < texts.size() && prefix.size() < first_data.size()) prefix += texts[got++];
  ASSERT_EQ(first_data, prefix);
  ASSERT_GE(got, 2u);
  ASSERT_LT(got, texts.size()) << "the sink closed after the last event";
  ASSERT_TRUE(RunUntil([&] { return printer->Fault(); }, 20000));
  EXPECT_EQ(printer->Cursor(), ids[got - 1]);
  EXPECT_EQ(printer->LastPrinted(), ids[got - 1]);

  TPeerProcess sink("tcp_sink.py", std::to_string(port));
  std::string rest;
  for (size_t i = got; i < texts.size(); ++i) rest += texts[i];
  ASSERT_TRUE(RunUntil([&] { return printer->LastPrinted() == ids.back() &&
                                    sink.Data().size() >= rest.size(); },
                       30000))
      << sink.Output();
  EXPECT_EQ(sink.Data(), rest);
  EXPECT_FALSE(printer->Fault());
  Hangup(sink);
  EXPECT_EQ(sink.Data(), rest);
}

}  // namespace
}  // namespace scripted_test
