/*
 * Sets address texts on a node in a real tree and reads them back, covering lower case,
 * separators, empty, trailing and overlong input.
 */
#include "meters/enocean/enocean_address.h"

#include <gtest/gtest.h>

#include "tree/core/class_registry.h"
#include "tree/core/root.h"

namespace {

TEST(EnOceanAddressTest, TheNodeValueIsEightHexDigits) {
  RegisterNodClass(TNodRessIEEnOceanAdd::StaticClass());
  TNodRootPtr root = TNodRoot::CreateRoot();
  auto* address = NodCast<TNodRessIEEnOceanAdd>(root->AddChild(TNodRessIEEnOceanAdd::StaticClass(), "Adr", true));
  ASSERT_NE(address, nullptr);
  // "12-34" loses its dash and is zero-padded on the left; "123456789" loses its ninth digit.
  const std::pair<const char*, const char*> cases[] = {
      {"0a1b2c3d", "0A1B2C3D"}, {"12-34", "00001234"}, {"", "00000000"}, {"FF800005zz", "FF800005"},
      {"123456789", "12345678"}};
  for (const auto& [text, want] : cases) {
    EXPECT_TRUE(address->SetText(text));
    EXPECT_EQ(address->AsText(), want) << text;
  }
  address->SetText("0a1b2c3d");
  EXPECT_EQ(address->Id(), 0x0A1B2C3Du);
}

}  // namespace
