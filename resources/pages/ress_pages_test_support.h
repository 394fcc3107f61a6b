// What the tests of resource pages share: the node pages installed, the
// resource folder viewable from level 1 and editable from level 3, an
// administrator's and a viewer's session, and requests of a resource's
// sections through the HTTP dispatcher.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kernel/lib/dictionary.h"
#include "resources/pages/ress_pages.h"
#include "web/pages/page_registry.h"
#include "web/server/session_test_tree.h"
#include "web/toolkit/node_page.h"

namespace ress_test {

template <class Tree>
class RessPagesFixture : public session_test::DispatchFixture<Tree> {
 protected:
  using Base = session_test::DispatchFixture<Tree>;

  void SetUp() override {
    Base::SetUp();
    InstallNodePageRegistry();
    RegisterRessPages();
    this->folder->SetViewLevel(1);
    this->folder->SetEditLevel(3);
    this->OpenSessions("Viewer", 2);
  }
  void TearDown() override {
    RegisterNodePage(TNodRess::StaticClass(), nullptr);
    SetDefaultNodePage(nullptr);
    Base::TearDown();
  }
  int16_t Get(uint32_t id, TNod* node, int32_t arg) {
    return this->Dispatch(id, kHttpGet, node->WebPath() + "-" + std::to_string(arg), {}, {});
  }
  int16_t Post(uint32_t id, TNod* node, int32_t arg, std::string_view body) {
    return this->Dispatch(id, kHttpPost, node->WebPath() + "-" + std::to_string(arg), {}, body);
  }
  size_t Count(std::string_view text) const {
    size_t n = 0;
    for (size_t at = this->answer.find(text); at != std::string::npos;
         at = this->answer.find(text, at + 1))
      ++n;
    return n;
  }
  bool Has(std::string_view text) const { return this->answer.find(text) != std::string::npos; }
  // A text as the page may write it: as it stands, or HTML-escaped with
  // its blanks as they are or as &nbsp;.
  bool HasText(std::string_view text) const {
    std::string plain;
    std::string spaced;
    for (char c : text) {
      const std::string e = c == '\'' ? std::string("&#39;")
                            : c == '"' ? std::string("&quot;")
                            : c == '&' ? std::string("&amp;")
                                       : std::string(1, c);
      plain += e;
      spaced += c == ' ' ? std::string("&nbsp;") : e;
    }
    return Has(text) || Has(plain) || Has(spaced);
  }
  bool HasText(uint32_t id) const { return HasText(GetLangText(id)); }
};

}  // namespace ress_test
