/*
 * Connects the synoptic actors to the trend drawing: calls made through the TGraphActorServices
 * interface reach one shared object here, which passes them on to the grapher frame or to the
 * renderer of a preparation. The shared object keeps no state between calls; what belongs to one
 * drawing travels in a context built for that call. InstallGraphActorServices hands the object
 * over and has to run before an actor can draw through it.
 */
#include "trends/graphs/graph_actor_services.h"

#include "synoptics/actors/actor_graph.h"
#include "trends/graphs/grapher_service.h"
#include "trends/graphs/graph_prep.h"
#include "web/controls/grid.h"

namespace {

// The actor as the graph's web-actor context: its navigation links report
// clicks on the actor's element to its page, with the token of the request
// the graph is drawn for.
class TActorGraphContext : public TGridActorContext {
 public:
  TActorGraphContext(TNodWebActeur& actor, const THTMLBuffer& page) : actor_(actor), page_(page) {}
  uint8_t Mode() const override { return 0; }
  const TWebStyleRec& Style() const override { return style_; }
  int32_t ParentNodeId() const override {
    return actor_.Page() != nullptr ? actor_.Page()->NodId() : 0;
  }
  std::string ItemURL(int kind) const override { return actor_.ItemURL(page_, kind); }
  std::string ElementId(int kind) const override { return actor_.ElementId(kind); }

 private:
  // Both are references, so a context must not outlive the call that received the actor and the
  // page.
  TNodWebActeur& actor_;
  const THTMLBuffer& page_;
  TWebStyleRec style_;
};

class TGraphServices : public TGraphActorServices {
 public:
  void HtmlGraph5(THTMLBuffer& page, std::string_view trace_path, std::string_view prep_filter,
                  uint8_t follow, bool read_only, bool navigation_hidden,
                  bool legend_hidden) override {
    GrapherFrame(page, trace_path, prep_filter, follow, read_only, navigation_hidden,
                 legend_hidden);
  }
  bool IsPreparation(const TNod* node) const override {
    return node != nullptr && node->IsA(TNodGrphPrep::StaticClass());
  }
  void HtmlPreparationGraph(THTMLBuffer& page, TNod* owner, TNodWebActeur& actor, TNod* prep,
                            bool footer, bool header, int32_t height, int32_t width) override {
    TActorGraphContext context(actor, page);
    // The header goes before the footer here, the reverse of this method's own parameters; both
    // are bool, so a mix-up would still compile.
    TNodGrphPrep::RenderGraph(page, owner, &context, NodCast<TNodGrphPrep>(prep), header, footer,
                              height, width, actor.Index());
  }
};

TGraphServices g_services;

}  // namespace

void InstallGraphActorServices() { SetGraphActorServices(&g_services); }
