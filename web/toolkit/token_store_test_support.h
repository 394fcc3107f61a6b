// A session store for page tests and fuzz targets: one session, with a fixed
// request token, and nothing else (no variables, no owners). Enough for
// pages that check the token of a post.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "web/toolkit/html_session_store.h"

namespace page_test {

// The store's session and its token.
inline constexpr uint32_t kTestSession = 7;
inline constexpr const char* kTestToken = "0123456789abcdef0123456789abcdef";

struct TTokenStore : TWebSessionStore {
  explicit TTokenStore(uint32_t session = kTestSession, std::string token = kTestToken)
      : session_(session), token_(std::move(token)) {}
  uint32_t OpenSession(TNodUser*) override { return 0; }
  bool EndSession(uint32_t) override { return false; }
  TNod* SessionOwner(uint32_t) const override { return nullptr; }
  int32_t SessionCreatedAt(uint32_t) const override { return 0; }
  bool HasSessionVar(uint32_t, std::string_view) const override { return false; }
  bool SetSessionVar(uint32_t, std::string_view, std::string_view) override { return false; }
  bool GetSessionVar(uint32_t, std::string_view, std::string&) const override { return false; }
  bool DeleteSessionVar(uint32_t, std::string_view) override { return false; }
  std::string SessionToken(uint32_t id) const override {
    return id != 0 && id == session_ ? token_ : std::string();
  }

 private:
  uint32_t session_;
  std::string token_;
};

}  // namespace page_test
