#include "web/toolkit/html_frame.h"

#include <gtest/gtest.h>

#include "web/toolkit/page_test_support.h"

namespace {

using FramePage = page_test::PageFixture;

TEST_F(FramePage, EmptyPageLinksCommonScriptAndWjsLib) {
  page->BeginPage("T", 0, false, 4);
  const std::string out = Finish();
  EXPECT_NE(out.find("/WEB/LIB.js-30249?_=10.2.3_747964800"), std::string::npos);
  EXPECT_NE(out.find("/WEB/LIB.js-435733"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 14), "</body></html>");
}

}  // namespace
