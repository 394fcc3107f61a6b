// An SNMP connection carries properties 40 and 41; its page shows them,
// with the answer delay, only for an agent (a server mode), and an enabled
// connection is made to start by itself.
#include <gtest/gtest.h>

#include <string>

#include "drivers/snmp/snmp_driver.h"
#include "drivers/snmp/snmp_ids.h"
#include "kernel/lib/dictionary.h"
#include "links/core/lan_test_support.h"
#include "links/core/protocol_registry.h"
#include "web/toolkit/html_buffer.h"

namespace {

class SnmpConnection : public links_test::LanFixture {
 protected:
  void SetUp() override {
    LanFixture::SetUp();
    RegisterSnmpProtocol();
  }
  void TearDown() override {
    UnregisterProtocolClass(kProtocolSnmp);
    LanFixture::TearDown();
  }
  static std::string Rows(TNodConnexion* cnx) {
    THTMLBuffer rows;
    rows.PageNode = cnx;
    rows.FormNode = cnx;
    TMessagerieSNMP::StaticClass().OptionText(cnx, rows);
    return std::string(rows.View());
  }
  // A dictionary text as a page row writes it.
  static std::string Label(uint32_t id) {
    std::string out;
    for (char c : GetLangText(id)) out += c == ' ' ? std::string("&nbsp;") : std::string(1, c);
    return out;
  }
};

TEST_F(SnmpConnection, CarriesItsPropertiesAndShowsThemForAnAgent) {
  TNodConnexionTCP* agent = AddTcp("AGENT", kProtocolSnmp, kCnxModeMonoServer, 0, false);
  TNodConnexionTCP* manager = AddTcp("MGR", kProtocolSnmp, kCnxModeCustomer, 161, false);
  for (TNodConnexion* cnx : {static_cast<TNodConnexion*>(agent), static_cast<TNodConnexion*>(manager)}) {
    ASSERT_NE(cnx->PropertyNode(kSnmpCnxPropAutoCreate), nullptr);
    EXPECT_EQ(cnx->PropertyNode(kSnmpCnxPropAutoCreate)->GetName().Str(), "AutoCreate");
    EXPECT_EQ(cnx->PropertyNode(kSnmpCnxPropStruct)->GetName().Str(), "SNMPStruct");
  }
  const std::string rows = Rows(agent);
  for (uint32_t id : {kTextSnmpSelfGeneration, kTextSnmpDataStructure, kTextSnmpMaxWait})
    EXPECT_NE(rows.find(Label(id)), std::string::npos) << Label(id) << "\n" << rows;
  EXPECT_EQ(Rows(manager).find(Label(kTextSnmpSelfGeneration)), std::string::npos);

  EXPECT_FALSE(manager->AutoStart());
  manager->SetBoolean(true);
  Rows(manager);
  EXPECT_TRUE(manager->AutoStart());
}

}  // namespace
