// Formula properties in the station program: a stored tree whose formulas
// would delete a node, delete and kill files, start a program and change
// the directory loads without any of it happening, while a computing
// formula evaluates and its page shows the value; the texts survive a save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "logic/formula/formula_prop.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"
#include "tree/values/variables.h"

namespace {

using namespace station_system;
using namespace std::chrono_literals;

struct TFormulaRow {
  std::string_view name;
  std::string text;
};

std::vector<TFormulaRow> Formulas(const std::string& marker) {
  return {
      {"Kill", "VODDelete('..Victim')"},
      {"Wipe", "FileDelete('Config.ini') | FlashFileKill('Config.ini')"},
      {"Run", "WinExecute('/usr/bin/touch';'" + marker + "')"},
      {"Cd", "DirectorySet('/')"},
      {"Calc", "..A * 2 + 1"},
  };
}

bool AddGuard(const TStationDir& dir, const std::string& marker) {
  return EditSavedTree(dir, [&marker](TNodRoot& root) {
    TNod* brix = root.FindByPath(":brix");
    TNod* guard = brix ? brix->AddChild(TNodFolder::StaticClass(), "Guard", true) : nullptr;
    if (guard == nullptr) return false;
    guard->AddChild(TNodVarString::StaticClass(), "Victim", true)->SetText("alive");
    guard->AddChild(TNodVarDouble::StaticClass(), "A", true)->SetDouble(20);
    for (const TFormulaRow& f : Formulas(marker)) {
      TNod* prop = guard->AddChild(TNodPropFormula::StaticClass(), f.name, true);
      if (prop == nullptr || !prop->SetText(f.text)) return false;
    }
    return true;
  });
}

TEST(FormulaSystem, LoadingFormulasNeverActsAndTheyEvaluate) {
  TStationDir dir;
  ASSERT_TRUE(dir.WriteConfig("FORMULATEST"));
  const std::string marker = dir.Dir() + "/started-by-a-formula";
  ASSERT_TRUE(AddGuard(dir, marker));
  ASSERT_EQ(access(marker.c_str(), F_OK), -1) << "the edit itself ran a program";

  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "after a save");
    TStationProcess station(dir);
    ASSERT_TRUE(station.WaitReady()) << Describe(station);
    const std::string base =
        "curl -s --max-time 10 -u 'Admin:.' 'http://127.0.0.1:" + std::to_string(dir.HttpPort()) +
        "/brix/Guard/";
    // The computing formula evaluates: its result frame shows 41.
    const std::string result = Shell(base + "Calc-2'");
    EXPECT_NE(result.find(">41</textarea>"), std::string::npos) << result;
    // Its frameset holds the editor, the result and the side panel.
    const std::string frames = Shell(base + "Calc'");
    EXPECT_NE(frames.find("name=\"FrFormulaEdit\""), std::string::npos) << frames;
    EXPECT_NE(frames.find("name=\"FrFormulaSlide\""), std::string::npos);
    // The victim is still there, and its formula page shows the text.
    EXPECT_NE(Shell(base + "Victim'").find("alive"), std::string::npos);
    EXPECT_NE(Shell(base + "Kill-1'").find("VODDelete(&#39;..Victim&#39;)"), std::string::npos);
    EXPECT_EQ(station.Stop(), 0) << Describe(station);
    EXPECT_EQ(access(marker.c_str(), F_OK), -1) << "a formula started a program";
    EXPECT_EQ(dir.StoredFiles().count("Config.ini"), 1u) << "a formula deleted a file";
  }
  TStructureMap saved;
  ASSERT_TRUE(dir.ReadStructure(saved));
  EXPECT_EQ(saved[":brix.Guard.Victim"].Value, "alive");
  for (const TFormulaRow& f : Formulas(marker)) {
    const TStructureEntry& e = saved[":brix.Guard." + std::string(f.name)];
    EXPECT_EQ(e.ClassId, 16) << f.name;
    EXPECT_EQ(e.Value, f.text) << f.name;
  }
}

}  // namespace
