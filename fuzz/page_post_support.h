// Set-up shared by the fuzz targets that post arbitrary bytes to a link
// node's page: the host loop the links run on, a session store whose one
// session holds the test token, and a POST from that session at level 4
// whose body is the token, then the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/host/host_loop.h"
#include "links/core/link_runtime.h"
#include "tree/core/root.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_session_store.h"
#include "web/toolkit/token_store_test_support.h"

namespace page_post_fuzz {

inline constexpr uint32_t kSession = 1;

// Made once per target: registers the target's classes, then sets up the
// loop and the session store.
struct TLinkPageSetup {
  explicit TLinkPageSetup(void (*register_classes)()) : store(kSession) {
    register_classes();
    loop = THostLoop::Create();
    SetLinkHostLoop(loop.get());
    SetWebSessionStore(&store);
  }
  page_test::TTokenStore store;
  std::unique_ptr<THostLoop> loop;
};

// The request's fields: the page of node, its tab arg, from the session.
inline void BeginPost(THTMLBuffer& page, TNodRoot& root, TNod& node, int32_t arg) {
  page.ServedRoot = &root;
  page.SessionId = kSession;
  page.UserLevel = 4;
  page.CanEdit = true;
  page.Method = kHttpPost;
  page.Arg = arg;
  page.PageNode = &node;
}

// The body: the session's token, then the bytes; scanned as the server does.
inline void PostBody(THTMLBuffer& page, const uint8_t* data, size_t size) {
  page.WriteMarkup("VTOK=" + std::string(page_test::kTestToken) + "&");
  page.AppendBytes(data, uint32_t(size));
  page.ScanRequest();
}

}  // namespace page_post_fuzz
