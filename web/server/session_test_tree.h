// A station tree for the session and log-in tests: a root on a manual clock
// with a users folder ("User": Admin level 4, password ".") and the session
// folder ("Session"), started; and request buffers made as the driver
// makes them.
//
// DispatchFixture<Tree> adds to any fixture that builds a tree with a users
// and a session folder what the page tests share: two sessions, requests
// through the dispatcher, the request token, and the table of cases of a
// command that only an editor's tokened POST carries out.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "kernel/lib/clock.h"
#include "tree/core/root.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"
#include "web/server/http_dispatch.h"
#include "web/server/login.h"
#include "web/server/web_session.h"
#include "web/toolkit/html_buffer.h"

namespace session_test {

inline constexpr uint32_t kAddrA = 0x0A000001;  // 10.0.0.1
inline constexpr uint32_t kAddrB = 0x0A000002;

// The classes of a tree with users and sessions.
inline void RegisterSessionTreeClasses() {
  RegisterTypedPropertyClasses();
  RegisterVariableClasses();
  RegisterUserClasses();
  RegisterSessionClasses();
}

// Forgets the process-wide log-in state a test leaves behind.
inline void ResetLoginState() {
  LoginThrottle().Reset();
  SessionGuessThrottle().Reset();
}

// A request as the driver hands it over: path, query, method, address.
inline std::unique_ptr<THTMLBuffer> MakeRequest(TNodRoot* root, std::string_view path,
                                                std::string_view query = {},
                                                uint8_t method = kHttpGet,
                                                uint32_t address = kAddrA) {
  auto page = std::make_unique<THTMLBuffer>();
  page->RequestPath = std::string(path);
  page->QueryText = NormalizeQueryText(query);
  page->Method = method;
  page->Endpoints.RemoteAddress = address;
  page->ServedRoot = root;
  return page;
}

class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSessionTreeClasses();
    ResetLoginState();
    KernelClock().SetSource(&clock);
    ClockTick();
    root = TNodRoot::CreateRoot();
    users = NodCast<TNodFolderUser>(root->AddChild(TNodFolderUser::StaticClass(), "User", false));
    folder = NodCast<TNodSessionFolder>(
        root->AddChild(TNodSessionFolder::StaticClass(), "Session", false));
    root->ApplyAction(kActStart);
    ASSERT_NE(users, nullptr);
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(SessionFolder(), folder);
  }
  void TearDown() override {
    root.reset();
    ResetLoginState();
    KernelClock().SetSource(nullptr);
  }

  void Advance(int64_t ms) {
    clock.Advance(ms);
    ClockTick();
  }
  // Advances the clock by whole seconds, one scheduler pass per 10 s.
  void RunFor(int32_t secs) {
    for (int32_t s = 0; s < secs; s += 10) {
      Advance(10000);
      root->RunTasks();
    }
  }
  TNodUser* Admin() const { return users->PrincipalUser(); }
  TNodUser* NewUser(std::string_view identity, uint8_t level, std::string_view password) {
    TNodUser* u = users->GetOrCreateUser(identity, level, false);
    if (u && !password.empty()) u->SetPassword(password);
    return u;
  }
  std::unique_ptr<THTMLBuffer> Request(std::string_view path, std::string_view query = {},
                                       uint8_t method = kHttpGet, uint32_t address = kAddrA) {
    return MakeRequest(root.get(), path, query, method, address);
  }

  TManualClockSource clock;
  TNodRootPtr root;
  TNodFolderUser* users = nullptr;
  TNodSessionFolder* folder = nullptr;
};

// The cases of a command that only an editor's tokened POST carries out,
// the refused ones first.
struct TTokenedPostCase {
  const char* name;
  bool editor;  // the editor's session, else the viewer's (below the edit level)
  uint8_t method;
  bool token;
  bool applies;
};
inline constexpr TTokenedPostCase kTokenedPostCases[] = {
    {"GET with the token", true, kHttpGet, true, false},
    {"POST without the token", true, kHttpPost, false, false},
    {"tokened POST below the edit level", false, kHttpPost, true, false},
    {"the editor's tokened POST", true, kHttpPost, true, true},
};

// Runs the cases in order: send(session, method, token) makes the request,
// applied() (or applied(the case), for checks of one case's answer) tells
// whether the command took effect. It must not have after a refused case,
// and must have after the editor's.
template <class Send, class Applied>
void ExpectOnlyTokenedPostApplies(uint32_t editor, uint32_t viewer, Send&& send,
                                  Applied&& applied) {
  for (const TTokenedPostCase& c : kTokenedPostCases) {
    SCOPED_TRACE(c.name);
    send(c.editor ? editor : viewer, c.method, c.token);
    if constexpr (std::is_invocable_v<Applied&, const TTokenedPostCase&>) {
      EXPECT_EQ(applied(c), c.applies);
    } else {
      EXPECT_EQ(applied(), c.applies);
    }
  }
}

// Page requests through the dispatcher with real sessions, over a fixture
// Tree whose tree (its `root`) holds a users folder and the session folder
// once built: the principal user's session (`admin`) and a viewer's
// session (`viewer`, below the edit level of the pages tested), and the
// answer of the last request (`answer`, `download`).
template <class Tree>
class DispatchFixture : public Tree {
 protected:
  void SetUp() override {
    RegisterSessionTreeClasses();
    ResetLoginState();
    Tree::SetUp();
  }
  void TearDown() override {
    Tree::TearDown();
    ResetLoginState();
  }

  // Opens the two sessions, once the tree is built; the viewer is the
  // user of that name, made with that level when there is none.
  void OpenSessions(std::string_view viewer_name, uint8_t viewer_level) {
    TNodFolderUser* users = TNodFolderUser::Instance();
    ASSERT_NE(users, nullptr);
    OpenSessions(users->GetOrCreateUser(viewer_name, viewer_level, false));
  }
  // The same with a viewer made by the test.
  void OpenSessions(TNodUser* viewer_user) {
    sessions = SessionFolder();
    TNodFolderUser* users = TNodFolderUser::Instance();
    ASSERT_NE(sessions, nullptr);
    ASSERT_NE(users, nullptr);
    ASSERT_NE(viewer_user, nullptr);
    admin = sessions->CreateSession(users->PrincipalUser())->Id();
    viewer = sessions->CreateSession(viewer_user)->Id();
  }

  // One request of the session through the dispatcher; the answer is kept.
  int16_t Dispatch(uint32_t id, uint8_t method, std::string_view path, std::string_view query,
                   std::string_view body, std::string_view host = {}) {
    auto page = MakeRequest(this->root.get(), path, query, method);
    page->HostHeader = std::string(host);
    page->WriteMarkup(body);
    return Dispatch(id, *page);
  }
  // The same for a request the test has made; the answer and its download
  // name are kept.
  int16_t Dispatch(uint32_t id, THTMLBuffer& page) {
    THttpDispatchContext context;
    context.ServedRoot = this->root.get();
    context.SessionId = id;
    const int16_t status = HttpDispatch(page, context).Status;
    answer = std::string(page.View());
    download = page.DownloadName;
    return status;
  }

  std::string Token(uint32_t id) const { return sessions->SessionToken(id); }
  // The fields with the session's token added.
  std::string WithToken(uint32_t id, std::string_view fields) const {
    return std::string(fields) + "&" + std::string(kSessionTokenKey) + "=" + Token(id);
  }

  // Sends the command's fields to path, with the session's token or
  // without: a form's fields (kInBody) travel in the body of a POST; a
  // link's (kInQuery) in the query of a POST, the token alone in its body.
  // A GET carries fields and token in its query (a followed link) and in a
  // body (which the dispatcher must drop). A query in path ("page?query")
  // is the page's own and goes with every request.
  enum TFieldsIn { kInBody, kInQuery };
  int16_t SendCommand(uint32_t id, uint8_t method, bool token, std::string_view path,
                      std::string_view fields, TFieldsIn in = kInBody) {
    const size_t mark = path.find('?');
    const std::string_view own = mark == std::string_view::npos ? "" : path.substr(mark + 1);
    path = path.substr(0, mark);
    const auto join = [](std::string_view a, std::string_view b) {
      return a.empty() || b.empty() ? std::string(a) + std::string(b)
                                    : std::string(a) + "&" + std::string(b);
    };
    const std::string sent = token ? WithToken(id, fields) : std::string(fields);
    if (method == kHttpGet) return Dispatch(id, method, path, join(own, sent), sent);
    if (in == kInBody) return Dispatch(id, method, path, own, sent);
    return Dispatch(id, method, path, join(own, fields), token ? WithToken(id, {}) : std::string());
  }

  // The cases of kTokenedPostCases for the command sent as fields to path
  // (see SendCommand), by the fixture's sessions or by the editor and the
  // viewer (below the command's level) given.
  template <class Applied>
  void ExpectOnlyTokenedPostApplies(std::string_view path, std::string_view fields,
                                    Applied&& applied, TFieldsIn in = kInBody) {
    ExpectOnlyTokenedPostApplies(admin, viewer, path, fields, applied, in);
  }
  template <class Applied>
  void ExpectOnlyTokenedPostApplies(uint32_t editor, uint32_t low, std::string_view path,
                                    std::string_view fields, Applied&& applied,
                                    TFieldsIn in = kInBody) {
    session_test::ExpectOnlyTokenedPostApplies(
        editor, low,
        [&](uint32_t id, uint8_t method, bool token) {
          const int16_t status = SendCommand(id, method, token, path, fields, in);
          if (command_status != 0) {
            EXPECT_EQ(status, command_status);
          }
        },
        applied);
  }

  // The same for a command that changes what value() reads from before to
  // after: a refused case leaves it at before.
  template <class Value>
  using TValueOf = std::decay_t<std::invoke_result_t<Value&>>;
  template <class Value>
  void ExpectOnlyTokenedPostChanges(std::string_view path, std::string_view fields,
                                    Value&& value, const TValueOf<Value>& before,
                                    const TValueOf<Value>& after, TFieldsIn in = kInBody) {
    ExpectOnlyTokenedPostChanges(admin, viewer, path, fields, value, before, after, in);
  }
  template <class Value>
  void ExpectOnlyTokenedPostChanges(uint32_t editor, uint32_t low, std::string_view path,
                                    std::string_view fields, Value&& value,
                                    const TValueOf<Value>& before, const TValueOf<Value>& after,
                                    TFieldsIn in = kInBody) {
    ASSERT_NE(before, after);
    ASSERT_EQ(value(), before);
    ExpectOnlyTokenedPostApplies(
        editor, low, path, fields,
        [&] {
          const TValueOf<Value> now = value();
          if (now != after) {
            EXPECT_EQ(now, before);
          }
          return now == after;
        },
        in);
  }

  TNodSessionFolder* sessions = nullptr;
  uint32_t admin = 0;
  uint32_t viewer = 0;
  std::string answer;
  std::string download;
  // The status every request of ExpectOnlyTokenedPostApplies must get;
  // 0: not checked.
  int16_t command_status = 0;
};

}  // namespace session_test
