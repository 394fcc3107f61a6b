// A synoptic page of 200 actors, as a browser asks for it: the view layer
// (argument 5: the form, the page scripts and every actor's div) and one
// periodic refresh answer (argument 6: every actor's refresh lines). The
// actors: 50 node-bound numbers, 50 texts and 50 inputs on string
// variables, and 50 buttons; refresh period 1 s. The cost per actor is the
// time divided by 200 (bench/README.md).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/bench_station.h"
#include "kernel/lib/number_text.h"
#include "synoptics/actors/actor_button.h"
#include "synoptics/actors/actor_ids.h"
#include "synoptics/actors/actor_nod.h"
#include "synoptics/actors/actor_text.h"
#include "synoptics/pages/synoptic_page.h"
#include "tree/values/variables.h"
#include "web/controls/actor_controls.h"
#include "web/toolkit/html_buffer.h"

namespace {

constexpr int kPerKind = 50;

// The page and its 200 actors, built once on top of the bench station. The actors read variables
// kept under PUB, outside the page's own node.
struct TSynopticStation {
  TBenchStation st;
  TNodSynoptique* syn = nullptr;

  TSynopticStation() {
    InstallDefaultActorControl();
    TNod* brix = st.root->FindByPath(":brix");
    TNod* pub = brix->AddChild(TNodFolder::StaticClass(), "PUB", true);
    syn = NodCast<TNodSynoptique>(brix->AddChild(TNodSynoptique::StaticClass(), "SYN_1", true));
    syn->SetChildLong(kSynPropRefresh, 1);
    for (int i = 0; i < kPerKind; ++i) {
      const std::string n = IntToText(i);
      TNod* level = pub->AddChild(TNodVarLong::StaticClass(), "Level" + n, true);
      TNod* label = pub->AddChild(TNodVarString::StaticClass(), "Label" + n, true);
      level->SetLong(1000 + i);
      // The angle brackets put characters that are special in HTML into the value, so the texts
      // and inputs bound to it do not carry plain letters only.
      label->SetText("Pump <" + n + "> running");
      // Rows are 20 apart and a new column starts after 25: i = 30 gives top 100, left 200. The
      // offsets passed to place() are 400 apart, so the second column of one kind falls between
      // two kinds and no two actors share a position.
      const int16_t top = int16_t(20 * (i % 25)), left = int16_t(200 * (i / 25));
      auto place = [&](TNod* actor, int16_t dx) {
        actor->SetChildLong(kActPropTop, top);
        actor->SetChildLong(kActPropLeft, int16_t(left + dx));
      };
      auto* nod = NodCast<TNodWebActNOD>(syn->AddChild(TNodWebActNOD::StaticClass(), "O" + n, true));
      // The number is bound to its node directly, while the text and the input below find theirs
      // by the full path written as text. Both name the same label variable.
      nod->SetBoundNode(level);
      nod->PropertyNode(17)->SetSmall(kCtlTextDisplay);
      place(nod, 0);
      TNod* text = syn->AddChild(TNodWebActStatic::StaticClass(), "T" + n, true);
      text->PropertyNode(14)->PropertyNode(1)->SetText(label->FullPath());
      place(text, 400);
      TNod* input = syn->AddChild(TNodWebActInput::StaticClass(), "I" + n, true);
      input->PropertyNode(14)->PropertyNode(1)->SetText(label->FullPath());
      place(input, 800);
      TNod* button = syn->AddChild(TNodWebActBouton::StaticClass(), "B" + n, true);
      button->SetChildLong(15, kButtonRefresh);
      place(button, 1200);
    }
    // IDs are given once all nodes exist, and one pass runs before the first page is asked for.
    st.root->AssignMissingIDs();
    st.Pass();
  }
};

TSynopticStation& Station() {
  static TSynopticStation station;
  return station;
}

// Station() is called before the timed loop, so building the tree is not measured. Each iteration
// starts from a new buffer, and page_bytes keeps the size of the last answer.
void Answer(benchmark::State& state, int32_t arg) {
  TSynopticStation& s = Station();
  size_t bytes = 0;
  for (auto _ : state) {
    THTMLBuffer page;
    page.SessionId = 0;
    page.UserLevel = 4;
    page.CanEdit = true;
    page.ServedRoot = s.st.root.get();
    page.PageNode = page.FormNode = s.syn;
    page.Arg = arg;
    page.Clear();
    s.syn->HtmlPage(page);
    page.EndPage();
    bytes = page.Count();
  }
  state.counters["actors"] = 4 * kPerKind;
  state.counters["page_bytes"] = double(bytes);
}

void BM_SynopticViewLayer(benchmark::State& state) { Answer(state, 5); }
BENCHMARK(BM_SynopticViewLayer)->Unit(benchmark::kMicrosecond);

void BM_SynopticRefresh(benchmark::State& state) { Answer(state, 6); }
BENCHMARK(BM_SynopticRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
