// Function blocks in the running station: a point whose FNCT folder holds
// an addition, a formula block reading the sum, and a second addition whose
// input is linked to a saved value that never changes, saved in the
// station's tree before the program starts; the console reads what the
// resource cycle computed, and the block pages, fetched with curl, show the
// blocks' pins and values.
#include <gtest/gtest.h>

#include <string>

#include "logic/blocks/fnct_arith.h"
#include "logic/blocks/fnct_formula.h"
#include "logic/formula/formula_prop.h"
#include "tree/values/variables.h"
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
    if (!add->InputByIndex(1)->SetDouble(2) || !add->InputByIndex(2)->SetDouble(3) ||
        !add->InputByIndex(3)->SetDouble(0.5)) {
      return false;
    }
    // Twice the sum, by formula ("..." is the FNCT folder).
    auto* twice = NodCast<TNodFnctFormula>(
        point->FnctFolder()->AddChild(TNodFnctFormulaAnalog::StaticClass(), "F0002", true));
    if (twice == nullptr || !twice->Formula()->SetText("...F0001.Out * 2")) return false;
    // An input linked to a value that keeps what was saved.
    TNod* k = root.FindByPath(":brix")->AddChild(TNodVarDouble::StaticClass(), "K", true);
    auto* linked = NodCast<TNodFnctDynIO>(
        point->FnctFolder()->AddChild(TNodFnctArithmeticPlus::StaticClass(), "F0003", true));
    if (k == nullptr || linked == nullptr || !k->SetDouble(4)) return false;
    NodCast<TNodPropIOIn>(linked->InputByIndex(1))->Link()->SetTargetPath(":brix.K");
    return linked->InputByIndex(2)->SetDouble(1);
  });
}

// Whether the console reads one of the values for the node, once the
// resource's cycles have begun (after 3 s of uptime); the last session's
// text in got.
bool ConsoleReads(uint16_t port, const std::string& path, std::initializer_list<const char*> values,
                  std::string& got) {
  for (int attempt = 0; attempt < 40; ++attempt) {
    TPortClient console(port);
    if (!console.LogIn(".", 10s)) continue;
    console.Send("NOD " + path + "\r");
    console.ReadUntil("\r\nRead ", 10s);
    console.ReadUntil(">>", 10s);
    got = console.Got();
    for (const char* v : values) {
      if (got.find(std::string("\r\nRead OK! =\r\n") + v + "\r") != std::string::npos) return true;
    }
    std::this_thread::sleep_for(250ms);
  }
  return false;
}

class BlocksSystem : public TSharedStationTest<BlocksSystem> {
 public:
  static constexpr std::string_view kIdentity = "Blocks_A";
  static bool Prepare(TStationDir& dir) { return AddBlocks(dir); }
};

TEST_F(BlocksSystem, TheResourceCycleComputesTheSavedBlocks) {
  const uint16_t port = dir_->TelnetPort();
  std::string got;
  EXPECT_TRUE(ConsoleReads(port, ":brix.RESS.R00001.FNCT.F0001.Out", {"5,5", "5.5"}, got)) << got;
  EXPECT_TRUE(ConsoleReads(port, ":brix.RESS.R00001.FNCT.F0002.Out", {"11"}, got)) << got;
  // The linked input took the saved value at start, which never changed.
  EXPECT_TRUE(ConsoleReads(port, ":brix.RESS.R00001.FNCT.F0003.Out", {"5"}, got)) << got;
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

TEST_F(BlocksSystem, TheFormulaBlockPageShowsTheFormulaAndItsResult) {
  std::string page;
  // The first evaluations come with the resource's first cycles.
  for (int attempt = 0; attempt < 40; ++attempt) {
    page = Shell("curl -s --max-time 10 -u 'Admin:.' 'http://127.0.0.1:" +
                 std::to_string(dir_->HttpPort()) + "/brix/RESS/R00001/FNCT/F0002'");
    for (size_t at; (at = page.find("&nbsp;")) != std::string::npos;) page.replace(at, 6, " ");
    if (page.find("fnct-result\">11<") != std::string::npos) break;
    std::this_thread::sleep_for(250ms);
  }
  EXPECT_NE(page.find("F0002: Fonction Formule analogique"), std::string::npos)
      << page.substr(0, 2000);
  EXPECT_NE(page.find("<b>Formule</b>"), std::string::npos);
  EXPECT_NE(page.find("readonly>...F0001.Out * 2</textarea>"), std::string::npos);
  EXPECT_NE(page.find("fnct-result\">11<"), std::string::npos);
  EXPECT_NE(page.find("title=\"Editer la formule...\""), std::string::npos);
}

}  // namespace
