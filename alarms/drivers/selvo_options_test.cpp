// The Selvo connection's protocol rows on its page: "Rights of user SYSTEM"
// for an answering connection, in French and English, and no such row for
// a connection that calls.
#include <gtest/gtest.h>

#include <string>

#include "alarms/drivers/selvo_driver.h"
#include "kernel/lib/dictionary.h"
#include "links/core/links_test_support.h"
#include "links/core/protocol_registry.h"
#include "tree/core/class_registry.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Gives each test a links tree in which the Selvo protocol and the test connection class are
// registered, and turns a connection of a chosen mode into the HTML of its protocol rows. Rows
// leaves the connection it made as a child of root, so the test deletes the last child before it
// asks for the next one.
class SelvoOptions : public links_test::LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    RegisterNodClass(links_test::TTestConnexion::StaticClass());
    RegisterSelvoProtocol();
  }
  void TearDown() override {
    // The loop over languages ends on English; French is put back so that the choice does not
    // outlive the test.
    SetLanguage(kLangFrench);
    LinkFixture::TearDown();
  }
  std::string Rows(uint8_t mode) {
    auto* cnx = NodCast<TNodConnexion>(
        root->AddChild(links_test::TTestConnexion::StaticClass(), "Selvo" + std::to_string(mode), true));
    EXPECT_NE(cnx, nullptr);
    if (cnx == nullptr) return {};
    cnx->Setup(false, 2, ":", "", "", kProtocolSelvoNumber, mode);
    THTMLBuffer rows;
    rows.PageNode = cnx;
    ProtocolClass(kProtocolSelvoNumber).OptionText(cnx, rows);
    return std::string(rows.View());
  }
};

TEST_F(SelvoOptions, OnlyAnAnsweringConnectionOffersTheRightsOfUserSystem) {
  struct Case {
    uint8_t language;
    const char* caption;
  } cases[] = {
      {kLangFrench, "Droits&nbsp;de&nbsp;l&#39;utilisateur&nbsp;SYSTEM"},
      {kLangEnglish, "Rights&nbsp;of&nbsp;user&nbsp;SYSTEM"},
  };
  for (const Case& c : cases) {
    SetLanguage(c.language);
    for (uint8_t mode : {kCnxModeMultiServer, kCnxModeMonoServer, kCnxModeNone}) {
      const std::string rows = Rows(mode);
      // The mode is a uint8_t, which a stream would print as a character; int() shows its number
      // on failure.
      EXPECT_NE(rows.find(c.caption), std::string::npos) << int(mode) << rows;
      root->DeleteChild(root->LastChild());
    }
    EXPECT_EQ(Rows(kCnxModeCustomer), "");
    root->DeleteChild(root->LastChild());
  }
}

}  // namespace
