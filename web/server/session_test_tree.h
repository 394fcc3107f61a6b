// A station tree for the session and log-in tests: a root on a manual clock
// with a users folder ("User": Admin level 4, password ".") and the session
// folder ("Session"), started; and request buffers made as the driver
// makes them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kernel/lib/clock.h"
#include "tree/core/root.h"
#include "tree/users/user.h"
#include "tree/users/user_folder.h"
#include "tree/users/user_hooks.h"
#include "tree/values/typed_props.h"
#include "tree/values/variables.h"
#include "web/server/login.h"
#include "web/server/web_session.h"
#include "web/toolkit/html_buffer.h"

namespace session_test {

inline constexpr uint32_t kAddrA = 0x0A000001;  // 10.0.0.1
inline constexpr uint32_t kAddrB = 0x0A000002;

class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTypedPropertyClasses();
    RegisterVariableClasses();
    RegisterUserClasses();
    RegisterSessionClasses();
    UserHooks() = {};
    LoginThrottle().Reset();
    SessionGuessThrottle().Reset();
    SetLoginCheckHook(nullptr);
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
    UserHooks() = {};
    LoginThrottle().Reset();
    SessionGuessThrottle().Reset();
    SetLoginCheckHook(nullptr);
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
  // A request as the driver hands it over: path, query, method, address.
  std::unique_ptr<THTMLBuffer> Request(std::string_view path, std::string_view query = {},
                                       uint8_t method = kHttpGet, uint32_t address = kAddrA) {
    auto page = std::make_unique<THTMLBuffer>();
    page->RequestPath = std::string(path);
    page->QueryText = NormalizeQueryText(query);
    page->Method = method;
    page->Endpoints.RemoteAddress = address;
    page->ServedRoot = root.get();
    return page;
  }

  TManualClockSource clock;
  TNodRootPtr root;
  TNodFolderUser* users = nullptr;
  TNodSessionFolder* folder = nullptr;
};

}  // namespace session_test
