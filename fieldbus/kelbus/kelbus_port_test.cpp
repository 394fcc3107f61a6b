/*
 * Tests the port bytes in two layers. The codec tests call the plain functions on literal bytes.
 * The node tests build a real site through KelBusSiteFactory, switch its port on and play the
 * module by hand: requests come from the site's own AppendReadRequest and answers go straight to
 * DecodeAnswer, so bus timing plays no part after the first request. The later tests check which
 * network each module kind gets, that a port survives a save and a load, and where modem reports
 * go.
 */
#include "fieldbus/kelbus/kelbus_port.h"

#include <gtest/gtest.h>

#include "fieldbus/kelbus/fieldbus_kelbus_subsystem.h"
#include "fieldbus/kelbus/kelbus_catalogue.h"
#include "fieldbus/kelbus/kelbus_folder.h"
#include "fieldbus/kelbus/kelbus_frame.h"
#include "fieldbus/kelbus/kelbus_gsm.h"
#include "fieldbus/kelbus/kelbus_port_codec.h"
#include "fieldbus/kelbus/kelbus_site.h"
#include "fieldbus/kelbus/kelbus_test_bytes.h"
#include "links/core/connexion.h"
#include "links/core/links_registry.h"
#include "links/serial/links_serial_subsystem.h"
#include "links/serial/net_com.h"
#include "links/serial/net_modem.h"
#include "resources/ress_test_fixture.h"
#include "tree/core/memory_store_for_tests.h"
#include "tree/core/root.h"
#include "web/toolkit/html_buffer.h"

namespace {

using kelbus_test::Bytes;

TEST(KelBusPortCodec, SpeedAndFormatCodesOfEveryLine) {
  // Baud codes 0..17: the module's codes, 0xBB for rates it does not run.
  const uint8_t speeds[] = {0x11, 0x44, 0x55, 0x66, 0x88, 0x99, 0xBB, 0xBB, 0xCC,
                            0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB};
  // The loop indexes the table with the baud code, so kBaudCodeMax must stay below its 18 entries:
  // a new baud code needs a new entry here.
  for (uint8_t code = 0; code <= kBaudCodeMax; ++code) {
    EXPECT_EQ(KelBusPortSpeedCode(code), speeds[code]) << int(code);
  }
  struct TCase {
    uint8_t parity, eight, two_stop, code;
  };
  // Seven data bits have codes of their own, while two stop bits only add 0x40: even parity on
  // eight bits goes from 0x00 to 0x40, no parity on seven bits from 0x07 to 0x47.
  const TCase cases[] = {
      {kParityNone, 1, 0, 0x04}, {kParityOdd, 1, 0, 0x01},  {kParityEven, 1, 0, 0x00},
      {kParityMark, 1, 0, 0x06}, {kParitySpace, 1, 0, 0x05}, {kParityNone, 0, 0, 0x07},
      {kParityOdd, 0, 0, 0x03},  {kParityEven, 0, 0, 0x02},  {kParityMark, 0, 0, 0x09},
      {kParitySpace, 0, 0, 0x08}, {kParityEven, 1, 1, 0x40}, {kParityNone, 0, 1, 0x47},
  };
  for (const TCase& c : cases) {
    TSerialSpec line;
    line.Parity = c.parity;
    line.EightBits = c.eight;
    line.TwoStopBits = c.two_stop;
    EXPECT_EQ(KelBusPortFormatCode(line), c.code) << int(c.parity) << int(c.eight);
  }
}

TEST(KelBusPortCodec, ConfigurationBytes) {
  TKelBusPortConfig config;
  config.Line = TextToSerialSpec("-|19200|E|8|1");
  // 0x20 is the all-fits bit with the port 2 bit clear, 0xCC is 19200, and the format byte is 0
  // because even parity on eight bits has code 0.
  EXPECT_EQ(KelBusPortConfigBytes(config), Bytes({0x20, 0xCC, 0x00, 0, 0, 0, 0, 0}));
  config.Port = 2;
  config.ModbusRtu = true;
  config.RS485 = true;
  config.Options = {9, 9, 4, 7};
  // 0xA0 is the port 2 bit plus all-fits. With both flags on, the first two option bytes come out
  // as 0 and 3 whatever Options holds, here 9 and 9; only the last two, 4 and 7, pass through.
  EXPECT_EQ(KelBusPortConfigBytes(config), Bytes({0xA0, 0xCC, 0x00, 0x38, 0, 3, 4, 7}));
}

TEST(KelBusPortCodec, AnswerPartIsReadWithinItsFrame) {
  TKelBusPortAnswer answer;
  // A command byte, a length of 7 for the bytes after the first two, four VID bytes, then at
  // position 6 the status: 0xC0 is port 2 with the toggle bit set.
  const std::string frame = Bytes({0x44, 7, 0, 0, 0, 5, 0xC0, 'a', 'b'});
  ASSERT_TRUE(KelBusReadPortAnswer(frame, frame.size(), 6, answer));
  EXPECT_EQ(answer.Status, 0xC0);
  EXPECT_EQ(answer.Port, 2);
  EXPECT_EQ(answer.Data, "ab");
  // An end past the frame is cut to it; a position at the end reads nothing.
  ASSERT_TRUE(KelBusReadPortAnswer(frame, 200, 8, answer));
  EXPECT_EQ(answer.Data, "");
  EXPECT_FALSE(KelBusReadPortAnswer(frame, frame.size(), frame.size(), answer));
}

// Passes a format through the parser and back, so that a test compares it in the spelling
// FormatText gives.
std::string FormatOf(std::string_view text) { return SerialSpecToText(TextToSerialSpec(text)); }

// Holds one KelBUS folder and the site under test. Request and Answer use site without checking
// it, so OpenPort has to succeed first.
class KelBusPortNodeTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RessFixture::SetUp();
    RegisterLinksCoreClasses();
    RegisterLinksSerialClasses();
    RegisterFieldbusKelBusClasses();
    bus = NodCast<TNodRessKelBusFolder>(
        folder->GetOrCreateChild(TNodRessKelBusFolder::StaticClass(), folder, "KelBUS"));
    bus->SetBoolean(true);
  }
  // A module of that catalogue index, its port 1 switched on.
  TNodKelBUS_COM* OpenPort(size_t index, uint32_t vid) {
    // A null return lets the test stop at its ASSERT, both when the factory refuses the kind and
    // when the module has no port 1.
    site = KelBusSiteFactory(*bus, KelBusIdentityOf(index, vid));
    if (site == nullptr || site->Port(1) == nullptr) return nullptr;
    TNodKelBUS_COM* port = site->Port(1);
    port->SetBoolean(true);
    Pass();
    // The site prepared its request in that pass; the next ones are built
    // here (its answer timer holds it back for a second).
    site->TakeRequest(first_request);
    return port;
  }
  // Builds a read request by the steps of the site's PrepareRequest, without its connection state,
  // pending writes or timer. Each call moves the site to its next port, so on a two-port module
  // every second call is for port 1.
  std::string Request() {
    std::string request;
    site->FrameHeader(request, kKelBusRead);
    site->AppendReadRequest(request);
    request[1] = static_cast<char>(request.size() - 2);
    return request;
  }
  // Hands an answer to the site without StoreAnswer and SiteRun, and checks that the channels and
  // the port named in the status byte have consumed it to the last byte.
  void Answer(const std::string& data) {
    std::string frame;
    KelBusFrame(kKelBusAnswerBit | kKelBusRead, site->VID(), data, frame);
    size_t position = kKelBusDataStart;
    site->DecodeAnswer(frame, frame.size(), position);
    EXPECT_EQ(position, frame.size());
  }

  TNodRessKelBusFolder* bus = nullptr;
  TNodRessKelBusSite* site = nullptr;
  std::string first_request;
};

TEST_F(KelBusPortNodeTest, DataWaitForTheTogglePastTheLimitAndWhileTheModuleIsFull) {
  TNodKelBUS_COM* port = OpenPort(30, 9);
  ASSERT_NE(port, nullptr);
  ASSERT_NE(port->Endpoint(), nullptr);
  // The first request after switching on carries the settings, alone;
  // the two ports are served in turn (port 2 is off).
  EXPECT_EQ(first_request.substr(kKelBusDataStart), Bytes({0x20, 0xBB, 0x04, 0, 0, 0, 0, 0}));
  // FrameHeader wrote the read command here; a port with settings to send replaces it, so the
  // first byte tells a settings frame from a data frame.
  EXPECT_EQ(first_request[0], kKelBusDescendant);
  // 0xA1 is port 2 (0x80), all fits (0x20) and data (0x01).
  EXPECT_EQ(Request().substr(kKelBusDataStart), Bytes({0xA1}));
  // Nothing to send: a data request alone.
  EXPECT_EQ(Request().substr(kKelBusDataStart), Bytes({0x21}));
  // More than the 120 bytes one request takes, so the data need two requests: 120, then 80.
  const std::string bytes(200, 'x');
  port->Endpoint()->WriteData(bytes.data(), 200);
  Request();  // port 2
  std::string r = Request();
  EXPECT_EQ(r.substr(kKelBusDataStart, 1), Bytes({0x01}));  // more follow
  EXPECT_EQ(r.size(), kKelBusDataStart + 1 + 120);
  // No toggle: the same 120 again.
  Answer(Bytes({0x00}));
  Request();
  // Sent data are kept until the toggle bit of an answer changes, so a lost frame is repeated
  // whole.
  EXPECT_EQ(Request(), r);
  // Toggled: the other 80, all that wait, the acknowledge bit echoed.
  Answer(Bytes({0x40}));
  Request();
  r = Request();
  EXPECT_EQ(r.substr(kKelBusDataStart, 1), Bytes({0x61}));
  EXPECT_EQ(r.size(), kKelBusDataStart + 1 + 80);
  // Taken, but the module's buffer is full: new data are held back.
  Answer(Bytes({0x08}));
  // Status 0x08 has the toggle back at 0 after 0x40, which confirms the 80 bytes, and at the same
  // time sets the full bit, which stops new ones.
  EXPECT_FALSE(port->CanSend());
  port->Endpoint()->WriteData("abc", 3);
  Request();
  // The all-fits bit stays clear because the three bytes are still waiting.
  EXPECT_EQ(Request().substr(kKelBusDataStart), Bytes({0x01}));
  // The module's request for settings (bit 4, or bit 1 on a 2COM) brings
  // them.
  for (int status : {0x10, 0x02}) {
    Answer(Bytes({status}));
    Request();
    EXPECT_EQ(Request()[0], kKelBusDescendant) << status;
  }
  // An answer naming port 2 is port 2's.
  Answer(Bytes({0x88}));
  // 0x88 is the full bit for port 2. Port 1 keeps the state of its own last answer, 0x02, where
  // full and toggle were both clear.
  EXPECT_TRUE(port->CanSend());
  EXPECT_EQ(port->AcknowledgeBit(), 0);
  Request();
  // The settings have gone out in the loop above, so the held bytes now leave, and all of them
  // fit.
  EXPECT_EQ(Request().substr(kKelBusDataStart), Bytes({0x21}) + "abc");
}

TEST_F(KelBusPortNodeTest, APortsPageIsItsModules) {
  TNodKelBUS_COM* port = OpenPort(30, 13);
  ASSERT_NE(port, nullptr);
  THTMLBuffer page;
  port->HtmlPage(page);
  page.EndPage();
  const std::string out(page.View());
  EXPECT_NE(out.find("VUMO.H.setUrl(window,\"/"), std::string::npos) << out;
  // The closing quote in the pattern makes the URL end at the site: the longer path of the port
  // below it would not match.
  EXPECT_NE(out.find(site->WebPath() + "\""), std::string::npos) << out;
}

TEST_F(KelBusPortNodeTest, AZorizuPortTakesFiftySixBytesAfterItsChannels) {
  TNodKelBUS_COM* port = OpenPort(28, 11);
  ASSERT_NE(port, nullptr);
  ASSERT_NE(port->Endpoint(), nullptr);
  EXPECT_EQ(site->ChannelCount(), 1u);  // its analog input
  const std::string bytes(100, 'z');
  port->Endpoint()->WriteData(bytes.data(), 100);
  const std::string r = Request();
  // Kind 28 takes no configuration: data from the first request.
  ASSERT_EQ(r.size(), kKelBusDataStart + 1 + 1 + 56);
  EXPECT_EQ(r[kKelBusDataStart + 1], 0x01);
}

TEST_F(KelBusPortNodeTest, ModbusRtuOnA2ComPortAndThePortNetworkSettings) {
  TNodKelBUS_COM* port = OpenPort(30, 12);
  ASSERT_NE(port, nullptr);
  auto* net = NodCast<TNodNetCom>(port->PortNet());
  ASSERT_NE(net, nullptr);
  auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
  ASSERT_NE(cnx, nullptr);
  cnx->Setup(false, 1, ":", "", "", 15, kCnxModeCustomer);
  cnx->LinkParamSetText("RTU");
  TVODRecord on;
  MakeValueBoolean(on, true);
  ASSERT_TRUE(port->SetProperty(kKelBusComPropRS485, on));
  // Two stop bits give format 0x04 + 0x40 = 0x44 in the frames below. The rate falls back to 9600,
  // hence speed code 0xBB.
  net->SetChildText(kComPropFormat, "-|57600|N|8|2");
  Pass();
  EXPECT_EQ(port->LinkRecord().BaudCode, kBaud9600);  // a rate the modules do not run
  Request();  // port 2
  EXPECT_EQ(Request().substr(kKelBusDataStart), Bytes({0x20, 0xBB, 0x44, 0x38, 0, 3, 0, 0}));
  // A protocol on the port sets the line mode and its code.
  port->SetDriverOptions(4, 2);
  // The port 2 turn again. The two driver options then appear as the last two bytes, and changing
  // them is enough to have the settings sent once more.
  Request();
  EXPECT_EQ(Request().substr(kKelBusDataStart), Bytes({0x20, 0xBB, 0x44, 0x38, 0, 3, 4, 2}));
}

TEST_F(KelBusPortNodeTest, EveryModuleKindGetsItsPortNetwork) {
  struct TCase {
    size_t index;
    const TNodClass* port1;
    const TNodClass* port2;
  };
  const TCase cases[] = {
      {30, &TNodNetCom::StaticClass(), &TNodNetCom::StaticClass()},
      {32, &TNodNetCom::StaticClass(), &TNodNetModemGSM::StaticClass()},
      {33, &TNodNetCom::StaticClass(), nullptr},
      {37, &TNodNetDORLELWan::StaticClass(), &TNodNetDORLELWan::StaticClass()},
      {41, &TNodNetModemGSM::StaticClass(), nullptr},
  };
  uint32_t vid = 100;
  for (const TCase& c : cases) {
    // Each case takes a VID of its own: with a repeated one the factory would return the earlier
    // site instead of making a new one.
    TNodRessKelBusSite* s = KelBusSiteFactory(*bus, KelBusIdentityOf(c.index, ++vid));
    ASSERT_NE(s, nullptr) << c.index;
    for (size_t n = 1; n <= 2; ++n) {
      const TNodClass* want = n == 1 ? c.port1 : c.port2;
      TNodKelBUS_COM* port = s->Port(n);
      if (want == nullptr) {
        EXPECT_EQ(port, nullptr) << c.index;
        continue;
      }
      ASSERT_NE(port, nullptr) << c.index << " " << n;
      ASSERT_NE(port->PortNet(), nullptr) << c.index;
      // Compares the class itself, so a network of a derived class fails too.
      EXPECT_EQ(&port->PortNet()->Class(), want) << c.index << " COM" << n;
      EXPECT_EQ(port->PortNet()->Parent(), port);
    }
  }
}

// A 2COM module whose port 1 runs a Modbus master on RS485 at 19200 comes
// back from the structure file as it was, and saves the same bytes again.
TEST_F(KelBusPortNodeTest, APortAndItsNetworkSaveAndLoadUnchanged) {
  TNodKelBUS_COM* port = OpenPort(30, 21);
  ASSERT_NE(port, nullptr);
  auto* net = NodCast<TNodNetCom>(port->PortNet());
  ASSERT_NE(net, nullptr);
  net->SetChildText(kComPropFormat, "-|19200|E|8|1");
  auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
  ASSERT_NE(cnx, nullptr);
  cnx->Setup(false, 1, ":", "", "", 15, kCnxModeCustomer);
  cnx->LinkParamSetText("RTU");
  TVODRecord on;
  MakeValueBoolean(on, true);
  ASSERT_TRUE(port->SetProperty(kKelBusComPropRS485, on));
  Seconds(1);
  const std::string format = net->FormatText();
  EXPECT_EQ(format, FormatOf("-|19200|E|8|1"));
  TMemoryStore store;
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->SaveStructure());
  const std::string first = store.file;
  // The old tree goes before the new one is built. From here bus, site, port, net and cnx point to
  // destroyed nodes, so the loaded ones are looked up by name and VID.
  root.reset();
  Build();
  root->SetStructureStore(&store);
  ASSERT_TRUE(root->LoadStructure());
  Seconds(1);
  auto* loaded = NodCast<TNodRessKelBusFolder>(folder->ChildByName("KelBUS"));
  ASSERT_NE(loaded, nullptr);
  TNodRessKelBusSite* s = loaded->SiteOfVID(21);
  ASSERT_NE(s, nullptr);
  TNodKelBUS_COM* back = s->Port(1);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(s->Port(2), nullptr);
  // Two, not four: the ports made from the identity and the ports read from the file must be the
  // same nodes.
  EXPECT_EQ(s->CountChildrenOfClass(TNodKelBUS_COM::StaticClass()), 2);
  EXPECT_TRUE(back->Value());
  EXPECT_TRUE(back->RS485());
  EXPECT_EQ(back->ModuleKind(), 30);
  auto* back_net = NodCast<TNodNetCom>(back->PortNet());
  ASSERT_NE(back_net, nullptr);
  EXPECT_EQ(back->CountChildrenOfClass(TNodNetCom::StaticClass()), 1);
  EXPECT_EQ(back_net->FormatText(), format);
  EXPECT_NE(back->Endpoint(), nullptr);
  ASSERT_NE(back->Connection(), nullptr);
  EXPECT_EQ(back->Connection()->Record().ProtocolNumber, 15);
  ASSERT_TRUE(root->SaveStructure());
  EXPECT_EQ(store.file.size(), first.size());
  // The first 64 bytes and the last four are left out of the comparison, so a difference there is
  // not reported.
  const size_t end = first.size() - 4;
  size_t at = 64;
  while (at < end && first[at] == store.file[at]) ++at;
  EXPECT_EQ(at, end) << "the second save differs from the first at byte " << at;
}

// The GSM entries get the GSM site classes, which take the reports of the
// modems below them; a modem on another module's port reports nowhere.
TEST_F(KelBusPortNodeTest, GsmSitesTakeTheReportsOfTheModemsBelowThem) {
  TNodRessKelBusSite* gsm = KelBusSiteFactory(*bus, KelBusIdentityOf(32, 41));
  TNodRessKelBusSite* one = KelBusSiteFactory(*bus, KelBusIdentityOf(33, 42));
  TNodRessKelBusSite* terra = KelBusSiteFactory(*bus, KelBusIdentityOf(41, 43));
  TNodRessKelBusSite* plain = KelBusSiteFactory(*bus, KelBusIdentityOf(30, 44));
  ASSERT_TRUE(gsm && one && terra && plain);
  EXPECT_EQ(gsm->ClassID(), kClassIdKelBusGSM);
  EXPECT_EQ(one->ClassID(), kClassIdKelBusGSM);
  EXPECT_EQ(terra->ClassID(), kClassIdKelBusGSMTerra);
  EXPECT_EQ(plain->ClassID(), kClassIdKelBusSite);
  // Hides the fixture's site, which is still null here because OpenPort was not called: Request
  // and Answer cannot be used in this test.
  auto* site = NodCast<TNodRessKelBusGSM>(gsm);
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(ModemReportSinkAbove(gsm->Port(2)->PortNet()), static_cast<TModemReportSink*>(site));
  EXPECT_EQ(ModemReportSinkAbove(plain->Port(1)->PortNet()), nullptr);
  ASSERT_NE(site->PropertyNode(kKelBusGSMPropRadioLevel), nullptr);
  EXPECT_EQ(site->PropertyNode(kKelBusGSMPropRadioLevel)->GetName().Str(), "RadioLevel");
  EXPECT_EQ(site->PropertyName(kKelBusGSMPropHoteIP).View(), "HoteIP");
  site->ModemRadioLevel(120);
  // A level above 100 is held at 100.
  EXPECT_EQ(site->RadioLevel(), 100.0);
  site->ModemLinkAddress("192.168.100.200.5");
  // The trailing fifth number is dropped and the four before it are kept.
  EXPECT_EQ(site->HoteIP(), "192.168.100.200");
  // Started again, it shows nothing it learned before.
  site->Action(kActStart);
  EXPECT_EQ(site->RadioLevel(), 0.0);
  EXPECT_EQ(site->HoteIP(), "");
}

}  // namespace
