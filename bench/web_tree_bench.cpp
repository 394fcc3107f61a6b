// The web tree control over 5,000 nodes: filling the items from the node
// tree (AddNodTree), building the item text, and the whole render into a
// page (item text and script call). Side by side, what a page would
// otherwise send: the same items as a nested JSON array written into a
// std::string by a plain recursive writer (no length fields to patch).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/number_text.h"
#include "tree/core/root.h"
#include "tree/values/variables.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_text.h"
#include "web/toolkit/html_tree.h"

namespace {

constexpr int kFolders = 50;
constexpr int kPerFolder = 99;  // 50 folders + 4,950 variables = 5,000 nodes

struct TBenchTree {
  TNodRootPtr root;
  TNod* top = nullptr;
};

TBenchTree& Tree() {
  static TBenchTree tree;
  if (!tree.root) {
    tree.root = TNodRoot::CreateRoot();
    tree.top = tree.root->AddChild(TNodFolder::StaticClass(), "brix", false);
    for (int f = 0; f < kFolders; ++f) {
      TNod* folder =
          tree.top->AddChild(TNodFolder::StaticClass(), "Folder " + IntToText(f), false);
      for (int i = 0; i < kPerFolder; ++i)
        folder->AddChild(TNodVarLong::StaticClass(), "Point_" + IntToText(i), false);
    }
    tree.root->RunTasks();
  }
  return tree;
}

// A page, with a tree of every node below the top folder.
struct TFilled {
  THTMLBuffer page;
  THTMLTree* tree = nullptr;
  TFilled() {
    page.ServedRoot = Tree().root.get();
    page.SessionId = 1234567;
    SetCurrentPageBuffer(&page);
    tree = new THTMLTree(&page, Tree().top, nullptr, "C_00010001", "WMain", true, true);
    tree->AddNodTree(nullptr, Tree().top, false, 0, TNod::StaticClass());
  }
};

void BM_FillItems(benchmark::State& state) {
  Tree();
  for (auto _ : state) {
    TFilled filled;
    benchmark::DoNotOptimize(filled.tree->ItemCount());
  }
  state.SetItemsProcessed(state.iterations() * 5001);
}
BENCHMARK(BM_FillItems)->Unit(benchmark::kMillisecond);

void BM_ItemText(benchmark::State& state) {
  TFilled filled;
  size_t bytes = 0;
  for (auto _ : state) {
    int32_t depth = 0;
    auto text = filled.tree->BuildItemText(depth);
    bytes = text->Count();
    benchmark::DoNotOptimize(text->Data());
  }
  state.counters["bytes"] = double(bytes);
  state.SetItemsProcessed(state.iterations() * filled.tree->ItemCount());
}
BENCHMARK(BM_ItemText)->Unit(benchmark::kMillisecond);

void BM_Render(benchmark::State& state) {
  TFilled filled;
  for (auto _ : state) {
    filled.page.TBuffer::Clear();
    ClearScriptSlots();
    filled.tree->Render();
    benchmark::DoNotOptimize(ScriptSlot(1)->Count());
  }
  state.SetItemsProcessed(state.iterations() * filled.tree->ItemCount());
}
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond);

// The alternative: [["caption","link","key",icon,style,open,selected,[children]],...]
void WriteJson(std::string& out, const TTreeItem* first) {
  out += '[';
  for (const TTreeItem* item = first; item; item = item->NextSibling) {
    if (item != first) out += ',';
    out += "[\"";
    out += JSEscape(HtmlEscapeText(item->Caption), false);
    out += "\",\"";
    out += JSEscapeUrl(item->Link);
    out += "\",\"";
    out += JSEscape(item->Key, false);
    out += "\",";
    out += IntToText(int32_t(item->Icon));
    out += ',';
    out += IntToText(item->Style);
    out += item->Open ? ",1" : ",0";
    out += item->Selected ? ",1," : ",0,";
    WriteJson(out, item->FirstChild);
    out += ']';
  }
  out += ']';
}

void BM_JsonText(benchmark::State& state) {
  TFilled filled;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    WriteJson(out, filled.tree->FirstRoot());
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = double(bytes);
  state.SetItemsProcessed(state.iterations() * filled.tree->ItemCount());
}
BENCHMARK(BM_JsonText)->Unit(benchmark::kMillisecond);

}  // namespace
