// The journal printer on a channel whose taking of text the test decides:
// an event whose text was written but never left the session is printed
// again on the next session instead of being lost with the first.
#include <gtest/gtest.h>

#include <string>

#include "links/core/links_test_support.h"
#include "logic/scripted/diy_resource.h"
#include "logic/scripted/journal_printer.h"
#include "logic/scripted/scripted_ids.h"
#include "logic/scripted/scripted_test_fixture.h"
#include "logic/scripted/text_printer_driver.h"
#include "tree/users/rights_set.h"

namespace scripted_test {
namespace {

// A channel that connects at once with the text-printer protocol and keeps
// what it takes; while refusing it takes nothing ("Wait").
class TPrinterCv : public TCv {
 public:
  std::string_view ClassName() const override { return "TPrinterCv"; }
  bool Match(const TCnxRequest&) const override { return false; }
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override {
    TMessagerie* m = TMessagerie::Create(TMessagerieTextPrinter::StaticClass(), record, this);
    if (m == nullptr) return kComErrorParam;
    const TComResult r = m->OpenSocket(connection, record);
    if (r != kComOk) return r;
    SetState(kTeleRunning);
    return kComOk;
  }
  TComResult Send(TBuffer& buffer, TMessagerie*) override {
    if (*refusing) return kComWait;
    *taken += std::string(buffer.View());
    buffer.Clear();
    return kComOk;
  }
  void Event(TTeleEvent kind) override {
    TCv::Event(kind);
    if (kind == kTeleTick && !Closed()) {
      if (TMessagerie* m = FirstInstance()) m->Event(kTeleTick);
    }
  }
  bool* refusing = nullptr;
  std::string* taken = nullptr;
};

class TPrinterNet : public TNodNet {
  BRIXY_NOD_CLASS(TPrinterNet)

 public:
  void ConfigureLink(bool on, uint8_t& status, TComResult&) override {
    status = on ? kNetStart : kNetStop;
  }
  TCv* CreateCv(const TCnxRequest& record) override {
    auto* cv = MakeCv<TPrinterCv>(record, this);
    cv->refusing = &refusing;
    cv->taken = &taken;
    return cv;
  }
  bool refusing = false;
  std::string taken;

 protected:
  TPrinterNet() = default;
};
BRIXY_NOD_CLASS_DEFINE(TPrinterNet, TNodNet)

class TPrinterCnx : public TNodConnexionAbstract {
  BRIXY_NOD_CLASS(TPrinterCnx)

 public:
  const TNodClass& NetClass() const override { return TPrinterNet::StaticClass(); }

 protected:
  TPrinterCnx() = default;
};
BRIXY_NOD_CLASS_DEFINE(TPrinterCnx, TNodConnexionAbstract)

class PrinterLinkTest : public links_test::LinkFixture {
 protected:
  void SetUp() override {
    RegisterAll();
    LinkFixture::SetUp();
    SetJrnlLinks(&links);
    tree.Build(*root);
    net = NodCast<TPrinterNet>(root->AddChild(TPrinterNet::StaticClass(), "Net", true));
    net->SetBoolean(true);
    cnx = NodCast<TPrinterCnx>(net->AddChild(TPrinterCnx::StaticClass(), "Prn", true));
    cnx->Setup(false, 2, ":", net->FullPath(), "", kProtocolTextPrinter, kCnxModeCustomer);
    cnx->SetBoolean(true);
    PassSeconds(4);
    source = tree.New<TNodRessDIY>();
    source->GroupProperty()->StoreSet(AttribSetOnly(1));
    printer = tree.New<TNodRessPrintJrnl>();
    printer->GroupProperty()->StoreSet(AttribSetOnly(1));
    NodCast<TNodAlias>(printer->PropertyNode(kPrnPropConnexion))->SetTargetPath(cnx->FullPath());
    SetS(printer, kPrnPropHyperText, "[^5]");
  }
  void TearDown() override {
    LinkFixture::TearDown();
    SetJrnlLinks(nullptr);
  }
  int32_t Event(std::string_view status) {
    JrnlEvent ev;
    JrnlEventClear(ev);
    EXPECT_TRUE(source->NewJournalEntry(kJrnlAppear, status, false, &ev));
    return ev.EventID;
  }
  void Connect() {
    cnx->SetStatus(1);
    Pass();
    ASSERT_NE(printer->PrinterSession(), nullptr);
  }

  TRessJrnlLinks links;
  TResourceTree tree;
  TPrinterNet* net = nullptr;
  TPrinterCnx* cnx = nullptr;
  TNodRessDIY* source = nullptr;
  TNodRessPrintJrnl* printer = nullptr;
};

TEST_F(PrinterLinkTest, TextLostWithItsSessionIsPrintedAgain) {
  Event("before");
  Connect();
  PassSeconds(6);
  ASSERT_TRUE(printer->Following());
  const int32_t a = Event("A");
  PassSeconds(6);
  EXPECT_EQ(net->taken, "[A]");
  EXPECT_EQ(printer->LastPrinted(), a);

  // The link stops taking text: B waits in the session, which then goes.
  net->refusing = true;
  const int32_t b = Event("B");
  PassSeconds(6);
  ASSERT_NE(printer->PrinterSession(), nullptr);
  EXPECT_EQ(printer->PrinterSession()->Pending(), 3u);
  EXPECT_EQ(printer->LastPrinted(), a);
  cnx->CloseLink(kComEnd);
  PassSeconds(6);
  EXPECT_TRUE(printer->Fault());
  EXPECT_EQ(printer->Cursor(), a);

  // A new session prints B, then C after it.
  net->refusing = false;
  Connect();
  const int32_t c = Event("C");
  PassSeconds(12);
  EXPECT_EQ(net->taken, "[A][B][C]");
  EXPECT_EQ(printer->LastPrinted(), c);
  EXPECT_NE(b, c);
  EXPECT_FALSE(printer->Fault());
}

// A printer that takes nothing for 30 s is in fault; printing holds while
// PrintHold is on, and the events that came meanwhile follow its release.
TEST_F(PrinterLinkTest, FaultAfterThirtySecondsAndHold) {
  Event("before");
  Connect();
  PassSeconds(6);
  SetB(printer, kPrnPropPrintHold, true);
  Event("H1");
  Event("H2");
  PassSeconds(10);
  EXPECT_EQ(net->taken, "");
  EXPECT_FALSE(printer->Fault());
  SetB(printer, kPrnPropPrintHold, false);
  PassSeconds(6);
  EXPECT_EQ(net->taken, "[H1][H2]");

  // The sample goes out on request, without moving the cursor.
  const int32_t cursor = printer->Cursor();
  printer->RequestSample();
  PassSeconds(6);
  EXPECT_EQ(net->taken, "[H1][H2][ON]");
  EXPECT_EQ(printer->Cursor(), cursor);

  net->refusing = true;
  std::string long_status(60, 'x');
  Event(long_status);
  PassSeconds(20);
  EXPECT_FALSE(printer->Fault());
  PassSeconds(20);
  EXPECT_TRUE(printer->Fault());
  net->refusing = false;
  PassSeconds(6);
  EXPECT_FALSE(printer->Fault());
  EXPECT_EQ(net->taken, "[H1][H2][ON][" + long_status + "]");
}

}  // namespace
}  // namespace scripted_test
