// Function blocks in the running station: a point whose FNCT folder holds
// an addition, saved in the station's tree before the program starts; the
// console reads the sum the resource cycle computed, and the block page,
// fetched with curl, shows the block's pins and values.
#include <gtest/gtest.h>

#include <string>

#include "logic/blocks/fnct_arith.h"
#include "resources/points/analog_point.h"
#include "tests/system/station/saved_tree_edit.h"

namespace {

using namespace station_system;
using namespace std::chrono_literals;

bool AddBlocks(const TStationDir& dir) {
  return EditSavedTree(dir, [](TNodRoot& root) {
    TNod* folder = root.FindByPath(":brix.RESS");
    auto* point = folder != nullptr ? NodCast<TNodRess>(folder->AddChild(
                                          TNodRessAnalog::StaticClass(), "R00001", true))
                                    : nullptr;
    if (point == nullptr || point->FnctFolder() == nullptr) return false;
    auto* add = NodCast<TNodFnctDynIO>(
        point->FnctFolder()->AddChild(TNodFnctArithmeticPlus::StaticClass(), "F0001", true));
    if (add == nullptr) return false;
    add->SetChildLong(TNodFnctDynIO::kPropInCount, 3);
    return add->InputByIndex(1)->SetDouble(2) && add->InputByIndex(2)->SetDouble(3) &&
           add->InputByIndex(3)->SetDouble(0.5);
  });
}

class BlocksSystem : public TSharedStationTest<BlocksSystem> {
 public:
  static constexpr std::string_view kIdentity = "Blocks_A";
  static bool Prepare(TStationDir& dir) { return AddBlocks(dir); }
};

TEST_F(BlocksSystem, TheResourceCycleComputesTheSavedBlock) {
  TPortClient console(dir_->TelnetPort());
  ASSERT_TRUE(console.LogIn(".", 10s));
  // The resource's first cycles come after 3 s of uptime.
  bool computed = false;
  for (int attempt = 0; attempt < 40 && !computed; ++attempt) {
    console.Send("NOD :brix.RESS.R00001.FNCT.F0001.Out\r");
    console.ReadUntil("\r\nRead ", 10s);
    console.ReadUntil(">>", 10s);
    computed = console.Got().find("\r\nRead OK! =\r\n5,5") != std::string::npos ||
               console.Got().find("\r\nRead OK! =\r\n5.5") != std::string::npos;
    if (!computed) std::this_thread::sleep_for(250ms);
  }
  EXPECT_TRUE(computed) << console.Got();
}

TEST_F(BlocksSystem, TheBlockPageShowsItsPinsAndValues) {
  std::string page =
      Shell("curl -s --max-time 10 -u 'Admin:.' 'http://127.0.0.1:" +
            std::to_string(dir_->HttpPort()) + "/brix/RESS/R00001/FNCT/F0001'");
  for (size_t at; (at = page.find("&nbsp;")) != std::string::npos;) page.replace(at, 6, " ");
  // The station speaks French unless told otherwise.
  EXPECT_NE(page.find("F0001: Fonction Addition"), std::string::npos) << page.substr(0, 2000);
  for (const char* pin : {">In1<", ">In2<", ">In3<", ">Out<"}) {
    EXPECT_NE(page.find(pin), std::string::npos) << pin;
  }
  EXPECT_NE(page.find("fnct-diagram"), std::string::npos);
  EXPECT_TRUE(page.find("<i>5,5</i>") != std::string::npos ||
              page.find("<i>5.5</i>") != std::string::npos);
}

}  // namespace
