// Pages of the text and JSON block variables: the bytes go out unchanged,
// with the content type, charset and encoding lines their class asks for,
// and nothing for a user below the view level.
#include "web/pages/value_pages.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/lib/buffer.h"
#include "tree/values/variables.h"
#include "web/pages/page_registry.h"
#include "web/server/http_request.h"
#include "web/toolkit/page_test_support.h"

namespace {

using page_test::PageFixture;

// Gives each test the base fixture's page and folder, with the value pages registered. Blob makes
// a filled node, and Answer runs its page and joins header and body, so one string can be checked
// for both.
class ValuePagesTest : public PageFixture {
 protected:
  void SetUp() override {
    PageFixture::SetUp();
    InstallNodePageRegistry();
    RegisterValuePages();
  }
  void TearDown() override {
    // The pages were entered through free functions, not in the fixture, so they are taken back
    // here before the base tears down.
    RegisterNodePage(TNodVarBLOBText::StaticClass(), nullptr);
    RegisterNodePage(TNodVarBlobJson::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    PageFixture::TearDown();
  }
  TNodVarBLOB* Blob(const TNodClass& cls, const char* name, std::string_view bytes) {
    // The class must be TNodVarBLOB or derived from it, as the result of the cast is used without
    // a test.
    auto* node = NodCast<TNodVarBLOB>(folder->AddChild(cls, name, true));
    TBuffer b;
    b.AppendStr(bytes);
    node->AppendBuffer(&b);
    return node;
  }
  // The node's page: header and body as the driver would send them.
  std::string Answer(TNod* node) {
    page->Clear();
    node->HtmlPage(*page);
    TBuffer head;
    // The header is built after the page has run, because the page sets its content type, charset
    // and encoding while running.
    WriteResponseHeader(THttpAnswer{}, *page, head);
    return std::string(head.View()) + std::string(page->View());
  }
};

TEST_F(ValuePagesTest, ContentGoesOutUnchangedWithItsType) {
  // Nine bytes: markup characters, a line break and two bytes that are not text, so escaping or
  // newline conversion would show. The explicit length must match the literal.
  const std::string bytes = std::string("a<b>&\r\n\x1f\x8b", 9);
  TNod* text = Blob(TNodVarBLOBText::StaticClass(), "Txt", bytes);
  std::string answer = Answer(text);
  EXPECT_NE(answer.find("Content-Type: text/plain"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("<BODY"), std::string::npos);
  EXPECT_EQ(answer.substr(answer.size() - bytes.size()), bytes);

  auto* json = NodCast<TNodVarBlobJson>(Blob(TNodVarBlobJson::StaticClass(), "Js", "{\"a\":1}"));
  answer = Answer(json);
  EXPECT_NE(answer.find("application/json"), std::string::npos) << answer;
  EXPECT_NE(answer.find("utf-8"), std::string::npos);
  EXPECT_EQ(answer.find("gzip"), std::string::npos);
  EXPECT_EQ(answer.substr(answer.size() - 7), "{\"a\":1}");

  // Property 1 switches the gzip line on, while the body must remain the same 7 bytes.
  json->PropertyNode(1)->SetBoolean(true);
  answer = Answer(json);
  EXPECT_NE(answer.find("gzip"), std::string::npos) << answer;
  EXPECT_EQ(answer.substr(answer.size() - 7), "{\"a\":1}");
}

TEST_F(ValuePagesTest, NothingForAUserBelowTheViewLevel) {
  TNod* text = Blob(TNodVarBLOBText::StaticClass(), "Txt", "secret");
  text->SetViewLevel(3);
  // One level below the node's 3, so WriteContent returns after clearing the page.
  page->UserLevel = 2;
  page->Clear();
  text->HtmlPage(*page);
  EXPECT_EQ(page->Count(), 0u);
}

}  // namespace
