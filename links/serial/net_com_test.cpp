#include "links/serial/net_com.h"

#include <gtest/gtest.h>

#include "links/core/links_test_support.h"
#include "links/core/protocol_registry.h"
#include "links/serial/links_serial_subsystem.h"

namespace {

TEST(NetComFormat, EditCodes) {
  const TSerialSpec com2 = TextToSerialSpec("COM2|9600|None|8|1");
  const TSerialSpec no_port = TextToSerialSpec("-|9600|None|8|1");
  struct Case {
    const TSerialSpec& current;
    const char* value;
    const char* expected;  // what the result reads as
  } cases[] = {
      // A speed edit keeps the port, parity, data and stop bits.
      {com2, "V_19200 Bauds", "COM2|19200|None|8|1"},
      {com2, "P_Even (Pair)", "COM2|9600|Even|8|1"},
      {com2, "D_7 Data Bits", "COM2|9600|None|7|1"},
      {com2, "S_2 Stop Bits", "COM2|9600|None|8|2"},
      // Without a port the four-field text is edited (codes in any case).
      {no_port, "V_19200 Bauds", "-|19200|None|8|1"},
      {no_port, "s_2 Stop Bits", "-|9600|None|8|2"},
      // Anything else is a whole link text.
      {com2, "COM5|460800|Odd|7|2", "COM5|460800|Odd|7|2"},
      {com2, "/dev/ttyUSB0|14400", "/dev/ttyUSB0|14400|None|7|1"},
      // The new part is one field: what follows a "_" or "|" in it is not
      // taken.
      {com2, "P_Even|2|7|2", "COM2|9600|Even|8|1"},
      {com2, "S_2 Stop Bits_and more", "COM2|9600|None|8|2"},
      // A whole text whose first letter is that of a code is still whole.
      {com2, "PIPE1", "PIPE1"},
  };
  for (const auto& c : cases) {
    const TSerialSpec got = TextToSerialSpec(ApplyFormatEdit(c.current, c.value));
    EXPECT_TRUE(SameSerialSpec(got, TextToSerialSpec(c.expected)))
        << c.value << " gave " << SerialSpecToText(got);
  }
  EXPECT_EQ(TextToSerialSpec(ApplyFormatEdit(com2, "V_19200 Bauds")).BaudCode, kBaud19200);
}

// Each part edited on its own keeps the line options; a new port keeps the
// rest of the line.
TEST(NetComFormat, EditsKeepTheOptionsAndAPortKeepsTheLine) {
  const TSerialSpec rs485 = TextToSerialSpec("COM3|9600|Even|8|1|RS485|RTS-CTS");
  for (const char* edit : {"V_19200 Bauds", "P_None", "D_7 Data Bits", "S_2 Stop Bits"}) {
    const TSerialSpec got = TextToSerialSpec(ApplyFormatEdit(rs485, edit));
    EXPECT_EQ(got.Options, rs485.Options) << edit << " gave " << SerialSpecToText(got);
  }
  struct Case {
    const char* current;
    const char* port;
    const char* expected;
  } cases[] = {
      {"-|19200|Odd|7|2", "COM9", "COM9|19200|Odd|7|2"},
      {"COM9|19200|Odd|7|2|DTR", "/dev/ttyUSB1", "/dev/ttyUSB1|19200|Odd|7|2|DTR"},
      {"COM9|19200|Odd|7|2", "-", "-|19200|Odd|7|2"},
      {"COM9|19200|Odd|7|2", "", "-|19200|Odd|7|2"},
      {"PIPE2", "COM1", "COM1|110|None|7|1"},
  };
  for (const Case& c : cases) {
    const std::string text = SerialSpecWithPort(TextToSerialSpec(c.current), c.port);
    EXPECT_TRUE(SameSerialSpec(TextToSerialSpec(text), TextToSerialSpec(c.expected)))
        << c.current << " on " << c.port << " gave " << text;
  }
}

class NetComTest : public links_test::LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    RegisterLinksCoreProtocols();
    RegisterLinksSerialClasses();
  }
  TNodNetCom* AddCom(std::string_view format) {
    auto* net = static_cast<TNodNetCom*>(root->AddChild(TNodNetCom::StaticClass(), "COM", true));
    net->SetChildText(kComPropFormat, format);
    return net;
  }
};

TEST_F(NetComTest, DefaultsAndChangeReports) {
  TNodNetCom* net = AddCom("");
  EXPECT_EQ(net->MediaKind(), kMediaCom);
  ASSERT_NE(net->PropertyNode(kComPropCnx), nullptr);
  EXPECT_TRUE(net->PropertyNode(kComPropCnx)->IsA(TNodConnexionCOM::StaticClass()));
  net->SetChildText(kComPropFormat, "COM2|9600|None|8|1");
  TNod* format = net->PropertyNode(kComPropFormat);
  ASSERT_NE(format, nullptr);
  static int changes = 0;
  changes = 0;
  const TMethode counter = NodNoticeProc(
      [](void*, TNod*, int notice) {
        if (notice == kNoticeChanged) ++changes;
      },
      nullptr);
  ASSERT_TRUE(format->Subscribe(counter));
  // The same settings written in another form report no change.
  net->SetChildText(kComPropFormat, "com2|9600|N|8|1");
  EXPECT_EQ(changes, 0);
  net->SetChildText(kComPropFormat, "V_19200 Bauds");
  EXPECT_EQ(net->Settings().BaudCode, kBaud19200);
  EXPECT_EQ(changes, 1);
  format->Unsubscribe(counter);
}

TEST_F(NetComTest, PortThatCannotOpenGivesErrorMedia) {
  TNodNetCom* net = AddCom("/dev/bx-none|9600|None|8|1");
  net->SetBoolean(true);
  Pass();
  EXPECT_EQ(net->NetError(), kComErrorMedia);
  EXPECT_EQ(net->Port(), nullptr);
  // Sends answer "No" and nothing arrives.
  TCnxRequest record;
  record.ProtocolNumber = kProtocolTerminal;
  TCv* cv = net->CreateCv(record);
  ASSERT_NE(cv, nullptr);
  TBuffer data;
  data.AppendStr("lost");
  EXPECT_EQ(cv->Send(data, nullptr), kComNo);
  EXPECT_EQ(data.Count(), 0u);
}

TEST_F(NetComTest, FixedVariantsKeepTheirSettings) {
  auto* ls = static_cast<TNodNetCom*>(root->AddChild(TNodNetModemLS::StaticClass(), "LS", true));
  EXPECT_EQ(ls->PropertyNode(kComPropFormat), nullptr);
  EXPECT_EQ(ls->Settings().BaudCode, kBaud9600);
  TVODRecord rec;
  MakeValueString(rec, "COM3|19200");
  ls->SetProperty(kComPropFormat, rec);
  EXPECT_EQ(ls->Settings().BaudCode, kBaud9600);
  TNod* parent = root->AddChild(TNodFolder::StaticClass(), "Module", true);
  auto* dorle = parent->AddChild(TNodNetDORLELWan::StaticClass(), "D", true);
  EXPECT_EQ(dorle->GetCaption(), "DORLE_Module");
}

}  // namespace
