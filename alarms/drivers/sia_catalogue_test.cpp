#include "alarms/drivers/sia_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kernel/lib/buffer.h"
#include "tree/system/memory_hard_for_tests.h"

namespace {

// The profile directory in memory.
class TProfileHard : public TMemoryHard {
 public:
  bool FileRead(std::string_view name, TBuffer* buffer) override {
    auto it = files.find(std::string(name));
    if (it == files.end() || buffer == nullptr) return false;
    buffer->Clear();
    buffer->AppendStr(it->second);
    return true;
  }

 protected:
  friend class THard;
  TProfileHard() = default;
};

TEST(SiaCatalogue, TheBuiltInCatalogueHoldsTheAgentsCodesInGroups) {
  const TSiaCatalogue cat = SiaLoadCatalogue();
  ASSERT_GE(cat.groups.size(), 5u);
  std::set<std::string> codes;
  for (const TSiaCatalogueCode& c : cat.codes) {
    // Only two-letter codes: the agent stores nothing else.
    EXPECT_EQ(c.code.size(), 2u) << c.line;
    EXPECT_FALSE(c.description.empty()) << c.line;
    EXPECT_TRUE(codes.insert(c.code).second) << "twice: " << c.code;
  }
  // The codes a new member and a resource outside the set go out with.
  for (const char* code : {"UA", "UR", "BA", "BR", "FA", "FR", "RP"}) EXPECT_TRUE(codes.count(code)) << code;
  // Every alarm of a pair has its restore in the same group.
  const std::pair<const char*, const char*> pairs[] = {{"BA", "BR"}, {"FA", "FR"}, {"PA", "PR"}, {"UA", "UR"},
                                                       {"TA", "TR"}, {"AT", "AR"}};
  for (const auto& [alarm, restore] : pairs) {
    uint32_t ga = 0, gr = 0;
    for (const TSiaCatalogueCode& c : cat.codes) {
      if (c.code == alarm) ga = c.group;
      if (c.code == restore) gr = c.group;
    }
    EXPECT_NE(ga, 0u);
    EXPECT_EQ(ga, gr) << alarm << "/" << restore;
  }
}

TEST(SiaCatalogue, AProfileFileReplacesTheBuiltInOne) {
  auto hard = THard::Create<TProfileHard>();
  EXPECT_GT(SiaLoadCatalogue().codes.size(), 20u);
  hard->files["SIA.VPF"] = "[Ours]\r\nXA|Our alarm\r\n";
  const TSiaCatalogue cat = SiaLoadCatalogue();
  ASSERT_EQ(cat.groups.size(), 1u);
  EXPECT_EQ(cat.groups[0], "Ours");
  ASSERT_EQ(cat.codes.size(), 1u);
  EXPECT_EQ(cat.codes[0].code, "XA");
  EXPECT_EQ(cat.codes[0].description, "Our alarm");
}

TEST(SiaCatalogue, ReadsLinesAsTheyComeAndStaysBounded) {
  struct Case {
    const char* text;
    size_t groups;
    size_t codes;
    const char* first_code;
  };
  const Case cases[] = {
      {"", 0, 0, ""},
      // Codes before any group are left out; comments and blanks skipped.
      {"XA|before\n; note\n\n[G]\n  BA | Burglary  \n", 1, 1, "BA"},
      // A group without closing bracket keeps its text; a line without "|"
      // is a code without description; an empty code is skipped.
      {"[Open\nBA\n|nothing\n", 1, 1, "BA"},
      // A long code is cut to what the explorer carries.
      {"[G]\nABCDEFGHIJ|long\n", 1, 1, "ABCDEFG"},
  };
  for (const Case& c : cases) {
    const TSiaCatalogue cat = SiaReadCatalogue(c.text);
    EXPECT_EQ(cat.groups.size(), c.groups) << c.text;
    ASSERT_EQ(cat.codes.size(), c.codes) << c.text;
    if (c.codes > 0) EXPECT_EQ(cat.codes[0].code, c.first_code) << c.text;
  }
  EXPECT_EQ(SiaReadCatalogue("[Open\nBA").groups[0], "Open");
  EXPECT_EQ(SiaReadCatalogue("[G]\nBA\n").codes[0].description, "");

  // Many groups and codes: reading stops at the bounds.
  std::string many;
  for (int i = 0; i < 600; ++i) many += "[G" + std::to_string(i) + "]\n";
  EXPECT_EQ(SiaReadCatalogue(many).groups.size(), kSiaGroupsMost);
  std::string codes = "[G]\n";
  for (int i = 0; i < 5000; ++i) codes += "C" + std::to_string(i % 100) + "|x\n";
  EXPECT_EQ(SiaReadCatalogue(codes).codes.size(), kSiaCodesMost);
  // A line longer than 255 characters is cut.
  const TSiaCatalogue one = SiaReadCatalogue("[G]\nBA|" + std::string(1000, 'x') + "\n");
  ASSERT_EQ(one.codes.size(), 1u);
  EXPECT_EQ(one.codes[0].line.size(), kSiaLineMost);
}

TEST(SiaCatalogue, FindsByGroupAndByTextInTheWholeLine) {
  const TSiaCatalogue cat = SiaReadCatalogue("[Fire]\nFA|Fire Alarm\nFR|Fire Restoral\n[Burglary]\nBA|Burglary Alarm\n");
  EXPECT_EQ(cat.Find(0, "").size(), 3u);
  EXPECT_EQ(cat.Find(1, "").size(), 2u);
  EXPECT_EQ(cat.Find(2, "").size(), 1u);
  EXPECT_EQ(cat.Find(0, "alarm").size(), 2u);
  EXPECT_EQ(cat.Find(1, "ALARM").size(), 1u);
  // The code is part of the line the search reads.
  ASSERT_EQ(cat.Find(0, "fr|").size(), 1u);
  EXPECT_EQ(cat.Find(0, "fr|")[0]->code, "FR");
  EXPECT_TRUE(cat.Find(3, "").empty());
}

}  // namespace
