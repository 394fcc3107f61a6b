// The RPC texts: requests written exactly as device managers expect them,
// answers read by their structure (never by searching the text).
#include "drivers/sma/sma_rpc.h"

#include <gtest/gtest.h>

#include "drivers/sma/sma_ids.h"

namespace {

TEST(SmaRpc, RequestsAreWrittenWithoutBlanksInTheirOrder) {
  // The password "x" is passed on purpose: it must leave no trace in a request that is not about
  // parameters.
  EXPECT_EQ(SmaRpcBody(kSmaGetDevices, "x", {}),
            R"(RPC={"version":"1.0","proc":"GetDevices","id":"1","format":"JSON"})");
  const std::string read = SmaReadParams("K:1", {"Pac", "E-Total"});
  EXPECT_EQ(read, R"("params":{"devices":[{"key":"K:1","channels":["Pac","E-Total"]}]})");
  // The params text must appear unchanged between the format member and the closing brace.
  EXPECT_EQ(SmaRpcBody(kSmaGetProcessData, "x", read),
            R"(RPC={"version":"1.0","proc":"GetProcessData","id":"1","format":"JSON",)" + read +
                "}");
  // The parameters' procedures carry the password's digest.
  const std::string body = SmaRpcBody(kSmaGetParameter, "0000", read);
  EXPECT_NE(body.find(R"("passwd":"4a7d1ed414474e4033ac29ccb8653d9b")"), std::string::npos)
      << body;
  // Two values for one device give two entries with the same key, each holding a single channel.
  EXPECT_EQ(SmaWriteParams("K:1", {{"Vmax", "250"}, {"Country", "FR"}}),
            R"("params":{"devices":[{"key":"K:1","channels":[{"meta":"Vmax","value":"250"}]},)"
            R"({"key":"K:1","channels":[{"meta":"Country","value":"FR"}]}]})");
  // Quotes in a name cannot break out of its string.
  EXPECT_EQ(SmaReadParams("K", {"a\"b"}), R"("params":{"devices":[{"key":"K","channels":["a\"b"]}]})");
}

TEST(SmaRpc, DigestIsAlwaysThirtyTwoLowerCaseHexDigits) {
  // The passwords differ in length, yet the digest's length and alphabet must not.
  for (std::string_view password : {"", ".", "0000", "a much longer password"}) {
    const std::string d = SmaPasswordDigest(password);
    EXPECT_EQ(d.size(), 32u);
    EXPECT_EQ(d.find_first_not_of("0123456789abcdef"), std::string::npos) << d;
  }
  EXPECT_EQ(SmaPasswordDigest(""), "d47674ac2c7e54972b55dccb0338e717");
}

TEST(SmaRpc, DeviceTreeIsReadByStructure) {
  // "totalDevicesReturned" comes first and must not pass for "devices".
  const char* reply =
      R"({"result":{"totalDevicesReturned":3,"devices":[)"
      R"({"key":"WR21:1","name":"Inverter","children":[{"key":"SENS0500:2","name":"Sensor"}]},)"
      R"({"key":"WR21:3","name":"Other"}]},"id":"1"})";
  std::vector<TSmaDeviceEntry> devices;
  ASSERT_TRUE(SmaReadDevices(reply, devices));
  // The reply announces three devices, but the sensor sits below the first inverter, so the top
  // list holds two.
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].Key, "WR21:1");
  EXPECT_EQ(devices[0].Name, "Inverter");
  ASSERT_EQ(devices[0].Children.size(), 1u);
  EXPECT_EQ(devices[0].Children[0].Key, "SENS0500:2");
  EXPECT_EQ(devices[1].Key, "WR21:3");
  EXPECT_TRUE(devices[1].Children.empty());

  // An empty device list is a valid answer. The vector still holds the two devices from above, so
  // this also checks that it is cleared.
  EXPECT_TRUE(SmaReadDevices(R"({"result":{"devices":[]}})", devices));
  EXPECT_TRUE(devices.empty());
  // These fail for different reasons: no text, broken JSON, valid JSON without a result, and
  // markup that merely contains the word "devices".
  for (const char* bad : {"", "{", R"({"error":{"code":1}})", "<html>devices</html>"})
    EXPECT_FALSE(SmaReadDevices(bad, devices)) << bad;
}

TEST(SmaRpc, ChannelsOfEveryEntryOfTheDeviceAreRead) {
  const char* reply =
      R"({"result":{"devices":[)"
      R"({"key":"OTHER:1","channels":[{"meta":"Pac","value":1}]},)"
      R"({"key":"K:1","channels":[{"meta":"Pac","name":"Power","value":1234.5,"unit":"W"},)"
      R"({"meta":"Country","value":"DE","options":["DE","FR"]},{"meta":"Off","value":null}]},)"
      R"({"key":"K:1","channels":[{"meta":"Vmax","value":"240","min":"100","max":"260"}]}]}})";
  std::vector<TSmaChannel> channels;
  ASSERT_TRUE(SmaReadChannels(reply, "K:1", channels));
  // Three channels come from the first K:1 entry and one from the second, in the order of the
  // reply. The entry of OTHER:1 adds none, although its channel is also named Pac.
  ASSERT_EQ(channels.size(), 4u);
  EXPECT_EQ(channels[0].Meta, "Pac");
  // The number must keep the digits of the reply, without a trip through a floating-point value.
  EXPECT_EQ(channels[0].Value, "1234.5");
  EXPECT_EQ(channels[0].Unit, "W");
  EXPECT_TRUE(channels[0].HasName);
  EXPECT_EQ(channels[1].Options, "DE|FR");
  // A null value counts as present with empty text, while the unit, which the reply leaves out,
  // must be flagged absent.
  EXPECT_TRUE(channels[2].HasValue);
  EXPECT_EQ(channels[2].Value, "");
  EXPECT_FALSE(channels[2].HasUnit);
  EXPECT_EQ(channels[3].Min, "100");
  EXPECT_EQ(channels[3].Max, "260");

  // Each reply breaks one condition of SmaReadChannels, and the reason is printed if the call
  // succeeds after all.
  struct Case {
    const char* reply;
    const char* why;
  } failures[] = {
      {R"({"result":{"devices":[{"key":"OTHER:1","channels":[]}]}})", "the key never occurs"},
      {R"({"result":{"devices":[{"key":"K:1"}]}})", "an entry without channels"},
      {R"({"result":{"devices":{"K:1":[]}}})", "devices is no array"},
      {R"({"result":{"devices":[{"key":"K:1","channels":[1]}]}})", "a channel is no object"},
      {R"({"error":"x"})", "no result"},
      {R"({"result":{"devices":[{"key":"K:1","channels":[{"meta":"a"})", "truncated"},
  };
  // The same vector serves each case and only the return value is checked, since the list has no
  // meaning after a failure.
  for (const Case& c : failures) EXPECT_FALSE(SmaReadChannels(c.reply, "K:1", channels)) << c.why;
}

}  // namespace
