// The two master dialects on a link of a fake medium: the master that
// shares its bus with another one (protocol 42) polls only after the bus
// has been quiet, and the one whose device sends a noise chunk (protocol 38)
// drops it.
#include <gtest/gtest.h>

#include "drivers/modbus/modbus_driver.h"
#include "kernel/lib/buffer.h"
#include "links/core/links_test_support.h"

namespace {

using links_test::LinkFixture;

// A channel that runs the protocol of the connection's record.
class TModbusTestCv : public links_test::TTestCv {
 public:
  TComResult OpenSocket(TNod* connection, const TCnxRequest& record) override {
    if (FirstInstance() == nullptr) {
      const TMessagerieClass* cls = record.ProtocolNumber == kProtocolModbusDeDietrich
                                        ? &TMessagerieModBusMasterDeDietrich::StaticClass()
                                        : &TMessagerieModBusMasterSarnix::StaticClass();
      TMessagerie::Create(*cls, record, this);
    }
    return TTestCv::OpenSocket(connection, record);
  }
};

class TModbusTestNet : public links_test::TTestNet {
  BRIXY_NOD_CLASS(TModbusTestNet)

 public:
  TCv* CreateCv(const TCnxRequest& record) override { return MakeCv<TModbusTestCv>(record, this); }

 protected:
  TModbusTestNet() = default;
};
BRIXY_NOD_CLASS_DEFINE(TModbusTestNet, links_test::TTestNet)

class TModbusTestConnexion : public TNodConnexionAbstract {
  BRIXY_NOD_CLASS(TModbusTestConnexion)

 public:
  const TNodClass& NetClass() const override { return TModbusTestNet::StaticClass(); }

 protected:
  TModbusTestConnexion() = default;
};
BRIXY_NOD_CLASS_DEFINE(TModbusTestConnexion, TNodConnexionAbstract)

class ModbusDialectTest : public LinkFixture {
 protected:
  TSocketModBUS* Open(uint8_t protocol) {
    auto* net = static_cast<TModbusTestNet*>(
        root->AddChild(TModbusTestNet::StaticClass(), "Bus", true));
    net->SetBoolean(true);
    Pass();
    auto* cnx = static_cast<TModbusTestConnexion*>(
        net->AddChild(TModbusTestConnexion::StaticClass(), "Field", true));
    cnx->Setup(false, 2, ":", "", "RTU", protocol, kCnxModeCustomer);
    cnx->SetBoolean(true);
    cnx->SetStatus(kNetStart);
    Pass();
    cv = net->FirstCv();
    instance = cv != nullptr ? cv->FirstInstance() : nullptr;
    return instance != nullptr ? dynamic_cast<TSocketModBUS*>(instance->FirstSocket()) : nullptr;
  }
  void Receive(std::string_view bytes) {
    TBuffer b;
    b.AppendStr(bytes);
    cv->Receive(b);
  }
  // Passes of 10 ms for a while.
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) Pass(10);
  }

  TCv* cv = nullptr;
  TMessagerie* instance = nullptr;
};

TEST_F(ModbusDialectTest, SharedBusMasterPollsOnlyAfterTheBusIsQuiet) {
  TSocketModBUS* session = Open(kProtocolModbusDeDietrich);
  ASSERT_NE(session, nullptr);
  auto* dialect = dynamic_cast<TMessagerieModBusMasterDeDietrich*>(instance);
  ASSERT_NE(dialect, nullptr);
  // The other master talks every second: this one keeps listening.
  for (int i = 0; i < 5; ++i) {
    Receive("\x01\x03\x00\x00\x00\x01\x84\x0A");
    Run(1000);
    EXPECT_FALSE(dialect->MasterPhase()) << i;
    EXPECT_EQ(session->SessionState(), kModbusNothing) << i;
  }
  // 1.5 s of quiet: its turn, for 2.5 s; then it listens at least 3 s.
  Run(600);
  EXPECT_TRUE(dialect->MasterPhase());
  EXPECT_NE(session->SessionState(), kModbusNothing);
  Run(2500);
  EXPECT_FALSE(dialect->MasterPhase());
  EXPECT_EQ(session->SessionState(), kModbusNothing);
  Run(2800);
  EXPECT_FALSE(dialect->MasterPhase());
  Run(200);
  EXPECT_TRUE(dialect->MasterPhase());
}

TEST_F(ModbusDialectTest, NoiseChunkIsDroppedWhole) {
  TSocketModBUS* session = Open(kProtocolModbusSarnix);
  ASSERT_NE(session, nullptr);
  TBuffer noise;
  noise.AppendStr("\x1B\x39\x72");
  cv->Receive(noise);
  EXPECT_EQ(noise.Count(), 0u);
  // Any other short chunk waits for the rest of its frame.
  TBuffer start;
  start.AppendStr(std::string_view("\x01\x03\x02", 3));
  cv->Receive(start);
  EXPECT_EQ(start.Count(), 3u);
}

}  // namespace
