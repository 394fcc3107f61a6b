// The browser interface's opening, in process: the frameset document and
// its frames (logo, title, menu bar with 12 entries, right panel, welcome),
// six answers in new page buffers as six requests would have them, beside
// copying the same finished bytes into std::string, as a server of prebuilt
// static pages would answer them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kernel/lib/clock.h"
#include "tree/core/root.h"
#include "web/gui/gui_menu.h"
#include "web/gui/gui_node.h"
#include "web/gui/skins.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"

namespace {

constexpr int32_t kFrameArgs[] = {0, 256, 512, 768, 1024, 1280};

struct TBenchTree {
  TBenchTree() {
    root = TNodRoot::CreateRoot();
    TNod* brix = root->AddChild(TNodFolder::StaticClass(), "brix", false);
    gui = brix->AddChild(TNodGUI::StaticClass(), "GUI", false);
    root->RunTasks();
    for (int i = 0; i < 12; ++i)
      RegisterGUIMenuItem(uint16_t(0x0100 * (1 + i % 3)), 1, uint8_t(i % 3), 3054, brix, i, false,
                          nullptr);
  }
  TNodRootPtr root;
  TNod* gui = nullptr;
};

TBenchTree& Tree() {
  static TBenchTree tree;
  return tree;
}

std::string Answer(int32_t arg) {
  THTMLBuffer page;
  page.ServedRoot = Tree().root.get();
  page.SessionId = 12345;
  page.UserLevel = 4;
  page.RenderNodPage(Tree().gui, arg);
  page.EndPage();
  std::string out(page.View());
  ClearScriptSlots();
  return out;
}

void BM_GUIOpening(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (int32_t arg : kFrameArgs) bytes += Answer(arg).size();
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_GUIOpening)->Unit(benchmark::kMicrosecond);

void BM_StaticOpening(benchmark::State& state) {
  std::vector<std::string> answers;
  for (int32_t arg : kFrameArgs) answers.push_back(Answer(arg));
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const std::string& a : answers) {
      std::string copy(a);
      benchmark::DoNotOptimize(copy.data());
      bytes += copy.size();
    }
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_StaticOpening)->Unit(benchmark::kMicrosecond);

}  // namespace

