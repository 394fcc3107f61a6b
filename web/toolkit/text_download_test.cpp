#include "web/toolkit/text_download.h"

#include <gtest/gtest.h>

#include "kernel/lib/link_params.h"
#include "web/toolkit/page_test_support.h"

namespace {

using TextDownload = page_test::PageFixture;

// What the page held before goes; the text is the whole answer, byte for
// byte, named as asked.
TEST_F(TextDownload, TextReplacesThePageAndIsNamed) {
  struct Case {
    bool dated;
    std::string_view extension;
    std::string name_end;
  } cases[] = {{false, "Txt", "JRNL.Txt"}, {true, "csv", " JRNL.csv"}, {false, "", "JRNL"}};
  for (const auto& c : cases) {
    page->Clear();
    page->WriteMarkup("<table><tr><td>half a page");
    WriteTextDownload(*page, "JRNL", c.dated, c.extension, "a\tb\r\n<c>\r\n");
    EXPECT_EQ(Out(), "a\tb\r\n<c>\r\n") << c.name_end;
    EXPECT_EQ(page->ContentCode, kContentTextPlain);
    EXPECT_FALSE(page->RawAnswer);
    const std::string& name = page->DownloadName;
    ASSERT_GE(name.size(), c.name_end.size());
    EXPECT_EQ(name.substr(name.size() - c.name_end.size()), c.name_end);
    // "yyyy_mm_dd " before the name when dated.
    EXPECT_EQ(name.size(), c.name_end.size() + (c.dated ? 10 : 0)) << name;
  }
}

}  // namespace
