/*
 * Connects resources to the small-screen pages through one service object and a table that maps
 * resource classes to panel writers. The pages call the service with a plain node, which is cast
 * to a resource first; a failed cast gives a refusal, the node's own text or no panel. Panel
 * requests look up the table at that moment, so writers may be registered before or after the
 * service.
 */
#include "resources/small_screen/ppc_resource_parts.h"

#include <string>
#include <utility>
#include <vector>

#include "resources/ress_base.h"
#include "resources/ress_ids.h"
#include "tree/users/user.h"
#include "web/pages/small_screen_resources.h"
#include "web/toolkit/html_buffer.h"

namespace {

// Built on the first call, so a registration made during static initialisation still finds a
// constructed table.
std::vector<std::pair<const TNodClass*, TRessCommandPanelWriter>>& Writers() {
  static std::vector<std::pair<const TNodClass*, TRessCommandPanelWriter>> writers;
  return writers;
}

// The writer of the nearest class of the resource's chain.
TRessCommandPanelWriter PanelWriterOf(const TNodRess& resource) {
  const TNodClass* best = nullptr;
  TRessCommandPanelWriter writer = nullptr;
  for (const auto& [cls, w] : Writers()) {
    if (!resource.IsA(*cls)) continue;
    // Makes the result independent of registration order: a descendant's writer replaces its
    // base's, while a base met later fails this test.
    if (best == nullptr || cls->InheritsFrom(*best)) {
      best = cls;
      writer = w;
    }
  }
  return writer;
}

// The pages hand any node they list; only a resource is in service, may be
// commanded or has a panel.
class TRessSmallScreenResources : public TSmallScreenResources {
 public:
  bool InService(TNod* node) override {
    TNodRess* r = NodCast<TNodRess>(node);
    return r != nullptr && r->Running();
  }
  std::string StatusText(TNod* node) override {
    TNodRess* r = NodCast<TNodRess>(node);
    return r != nullptr ? r->StatusValueText() : node->AsText();
  }
  bool AllowsCommands(TNod* node) override {
    TNodRess* r = NodCast<TNodRess>(node);
    return r != nullptr && (r->Options() & kRessOptGroupCommands) != 0;
  }
  bool MayCommand(TNod* node, THTMLBuffer& page) override {
    TNodRess* r = NodCast<TNodRess>(node);
    return r != nullptr && r->MayCommand(page.UserLevel, NodCast<TNodUser>(page.User));
  }
  void WriteCommandPanel(TNod* node, THTMLBuffer& page) override {
    if (TNodRess* r = NodCast<TNodRess>(node)) HtmlRessCommandPanel(*r, page);
  }
};

}  // namespace

void RegisterRessCommandPanel(const TNodClass& cls, TRessCommandPanelWriter writer) {
  auto& writers = Writers();
  for (auto it = writers.begin(); it != writers.end(); ++it) {
    // Classes are matched by address and hold at most one row, so the loop can return right after
    // an erase has invalidated the iterator.
    if (it->first != &cls) continue;
    if (writer == nullptr)
      writers.erase(it);
    else
      it->second = writer;
    return;
  }
  if (writer != nullptr) writers.emplace_back(&cls, writer);
}

void HtmlRessCommandPanel(TNodRess& resource, THTMLBuffer& page) {
  if (TRessCommandPanelWriter writer = PanelWriterOf(resource)) writer(resource, page);
}

void RegisterSmallScreenResourceParts() {
  // Static because the pages keep using the object after this function returns.
  static TRessSmallScreenResources resources;
  SetSmallScreenResources(&resources);
}
