// The connection-to-connection bridge on links of a fake medium: two
// bridges linked to each other, a bridge in front of a Modbus RTU master,
// its idle time-out, and the allow-list its connection and a slave's share.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "drivers/modbus/modbus_bridge.h"
#include "drivers/modbus/modbus_driver.h"
#include "drivers/modbus/modbus_ids.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/crc.h"
#include "kernel/lib/link_params.h"
#include "kernel/lib/dictionary.h"
#include "links/core/links_test_support.h"
#include "links/core/protocol_registry.h"
#include "web/toolkit/html_buffer.h"

namespace {

using links_test::LinkFixture;

// A channel that runs the protocol of the connection's record.
class TBridgeTestCv : public links_test::TTestCv {
 public:
  // The instance has to exist before the base class opens the socket. Its class follows the
  // record's protocol number, and a number that is neither the serial master's nor the slave's
  // falls back to the bridge. A channel that already has an instance keeps it.
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override {
    if (FirstInstance() == nullptr) {
      const TMessagerieClass* cls = &TMessagerieCnxToCnx::StaticClass();
      if (record.ProtocolNumber == kProtocolModbusMaster) {
        cls = &TMessagerieModBusMaster::StaticClass();
      } else if (record.ProtocolNumber == kProtocolModbusSlave) {
        cls = &TMessagerieModBusSlave::StaticClass();
      }
      TMessagerie::Create(*cls, record, this);
    }
    return TTestCv::OpenSocket(connection, record);
  }
  // A link that takes nothing while blocked.
  TComResult Send(TBuffer& buffer, TMessagerie* instance) override {
    // Returning before the base call leaves the buffer untouched and nothing recorded as sent, so
    // the sender still holds the bytes and can offer them again.
    if (blocked) return kComWait;
    return TTestCv::Send(buffer, instance);
  }
  bool blocked = false;
};

class TBridgeTestNet : public links_test::TTestNet {
  BRIXY_NOD_CLASS(TBridgeTestNet)

 public:
  TCv* CreateCv(const TCnxRequest& record) override { return MakeCv<TBridgeTestCv>(record, this); }

 protected:
  TBridgeTestNet() = default;
};
BRIXY_NOD_CLASS_DEFINE(TBridgeTestNet, links_test::TTestNet)

class TBridgeTestConnexion : public TNodConnexionAbstract {
  BRIXY_NOD_CLASS(TBridgeTestConnexion)

 public:
  const TNodClass& NetClass() const override { return TBridgeTestNet::StaticClass(); }

 protected:
  TBridgeTestConnexion() = default;
};
BRIXY_NOD_CLASS_DEFINE(TBridgeTestConnexion, TNodConnexionAbstract)

std::string WithCrc(std::string bytes) {
  // The CRC goes out low byte first: 01 03 00 00 00 01 has the CRC 0x0A84 and becomes 01 03 00 00
  // 00 01 84 0A.
  const uint16_t crc = Crc16Update(kCrc16Start, bytes.data(), bytes.size());
  bytes += char(crc & 0xFF);
  bytes += char(crc >> 8);
  return bytes;
}

class ModbusBridgeTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    RegisterModbusProtocols();  // the protocols declare their connection properties
    net = static_cast<TBridgeTestNet*>(root->AddChild(TBridgeTestNet::StaticClass(), "Bus", true));
    net->SetBoolean(true);
    Pass();
  }
  // A connection of the protocol; linked (alias 19) to peer when given.
  TBridgeTestConnexion* Add(std::string_view name, uint8_t protocol, int32_t wait_delay = 0) {
    // Creates the connection under whatever net points to at the time, so a test can redirect
    // later calls by assigning net. The wait delay has two meanings: a master takes it as its
    // reply time-out, a bridge as its idle time-out. With 0 the master uses its default and the
    // bridge never closes for idleness.
    auto* cnx = static_cast<TBridgeTestConnexion*>(
        net->AddChild(TBridgeTestConnexion::StaticClass(), name, true));
    cnx->Setup(false, 2, "", "", "RTU", protocol, kCnxModeCustomer);
    TVODRecord rec;
    MakeValueLong(rec, wait_delay);
    cnx->SetProperty(kCnxPropWaitDelay, rec);
    return cnx;
  }
  // A started Modbus master (WaitDelay in seconds) and a started bridge
  // linked to it.
  struct TBridged {
    TBridgeTestConnexion* master;
    TBridgeTestConnexion* bridge;
  };
  // The link runs one way only, from bridge to master. A reply still finds its way back because
  // the master remembers the id of the bridge that queued the request. The master starts first, so
  // its session exists when the bridge opens.
  TBridged BridgedMaster(int32_t wait_delay) {
    TBridged b{Add("Master", kProtocolModbusMaster, wait_delay), Add("Bridge", kProtocolCnxToCnx)};
    Link(b.bridge, b.master);
    Start(b.master);
    Start(b.bridge);
    return b;
  }
  void Link(TBridgeTestConnexion* from, TBridgeTestConnexion* to) {
    from->DomainAlias()->SetTargetPath(to->FullPath());
    // A failed ASSERT leaves only this helper, not the test that called it; the same holds in
    // Start.
    ASSERT_EQ(LinkedConnection(from), to);
  }
  void Start(TBridgeTestConnexion* cnx) {
    cnx->SetBoolean(true);
    cnx->SetStatus(kNetStart);
    Pass();
    ASSERT_NE(cnx->Session(), nullptr) << cnx->GetName().Str();
  }
  // Null while the connection has no session. Arrive and TakeSent use the result directly, so they
  // may be called only on a started connection.
  static TBridgeTestCv* CvOf(TNodConnexion* cnx) {
    TNetSocket* s = cnx->Session();
    return s != nullptr ? static_cast<TBridgeTestCv*>(s->Cv()) : nullptr;
  }
  // Bytes received on the connection's channel; what the protocol leaves
  // waits for the next bytes, as in a channel's input buffer.
  void Arrive(TNodConnexion* cnx, std::string_view bytes) {
    std::unique_ptr<TBuffer>& b = rx[cnx];
    if (!b) b = std::make_unique<TBuffer>();
    b->AppendStr(bytes);
    CvOf(cnx)->Receive(*b);
  }
  void TearDown() override {
    rx.clear();
    LinkFixture::TearDown();
  }
  static std::string TakeSent(TNodConnexion* cnx) {
    std::string sent;
    // The swap empties the channel's record, so each call returns just what was sent since the
    // previous one.
    sent.swap(CvOf(cnx)->sent);
    return sent;
  }

  TBridgeTestNet* net = nullptr;
  // One input buffer per connection, kept between calls to Arrive so that an incomplete frame can
  // be finished by a later piece.
  std::map<TNodConnexion*, std::unique_ptr<TBuffer>> rx;
};

TEST_F(ModbusBridgeTest, TwoLinkedBridgesPassRawBytesBothWays) {
  TBridgeTestConnexion* a = Add("BridgeA", kProtocolCnxToCnx);
  TBridgeTestConnexion* b = Add("BridgeB", kProtocolCnxToCnx);
  Link(a, b);
  Link(b, a);
  Start(a);
  Start(b);
  // The explicit length is needed because the data starts with a zero byte, where a plain C string
  // would end.
  const std::string any_bytes("\x00\xFF:not a frame\r\n\x01\x03", 19);
  Arrive(a, any_bytes);
  // Two arrivals without a pass between them must both come out: a bridge that feeds another
  // bridge appends, whereas a bridge that feeds a master replaces the request still waiting there.
  Arrive(a, "more");
  Pass();
  EXPECT_EQ(TakeSent(b), any_bytes + "more");
  EXPECT_EQ(TakeSent(a), "");
  Arrive(b, "back");
  Pass();
  EXPECT_EQ(TakeSent(a), "back");
  EXPECT_EQ(TakeSent(b), "");
}

TEST_F(ModbusBridgeTest, ABlockedLinkHoldsItsBytesUpToTheBoundThenSendsThemInOrder) {
  TBridgeTestConnexion* a = Add("BridgeA", kProtocolCnxToCnx);
  TBridgeTestConnexion* b = Add("BridgeB", kProtocolCnxToCnx);
  Link(a, b);
  Start(a);
  Start(b);
  CvOf(b)->blocked = true;
  // The bytes wait in the session of the outgoing side, so it is b's session whose pending count
  // is checked, although a received them.
  auto* out = static_cast<TSocketCnxToCnx*>(b->Session());
  const std::string chunk(4096, 'k');
  std::string expected;
  // Offers 20 chunks of 4096 bytes, 81920 in all, marked A to T in their first byte so that a lost
  // or reordered chunk shows in the comparison.
  for (int i = 0; i < 20; ++i) {
    std::string c = chunk;
    c[0] = char('A' + i);
    Arrive(a, c);
    Pass();
    // Mirrors the rule under test: a chunk that would take the total past the bound is refused
    // whole, never cut to fit.
    if (expected.size() + c.size() <= kBridgePendingMax) expected += c;
  }
  EXPECT_EQ(out->Pending(), expected.size());
  EXPECT_LE(out->Pending(), kBridgePendingMax);
  CvOf(b)->blocked = false;
  Pass();
  EXPECT_EQ(TakeSent(b), expected);
  EXPECT_EQ(out->Pending(), 0u);
}

TEST_F(ModbusBridgeTest, RtuRequestGoesOutUnchangedAndItsReplyComesBackWithCrc) {
  const auto [master, bridge] = BridgedMaster(5);
  auto* session = dynamic_cast<TSocketModBUS*>(master->Session());
  ASSERT_NE(session, nullptr);
  Pass();
  // The master has no subscribed sites, so it finds nothing to poll and rests in the idle state,
  // the only one in which it picks up a bridged request.
  ASSERT_EQ(session->SessionState(), kModbusIdle);

  // Unit 1, function 3, start address 0, two registers; the matching reply below therefore
  // announces 4 data bytes.
  const std::string request = WithCrc(std::string("\x01\x03\x00\x00\x00\x02", 6));
  Arrive(bridge, request);
  Pass();
  EXPECT_EQ(TakeSent(master), request);
  EXPECT_EQ(session->SessionState(), kModbusWaitBridged);

  // The reply arrives in two pieces; the whole frame goes back, CRC included.
  const std::string reply = WithCrc(std::string("\x01\x03\x04\x12\x34\x56\x78", 7));
  // The first piece, 01 03 04 12, ends inside the data, so the scan waits and leaves it in the
  // input buffer. The second piece completes the frame there.
  Arrive(master, reply.substr(0, 4));
  Pass();
  EXPECT_EQ(TakeSent(bridge), "");
  Arrive(master, reply.substr(4));
  Pass();
  EXPECT_EQ(TakeSent(bridge), reply);
  EXPECT_EQ(session->SessionState(), kModbusIdle);

  // An exception reply comes back the same way.
  Arrive(bridge, WithCrc(std::string("\x01\x03\x7F\x00\x00\x01", 6)));
  Pass();
  TakeSent(master);
  // An exception reply carries the function with its top bit set, 0x83 for 0x03, and then one code
  // byte. It is shorter than a normal reply, so it tests that the frame's end is found for this
  // form too.
  const std::string exception = WithCrc(std::string("\x01\x83\x02", 3));
  Arrive(master, exception);
  Pass();
  EXPECT_EQ(TakeSent(bridge), exception);
}

TEST_F(ModbusBridgeTest, LaterChunkReplacesAnUnsentOneAndBadFramesNeverReachTheBridge) {
  const auto [master, bridge] = BridgedMaster(5);
  Pass();
  const std::string first = WithCrc(std::string("\x01\x03\x00\x00\x00\x01", 6));
  const std::string second = WithCrc(std::string("\x02\x03\x00\x10\x00\x01", 6));
  Arrive(bridge, first);
  // No pass runs between the two arrivals, so the master has not yet taken the first request. Its
  // bridge buffer holds a single request, and the second overwrites the first.
  Arrive(bridge, second);
  Pass();
  EXPECT_EQ(TakeSent(master), second);
  // A reply with a wrong CRC is dropped; the good one that follows is taken.
  std::string bad = WithCrc(std::string("\x02\x03\x02\x00\x07", 5));
  // Changing one CRC byte spoils the frame without changing its length. The dropped frame does not
  // end the master's wait, which is why the good reply can still be delivered afterwards.
  bad.back() ^= 0x55;
  Arrive(master, bad);
  Pass();
  EXPECT_EQ(TakeSent(bridge), "");
  const std::string good = WithCrc(std::string("\x02\x03\x02\x00\x07", 5));
  Arrive(master, good);
  Pass();
  EXPECT_EQ(TakeSent(bridge), good);
}

TEST_F(ModbusBridgeTest, UnansweredBridgedRequestEndsWithTheTimeOutAndIsNotSentAgain) {
  const auto [master, bridge] = BridgedMaster(2);
  auto* session = dynamic_cast<TSocketModBUS*>(master->Session());
  ASSERT_NE(session, nullptr);
  Pass();
  const std::string request = WithCrc(std::string("\x05\x01\x00\x00\x00\x08", 6));
  Arrive(bridge, request);
  Pass();
  EXPECT_EQ(TakeSent(master), request);
  // Four seconds are well past the 2 s reply time-out, and the ten that follow leave room for a
  // repeat. A site's request would be sent again here; a bridged one must not be.
  PassSeconds(4);
  EXPECT_EQ(session->SessionState(), kModbusIdle);
  PassSeconds(10);
  EXPECT_EQ(TakeSent(master), "") << "a bridged request is never repeated by the master";
  EXPECT_EQ(TakeSent(bridge), "");
  // A late reply after the time-out is not passed on.
  Arrive(master, WithCrc(std::string("\x05\x01\x01\x00", 4)));
  Pass();
  EXPECT_EQ(TakeSent(bridge), "");
  // The master takes the next bridged request.
  Arrive(bridge, request);
  Pass();
  EXPECT_EQ(TakeSent(master), request);
}

TEST_F(ModbusBridgeTest, BytesWithoutAMasterPeerAreDropped) {
  struct Case {
    const char* name;
    uint8_t peer_protocol;  // 0: no linked connection
    bool peer_started;
  };
  const Case cases[] = {
      {"no link", 0, false},
      {"linked bridge not started", kProtocolCnxToCnx, false},
      {"a slave", kProtocolModbusSlave, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier cases leave their connections in the network, so each case numbers its names to get
    // new ones.
    TBridgeTestConnexion* bridge = Add("Bridge" + std::to_string(++n), kProtocolCnxToCnx);
    TBridgeTestConnexion* peer = nullptr;
    if (c.peer_protocol != 0) {
      peer = Add("Peer" + std::to_string(n), c.peer_protocol);
      Link(bridge, peer);
      if (c.peer_started) Start(peer);
    }
    Start(bridge);
    // A started slave does count as a peer session. Its case therefore shows that the bytes are
    // dropped because of the peer's role and not because no session was found.
    EXPECT_EQ(static_cast<TSocketCnxToCnx*>(bridge->Session())->PeerSession() != nullptr,
              c.peer_started);
    Arrive(bridge, WithCrc(std::string("\x01\x03\x00\x00\x00\x01", 6)));
    PassSeconds(1);
    // The peer that was never started has no channel to read from, so it is skipped.
    if (peer != nullptr && peer->Session() != nullptr) {
      EXPECT_EQ(TakeSent(peer), "");
    }
    EXPECT_EQ(TakeSent(bridge), "");
  }
}

TEST_F(ModbusBridgeTest, IdleTimeOutClosesOnlyAfterItsSecondsWithoutTraffic) {
  TBridgeTestConnexion* never = Add("Never", kProtocolCnxToCnx, 0);
  TBridgeTestConnexion* idle = Add("Idle", kProtocolCnxToCnx, 60);
  Link(never, idle);
  Link(idle, never);
  Start(never);
  Start(idle);
  // Kept to compare identity: an equal pointer later means that the session stayed open.
  TNetSocket* idle_session = idle->Session();
  EXPECT_EQ(static_cast<TSocketCnxToCnx*>(idle_session)->IdleTimeout(), 60);
  // Traffic both ways every 40 s keeps it open well past 60 s.
  for (int i = 0; i < 3; ++i) {
    PassSeconds(40);
    ASSERT_EQ(idle->Session(), idle_session) << i;
    // Rounds 0 and 2 bring bytes in on the idle connection; round 1 brings them in on the other
    // one, so they leave through it. Both directions must restart the count, since 120 s pass in
    // this loop against a limit of 60.
    Arrive(i % 2 == 0 ? idle : never, "x");
    Pass();
  }
  // 55 s after the last byte is still within the limit; 10 more make 65 and close the session.
  PassSeconds(55);
  EXPECT_EQ(idle->Session(), idle_session);
  PassSeconds(10);
  EXPECT_EQ(idle->Session(), nullptr);
  EXPECT_EQ(idle->Error(), kComTimeOut);
  // WaitDelay 0: never closed for idleness.
  PassSeconds(3600);
  EXPECT_NE(never->Session(), nullptr);
}

// A label as a page row writes it.
std::string RowLabel(uint32_t id) {
  // Spaces become non-breaking ones and other characters stay as they are: "Idle time" is looked
  // for as "Idle&nbsp;time".
  std::string label;
  for (char c : GetLangText(id)) label += c == ' ' ? "&nbsp;" : std::string(1, c);
  return label;
}

// Renders only the option rows of the connection's protocol, on an editable page for a user of
// level 9. The connection need not be started.
std::string OptionRows(TNodConnexion* cnx) {
  THTMLBuffer page;
  page.PageNode = cnx;
  page.CanEdit = true;
  page.UserLevel = 9;
  ProtocolClass(cnx->Record().ProtocolNumber).OptionText(cnx, page);
  return std::string(page.View());
}

TEST_F(ModbusBridgeTest, BridgePageOffersBridgesAndSerialMastersAndTheIdleTime) {
  // A network in the resources folder, where the pages look for connections.
  TNod* ress = root->AddChild(TNodFolder::StaticClass(), "brix", true)
                   ->AddChild(TNodFolder::StaticClass(), "RESS", true);
  // Assigning net makes the Add calls below create their connections in this network instead of
  // the one from SetUp.
  net = static_cast<TBridgeTestNet*>(ress->AddChild(TBridgeTestNet::StaticClass(), "RNet", true));
  TBridgeTestConnexion* bridge = Add("Bridge", kProtocolCnxToCnx);
  TBridgeTestConnexion* other = Add("OtherBridge", kProtocolCnxToCnx);
  TBridgeTestConnexion* serial = Add("SerialMaster", kProtocolModbusMaster);
  TBridgeTestConnexion* tcp = Add("TcpMaster", kProtocolModbusTcpMaster);
  TBridgeTestConnexion* slave = Add("Slave", kProtocolModbusSlave);
  const std::string text = OptionRows(bridge);
  EXPECT_NE(text.find(other->FullPath()), std::string::npos) << text;
  EXPECT_NE(text.find(serial->FullPath()), std::string::npos) << text;
  EXPECT_EQ(text.find(tcp->FullPath()), std::string::npos) << text;
  // The closing quote makes the search match the path only where it ends an attribute value, not
  // as the beginning of a longer path.
  EXPECT_EQ(text.find(slave->FullPath() + "\""), std::string::npos) << text;
  EXPECT_NE(text.find(RowLabel(kTextBridgeIdleTime)), std::string::npos) << text;
  EXPECT_NE(text.find(RowLabel(kTextModbusLabelAllowedMasters)), std::string::npos) << text;
  // A slave's page has the list too; a master's has none.
  EXPECT_NE(OptionRows(slave).find(RowLabel(kTextModbusLabelAllowedMasters)), std::string::npos);
  EXPECT_EQ(OptionRows(serial).find(RowLabel(kTextModbusLabelAllowedMasters)), std::string::npos);
}

TEST(ModbusAllowList, EmptyAdmitsEveryoneElseOnlyTheListed) {
  const uint32_t local = TextToIP("127.0.0.1");
  const uint32_t other = TextToIP("10.0.0.7");
  struct Case {
    const char* list;
    bool local, other;
  } cases[] = {
      {"", true, true},
      {"   ", true, true},
      {"*", true, true},
      {"127.0.0.1", true, false},
      {"10.0.0.8, 10.0.0.7", false, true},
      {"10.0.0.8;127.0.0.1", true, false},
      {"127.0.0", false, false},       // not an address: lists, admits nothing
      {"localhost", false, false},
      {"127.0.0.1.5", false, false},
      {"0.0.0.0", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ModbusAllowListAdmits(c.list, local), c.local) << '"' << c.list << '"';
    EXPECT_EQ(ModbusAllowListAdmits(c.list, other), c.other) << '"' << c.list << '"';
  }
}

TEST_F(ModbusBridgeTest, SlaveAndBridgeConnectionsCarryTheAllowList) {
  TBridgeTestConnexion* bridge = Add("Bridge", kProtocolCnxToCnx);
  TBridgeTestConnexion* slave = Add("Slave", kProtocolModbusSlave);
  TBridgeTestConnexion* master = Add("Master", kProtocolModbusMaster);
  // Nothing is started here: the property comes with the choice of protocol, and a master, which
  // accepts no callers, gets none.
  EXPECT_NE(bridge->PropertyNode(kModbusCnxPropAllowedMasters), nullptr);
  EXPECT_NE(slave->PropertyNode(kModbusCnxPropAllowedMasters), nullptr);
  EXPECT_EQ(master->PropertyNode(kModbusCnxPropAllowedMasters), nullptr);
  // Left empty, nobody is locked out.
  EXPECT_TRUE(ModbusPeerAllowed(slave, TextToIP("192.168.1.20")));
  slave->PropertyNode(kModbusCnxPropAllowedMasters)->SetText("192.168.1.10");
  // The new text applies to the next check at once, with no restart of the connection.
  EXPECT_FALSE(ModbusPeerAllowed(slave, TextToIP("192.168.1.20")));
  EXPECT_TRUE(ModbusPeerAllowed(slave, TextToIP("192.168.1.10")));
}

}  // namespace
