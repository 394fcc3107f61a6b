/*
 * Checks that registering the enOcean protocol makes its class available under the protocol
 * number, and that this class sets up the connection properties checked here with their defaults.
 * Registration comes first, because both the descriptor and the property setup are reached through
 * the class looked up in the registry.
 */
#include "meters/enocean/enocean_driver.h"

#include <gtest/gtest.h>

#include "links/core/links_test_support.h"
#include "links/core/protocol_registry.h"
#include "meters/enocean/enocean_ids.h"

namespace {

using EnOceanDriverTest = links_test::LinkFixture;

TEST_F(EnOceanDriverTest, ProtocolAndConnectionProperties) {
  RegisterEnOceanProtocol();
  const TMessagerieClass& cls = ProtocolClass(kProtocolEnOcean);
  TProtocolDescriptor d;
  cls.GetDescriptor(d);
  EXPECT_EQ(d.Name, "EnOcean");
  EXPECT_EQ(d.Number, 36);
  EXPECT_EQ(d.SessionClass, &TSocketEnOcean::StaticClass());

  TNod* net = AddNet();
  auto* cnx = AddCnx(net, "Gateway");
  cls.InitConnexionProps(cnx);
  // An ASSERT rather than an EXPECT, since the next line dereferences the node: a missing property
  // must end the test instead of being read through null.
  ASSERT_NE(cnx->PropertyNode(kEnOceanPropReceptType), nullptr);
  EXPECT_EQ(cnx->PropertyNode(kEnOceanPropReceptType)->AsText(), "0");
  ASSERT_NE(cnx->PropertyNode(kEnOceanPropReceptAdr), nullptr);
  EXPECT_EQ(cnx->PropertyNode(kEnOceanPropReceptAdr)->AsText(), "");
  ASSERT_NE(cnx->PropertyNode(kEnOceanPropProtocESP3), nullptr);
  EXPECT_FALSE(cnx->PropertyNode(kEnOceanPropProtocESP3)->AsBoolean());
  // Off by default: a serial gateway is expected to send the sum one less.
  ASSERT_NE(cnx->PropertyNode(kEnOceanPropEsp2StdSum), nullptr);
  EXPECT_FALSE(cnx->PropertyNode(kEnOceanPropEsp2StdSum)->AsBoolean());
  // Declaring again keeps what the user set.
  cnx->PropertyNode(kEnOceanPropReceptType)->SetText("1");
  cls.InitConnexionProps(cnx);
  EXPECT_EQ(cnx->PropertyNode(kEnOceanPropReceptType)->AsText(), "1");
  UnregisterProtocolClass(kProtocolEnOcean);
}

}  // namespace
