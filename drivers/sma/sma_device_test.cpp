// SMA sites and devices in a resource tree: discovery, the definition file,
// the interval and periods, replies parsed into the points, writes in
// requests of five, values to write limited by the device.
#include "drivers/sma/sma_device.h"

#include <gtest/gtest.h>

#include "drivers/sma/sma_address.h"
#include "drivers/sma/sma_ids.h"
#include "drivers/sma/sma_rpc.h"
#include "drivers/sma/sma_site.h"
#include "kernel/lib/dictionary.h"
#include "remote/core/ie_point_analog.h"
#include "remote/core/ie_point_text.h"
#include "resources/ress_test_fixture.h"
#include "tree/values/pins.h"

namespace {

// Each line after a bracketed header is one record, its fields split by "|". Points are numbered
// in record order, so Pac and Mode become CHN001 and CHN002, Vmax, Country and Serial PAR001 to
// PAR003, and P4 to P8 PAR004 to PAR008. The tests address points by these numbers, so inserting a
// record shifts them. Seven of the eight parameters are writable, more than the five that one
// write request carries.
constexpr const char* kDefinition =
    "[DEVICE]\nID|WR21TL06\nName|Sunny Boy\nImageBig|/img/sb.png\n"
    "[CHANNEL]\nPac|Analog\nMode|String\n"
    "[PARAMETER]\nVmax|Analog\nCountry|String\nSerial|String|R\n"
    "P4|String\nP5|String\nP6|String\nP7|String\nP8|String\n";

class SmaDeviceTest : public ress_test::RessFixture {
 protected:
  void SetUp() override {
    RegisterNodClass(TNodRessIEDigital::StaticClass());
    RegisterNodClass(TNodRessIEReal::StaticClass());
    RegisterNodClass(TNodRessIEString::StaticClass());
    RegisterNodClass(TNodPropIEAddressSMA::StaticClass());
    RegisterNodClass(TNodRessIESiteSMA::StaticClass());
    RegisterNodClass(TNodRessSMA_Device::StaticClass());
    RessFixture::SetUp();
    // The site goes into the fixture's folder, so this comes after the base SetUp, and the SMA
    // classes are registered before anything of them is created.
    site = NodCast<TNodRessIESiteSMA>(
        folder->CreateRessource(TNodRessIESiteSMA::StaticClass(), nullptr));
  }
  // The part of the key before ":" selects the [DEVICE] block, so a test that loads kDefinition
  // needs a key starting with "WR21TL06:".
  TNodRessSMA_Device* NewDevice(std::string_view key) {
    auto* d = NodCast<TNodRessSMA_Device>(
        folder->CreateRessource(TNodRessSMA_Device::StaticClass(), site));
    d->SetDeviceKey(key);
    return d;
  }
  // Call this after LoadDefinitionText has made the parameter folder, because the folder pointer
  // is used unchecked.
  static TNodRessImportExport_* Param(TNodRessSMA_Device* d, const char* name) {
    return NodCast<TNodRessImportExport_>(d->ParamFolder()->ChildByName(name));
  }
  // Sets a point's export source as a user or a link would.
  void Source(TNodRessImportExport_* p, std::string_view text) {
    TVODRecord rec;
    MakeValueString(rec, text);
    p->PropertyNode(kIEPropInLink)->SetValue(rec);
    Seconds(1);
  }

  // Set anew in SetUp for each test and never deleted here; the devices made by NewDevice are its
  // children.
  TNodRessIESiteSMA* site = nullptr;
};

TEST_F(SmaDeviceTest, DiscoveryBuildsTheDeviceTreeOnce) {
  std::vector<TSmaDeviceEntry> devices;
  // The count of 3 includes the nested sensor: two devices stand at the top level and one under
  // the first of them.
  ASSERT_TRUE(SmaReadDevices(
      R"({"result":{"totalDevicesReturned":3,"devices":[)"
      R"({"key":"WR21:1","name":"Inverter","children":[{"key":"SENS:2","name":"Sensor"}]},)"
      R"({"key":"WR21:3","name":"Other"}]}})",
      devices));
  site->BuildDevices(site, devices);
  auto* first = NodCast<TNodRessSMA_Device>(site->ChildByName("SMA001"));
  auto* second = NodCast<TNodRessSMA_Device>(site->ChildByName("SMA002"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->DeviceKey(), "WR21:1");
  EXPECT_EQ(first->Title(), "Inverter");
  // Discovery leaves the points unmade and just flags that the definition file is wanted.
  EXPECT_TRUE(first->WantsDefinition());
  // Names are numbered per parent.
  auto* inner = NodCast<TNodRessSMA_Device>(first->ChildByName("SMA001"));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->DeviceKey(), "SENS:2");
  // A nested device resolves to the site above its parent device, not to the parent itself.
  EXPECT_EQ(inner->Site(), site);
  // A second discovery adds nothing.
  site->BuildDevices(site, devices);
  // The first pass used SMA001 and SMA002 under the site and SMA001 under the first device, so a
  // duplicate would show up under the next free number.
  EXPECT_EQ(site->ChildByName("SMA003"), nullptr);
  EXPECT_EQ(first->ChildByName("SMA002"), nullptr);
}

TEST_F(SmaDeviceTest, IntervalRaisesTheDevicePeriodsBelowIt) {
  TNodRessSMA_Device* a = NewDevice("A:1");
  TNodRessSMA_Device* b = NewDevice("B:1");
  b->SetPeriod(90);
  EXPECT_EQ(a->Period(), 30);
  a->SetPeriod(10);  // at least the site's interval
  EXPECT_EQ(a->Period(), 30);
  a->SetPeriod(0);  // or 0
  EXPECT_EQ(a->Period(), 0);
  // 10 is below kSmaMinInterval, so the site stays at 30.
  site->SetInterval(10);
  EXPECT_EQ(site->Interval(), 30);
  // The period of 0 set above gives no exemption: it ends at 60 with the new interval, while 90
  // already exceeds 60 and stays.
  site->SetInterval(60);
  EXPECT_EQ(a->Period(), 60);
  EXPECT_EQ(b->Period(), 90);
  a->SetPeriod(60);
  site->SetInterval(45);  // lowering changes no device
  EXPECT_EQ(a->Period(), 60);
  EXPECT_EQ(b->Period(), 90);
}

TEST_F(SmaDeviceTest, DefinitionMakesChannelsAndParametersOnlyOnce) {
  TNodRessSMA_Device* d = NewDevice("WR21TL06:2000101");
  d->LoadDefinitionText(kDefinition);
  EXPECT_EQ(d->Title(), "Sunny Boy");
  EXPECT_EQ(Text(d, kSmaDevPropDevImg), "/img/sb.png");
  auto* pac = NodCast<TNodRessIEReal>(d->ChildByName("CHN001"));
  auto* mode = NodCast<TNodRessIEString>(d->ChildByName("CHN002"));
  ASSERT_NE(pac, nullptr);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(SmaAddressOf(pac)->ChannelName(), "Pac");
  EXPECT_EQ(pac->Kind(), kIEKindImport);
  ASSERT_NE(d->ParamFolder(), nullptr);
  // The folder comes first among the device's children.
  TNod* first = d->FirstChild();
  while (first != nullptr && first->IsDeclared()) first = first->NextSibling();
  // Declared children are skipped by the walk above, so the folder is compared with the first
  // child that was added at run time.
  EXPECT_EQ(first, d->ParamFolder());
  EXPECT_EQ(Param(d, "PAR001")->Kind(), kIEKindBoth);
  EXPECT_EQ(Param(d, "PAR003")->Kind(), kIEKindImport);  // "R": read-only
  // A second reading with one more channel adds only that one.
  d->LoadDefinitionText(std::string(kDefinition) + "[DEVICE]\n");
  EXPECT_EQ(d->ChildByName("CHN003"), nullptr);
  // Pac is recognised by its channel name and keeps CHN001, while E-Total takes the next free
  // number, CHN003.
  d->LoadDefinitionText(
      "[DEVICE]\nID|WR21TL06\n[CHANNEL]\nPac|Analog\nE-Total|Analog\n");
  EXPECT_NE(d->ChildByName("CHN003"), nullptr);
  EXPECT_EQ(d->ChildByName("CHN004"), nullptr);
  // Another type's block makes nothing.
  TNodRessSMA_Device* other = NewDevice("OTHER:1");
  // The key's type is "OTHER", which doesn't match the block's ID of WR21TL06.
  other->LoadDefinitionText(kDefinition);
  EXPECT_EQ(other->ChildByName("CHN001"), nullptr);
}

TEST_F(SmaDeviceTest, RepliesFillThePoints) {
  TNodRessSMA_Device* d = NewDevice("WR21TL06:2000101");
  d->LoadDefinitionText(kDefinition);
  Seconds(1);
  ASSERT_TRUE(d->ParseReply(
      R"({"result":{"devices":[{"key":"WR21TL06:2000101","channels":[)"
      R"({"meta":"Pac","name":"Power","value":1234.5,"unit":"W"},{"meta":"Mode","value":"Mpp"}]}]}})",
      kSmaGetProcessData));
  auto* pac = NodCast<TNodRessIEReal>(d->ChildByName("CHN001"));
  EXPECT_DOUBLE_EQ(pac->ImportValue(), 1234.5);
  EXPECT_EQ(pac->Title(), "Power");
  EXPECT_EQ(NodCast<TNodRessIEString>(d->ChildByName("CHN002"))->ImportValue(), "Mpp");
  // The unit is the point's own (property 46), taken while it is empty.
  EXPECT_EQ(pac->Unit(), "W");
  pac->PropertyNode(kIEAnaPropUnit)->SetText("kW");
  ASSERT_TRUE(d->ParseReply(
      R"({"result":{"devices":[{"key":"WR21TL06:2000101","channels":[)"
      R"({"meta":"Pac","value":1.5,"unit":"W"}]}]}})",
      kSmaGetProcessData));
  EXPECT_EQ(pac->Unit(), "kW");

  // A parameter reply fills the values to write that are still empty.
  SmaAddressOf(Param(d, "PAR002"))->SetValueToWrite("IT");
  ASSERT_TRUE(d->ParseReply(
      R"({"result":{"devices":[{"key":"WR21TL06:2000101","channels":[)"
      R"({"meta":"Vmax","value":"240","min":"100","max":"260"},)"
      R"({"meta":"Country","value":"DE","options":["DE","FR","IT"]}]}]}})",
      kSmaGetParameter));
  TNodPropIEAddressSMA* vmax = SmaAddressOf(Param(d, "PAR001"));
  EXPECT_EQ(vmax->ValueToWrite(), "240");
  EXPECT_EQ(vmax->MinText(), "100");
  EXPECT_EQ(vmax->MaxText(), "260");
  TNodPropIEAddressSMA* country = SmaAddressOf(Param(d, "PAR002"));
  EXPECT_EQ(country->ValueToWrite(), "IT");
  EXPECT_EQ(country->Options(), "DE|FR|IT");

  // A device entry without channels fails and fills nothing.
  EXPECT_FALSE(d->ParseReply(R"({"result":{"devices":[{"key":"WR21TL06:2000101"}]}})",
                             kSmaGetProcessData));
  // Text that isn't JSON makes the parse return false.
  EXPECT_FALSE(d->ParseReply("not json", kSmaGetProcessData));
}

TEST_F(SmaDeviceTest, ValuesToWriteAreKeptWithinTheDeviceLimits) {
  TNodRessSMA_Device* d = NewDevice("WR21TL06:2000101");
  d->LoadDefinitionText(kDefinition);
  TNodPropIEAddressSMA* vmax = SmaAddressOf(Param(d, "PAR001"));
  // Stands in for the "min" and "max" of a parameter reply, which set the same limits.
  vmax->SetLimits("0", "100");
  struct Case {
    const char* typed;
    // 150 is cut to the upper limit and -3 raised to the lower one, 12.5 lies between them and is
    // stored with a decimal comma, and an empty text stays empty instead of becoming 0.
    const char* stored;
  } cases[] = {{"150", "100"}, {"12.5", "12,5"}, {"-3", "0"}, {"", ""}};
  for (const Case& c : cases) {
    d->SetValueToWrite(1, c.typed);
    EXPECT_EQ(vmax->ValueToWrite(), c.stored) << c.typed;
  }
  // A text parameter takes the text as it is.
  d->SetValueToWrite(2, "FR");
  EXPECT_EQ(SmaAddressOf(Param(d, "PAR002"))->ValueToWrite(), "FR");
}

TEST_F(SmaDeviceTest, SevenChangedParametersGoOutInTwoRequests) {
  TNodRessSMA_Device* d = NewDevice("WR21TL06:2000101");
  d->LoadDefinitionText(kDefinition);
  Seconds(1);
  // Every writable parameter (all but the read-only PAR003) gets a new value.
  const char* names[] = {"PAR001", "PAR002", "PAR004", "PAR005", "PAR006", "PAR007", "PAR008"};
  for (const char* name : names) Source(Param(d, name), "9");
  const std::string first = d->WriteRequest();
  const std::string second = d->WriteRequest();
  // Counts the channels in a request by their "meta" keys.
  auto count = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("\"meta\""); at != std::string::npos; at = text.find("\"meta\"", at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count(first), 5u) << first;
  // Building a request doesn't clear the pending state, so a second call before a reply again
  // finds more than five writes and fills up to the limit.
  EXPECT_EQ(count(second), 5u) << "still pending until the device answers";
  EXPECT_EQ(first.find("Serial"), std::string::npos);
  // The echo acknowledges the written values; a different echo refuses one.
  std::string echo = R"({"result":{"devices":[)";
  // Each parameter comes back in its own device entry under the same key, so the parser has to go
  // through all the entries. The last one, PAR008, echoes "8" where "9" was to be written.
  for (int i = 0; i < 7; ++i) {
    TNodPropIEAddressSMA* a = SmaAddressOf(Param(d, names[i]));
    if (i > 0) echo += ",";
    echo += R"({"key":"WR21TL06:2000101","channels":[{"meta":")" + a->ChannelName() +
            R"(","value":")" + std::string(i == 6 ? "8" : "9") + R"("}]})";
  }
  echo += "]}}";
  // The last two go in the second request: make their numbers known.
  for (int i = 0; i < 7; ++i) {
    std::string v;
    uint16_t n = 0;
    Param(d, names[i])->ExportText(v, n);
    // Ties the echo to the value now waiting, as WriteRequest does for the points it sends.
    SmaAddressOf(Param(d, names[i]))->SetExportNumber(n);
  }
  // The parse succeeds even though one value was refused; the refusal is counted on its point.
  ASSERT_TRUE(d->ParseReply(echo, kSmaSetParameter));
  EXPECT_FALSE(Param(d, "PAR001")->ExportPending());
  EXPECT_FALSE(Param(d, "PAR008")->ExportPending());
  EXPECT_EQ(Param(d, "PAR001")->ExportErrors(), 0);
  EXPECT_EQ(Param(d, "PAR008")->ExportErrors(), 1);  // refused, not tried again
  // With six writes acknowledged and one given up, nothing is pending and the request text is
  // empty.
  EXPECT_EQ(d->WriteRequest(), "");
}

TEST_F(SmaDeviceTest, StatusTextFollowsTheDevice) {
  TNodRessSMA_Device* d = NewDevice("A:1");
  Seconds(1);
  EXPECT_EQ(d->ValueText(), GetLangText(kTextSmaUnconnected));
  TVODRecord rec;
  MakeValueBoolean(rec, false);
  // The device is still unconnected here, so the disabled text takes precedence, and it shows
  // without another second passing.
  d->SetValue(rec);
  EXPECT_EQ(d->ValueText(), GetLangText(kTextSmaDisabled));
}

}  // namespace
