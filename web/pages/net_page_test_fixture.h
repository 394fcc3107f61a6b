// The base of the network page tests: the dispatcher over a session tree
// with two sessions, English texts, the link classes, a host loop for the
// links and the network pages registered. Subclasses add their networks in
// SetUp after calling this one, and free what they registered before
// calling TearDown.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "kernel/host/host_loop.h"
#include "kernel/lib/dictionary.h"
#include "links/core/links_test_support.h"
#include "links/core/net_trace.h"
#include "web/pages/net_pages.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"

namespace net_page_test {

class NetPageFixture : public session_test::DispatchFixture<session_test::SessionFixture> {
 protected:
  void SetUp() override {
    DispatchFixture::SetUp();
    command_status = 200;  // every command is answered with a page
    SetLanguage(kLangEnglish);
    RegisterLinksCoreClasses();
    loop = THostLoop::Create();
    ASSERT_NE(loop, nullptr);
    SetLinkHostLoop(loop.get());
    InstallNodePageRegistry();
    RegisterNetPages();
  }
  void TearDown() override {
    SetDefaultNodePage(nullptr);
    root.reset();
    loop->DrainDeferred();
    SetLinkHostLoop(nullptr);
    loop.reset();
    SetNetTraceOn(false);
    SetLanguage(kLangFrench);
    DispatchFixture::TearDown();
  }
  // The network and its connection seen from level 1, changed from level 3.
  static void SetLevels(TNod* net, TNod* cnx) {
    for (TNod* n : {net, cnx}) {
      n->SetViewLevel(kUserLevelUser);
      n->SetEditLevel(kUserLevelInstaller);
    }
  }

  std::unique_ptr<THostLoop> loop;
};

}  // namespace net_page_test
