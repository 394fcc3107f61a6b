// Requests bound to a session through the dispatcher: property values named
// in the query of a POST are set only when the post carries the session's
// token, like the values of its body.
#include <gtest/gtest.h>

#include <string>

#include "tree/values/variables.h"
#include "web/server/http_dispatch.h"
#include "web/server/session_test_tree.h"

namespace {

class DispatchSessionTest : public session_test::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    site = root->AddChild(TNodFolder::StaticClass(), "Site", false);
    value = site->AddChild(TNodVarLong::StaticClass(), "V", false);
    root->ApplyAction(kActStart);
    site->SetViewLevel(1);
    site->SetEditLevel(1);
    value->SetLong(1);
    session = folder->CreateSession(Admin())->Id();
  }
  void Post(std::string_view query, std::string_view body) {
    auto page = Request("/Site", query, kHttpPost);
    page->WriteMarkup(body);
    THttpDispatchContext context;
    context.ServedRoot = root.get();
    context.SessionId = session;
    HttpDispatch(*page, context);
  }

  TNod* site = nullptr;
  TNod* value = nullptr;
  uint32_t session = 0;
};

TEST_F(DispatchSessionTest, QueryValuesOfAPostNeedTheSessionToken) {
  const std::string query = value->FullPath() + "=5";
  Post(query, "");
  EXPECT_EQ(value->AsLong(), 1) << "no token";
  Post(query, "VTOK=00000000000000000000000000000000&");
  EXPECT_EQ(value->AsLong(), 1) << "wrong token";
  Post(query, "VTOK=" + folder->SessionToken(session) + "&");
  EXPECT_EQ(value->AsLong(), 5) << "the session's token";
}

}  // namespace
