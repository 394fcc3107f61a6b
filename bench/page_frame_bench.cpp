// The page frame and the library files, in process:
// - a form page of 4 KB, 64 KB and 512 KB of body, in a new page buffer as
//   each request has, through BeginFormPage and EndPage (the head joined by swapping the two buffers' storage), beside
//   the same bytes put together with std::string (head, scripts, body tag,
//   body), the way one would write it without the frame;
// - a library file answer (the built-in common script, 9.7 KB), beside
//   reading the same bytes from a host file with std::ifstream as a static
//   file server would.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/embedded_files.h"
#include "tree/core/root.h"
#include "web/gui/library_files.h"
#include "web/toolkit/html_buffer.h"
#include "web/toolkit/html_frame.h"

namespace {

// One row of the body, about 100 bytes.
constexpr std::string_view kRow =
    "<tr><td class=\"cell\">Resource value</td><td style=\"text-align:right\">12.5</td></tr>\r";

struct TBenchTree {
  TBenchTree() {
    root = TNodRoot::CreateRoot();
    web = root->AddChild(TNodFolderWEB::StaticClass(), "WEB", false);
    page_node = root->AddChild(TNodFolder::StaticClass(), "Page", false);
    root->RunTasks();
  }
  TNodRootPtr root;
  TNod* web = nullptr;
  TNod* page_node = nullptr;
};

TBenchTree& Tree() {
  static TBenchTree tree;
  return tree;
}

void BM_FramePage(benchmark::State& state) {
  const size_t rows = size_t(state.range(0)) * 1024 / kRow.size();
  size_t size = 0;
  for (auto _ : state) {
    // A new page buffer per request, as the HTTP driver makes it.
    THTMLBuffer page;
    page.FormTitleBar = true;
    page.BeginFormPage("Bench page", 45874, false, true, 0, 18, ActionBit(kActionRefresh), 0,
                       Tree().page_node);
    for (size_t i = 0; i < rows; ++i) page.WriteMarkup(kRow);
    page.EndPage();
    size = page.Count();
    benchmark::DoNotOptimize(page.Data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_FramePage)->Arg(4)->Arg(64)->Arg(512);

void BM_StringPage(benchmark::State& state) {
  const size_t rows = size_t(state.range(0)) * 1024 / kRow.size();
  // The same pieces the frame writes, put together with strings.
  THTMLBuffer sample;
  sample.FormTitleBar = true;
  sample.BeginFormPage("Bench page", 45874, false, true, 0, 18, ActionBit(kActionRefresh), 0,
                       Tree().page_node);
  const std::string form_start(sample.View());
  sample.EndPage();
  const std::string whole(sample.View());
  const size_t body_at = whole.find("<BODY");
  const std::string head = whole.substr(0, body_at);
  const std::string body_tag = whole.substr(body_at, whole.find(">\r", body_at) + 2 - body_at);
  size_t size = 0;
  for (auto _ : state) {
    std::string body = form_start;
    for (size_t i = 0; i < rows; ++i) body += kRow;
    body += "</form>";
    std::string out = head;
    out += body_tag;
    out += body;
    out += "</body></html>";
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_StringPage)->Arg(4)->Arg(64)->Arg(512);

// A host file holding the common script's bytes.
constexpr uint32_t kCommonScript = 30249;

std::string HostFile() {
  const std::string path = "/tmp/page_frame_bench_common.js";
  std::ofstream out(path, std::ios::binary);
  const auto data = EmbeddedFileData(kCommonScript);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  return path;
}

void BM_LibFileAnswer(benchmark::State& state) {
  TNod* lib = Tree().web->ChildByName("LIB~JS");
  size_t size = 0;
  for (auto _ : state) {
    THTMLBuffer page;
    page.Arg = int32_t(kCommonScript);
    lib->HtmlPage(page);
    page.EndPage();
    size = page.Count();
    benchmark::DoNotOptimize(page.Data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_LibFileAnswer);

void BM_HostFileRead(benchmark::State& state) {
  const std::string path = HostFile();
  size_t size = 0;
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
  std::remove(path.c_str());
}
BENCHMARK(BM_HostFileRead);

}  // namespace

namespace {

// What a new page buffer costs by itself (made for every request).
void BM_NewPageBuffer(benchmark::State& state) {
  for (auto _ : state) {
    THTMLBuffer page;
    benchmark::DoNotOptimize(page.Data());
  }
}
BENCHMARK(BM_NewPageBuffer);

}  // namespace
