// The trend graph's request reading: arbitrary bytes as the URL query of a
// graph page (the move, mode and period keys of the control, "GrScale",
// "GrWidth", "GrHeight") with a session that remembers the window, then the
// graph drawn with a threshold and a grid track. The first byte picks the
// default period kind and whether the session already holds a window; an
// "@" in the query stands for the control's id, so the keys are reached.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "trends/graphs/trend_graph.h"
#include "web/toolkit/html_session_store.h"

namespace {

struct TMapStore : TWebSessionStore {
  uint32_t OpenSession(TNodUser*) override { return 1; }
  bool EndSession(uint32_t) override { return true; }
  TNod* SessionOwner(uint32_t) const override { return nullptr; }
  int32_t SessionCreatedAt(uint32_t) const override { return 0; }
  bool HasSessionVar(uint32_t, std::string_view name) const override {
    return vars.count(std::string(name)) != 0;
  }
  bool SetSessionVar(uint32_t, std::string_view name, std::string_view value) override {
    vars[std::string(name)] = std::string(value);
    return true;
  }
  bool GetSessionVar(uint32_t, std::string_view name, std::string& value) const override {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return false;
    value = it->second;
    return true;
  }
  bool DeleteSessionVar(uint32_t, std::string_view name) override {
    return vars.erase(std::string(name)) != 0;
  }
  std::string SessionToken(uint32_t) const override { return {}; }
  std::map<std::string, std::string> vars;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static TMapStore store;
  store.vars.clear();
  SetWebSessionStore(&store);
  TNodRoot* root = SharedGroupsRoot();
  THTMLBuffer page;
  page.ServedRoot = root;
  page.PageNode = root;
  page.SessionId = 3;
  page.UserLevel = 4;
  page.RequestPath = "/brix/GRAPH";
  page.Clear();
  const uint8_t kind = uint8_t(data[0] & 7);
  // The control id, known from a first control (the session then holds a
  // window unless bit 3 says otherwise).
  auto* probe = new THTMLCtrlGrphHTML(&page, root, nullptr, nullptr, 400, 300, 757382400, kind,
                                      "#FFFFFF", 10, true, true);
  const std::string id = probe->ControlId();
  page.FreeControls();
  if ((data[0] & 8) == 0) store.vars.clear();
  page.Clear();
  std::string query(reinterpret_cast<const char*>(data + 1), size - 1);
  for (size_t at = query.find('@'); at != std::string::npos; at = query.find('@', at + id.size()))
    query.replace(at, 1, id);
  page.QueryText = NormalizeQueryText(query);
  auto* graph = new THTMLCtrlGrphHTML(&page, root, nullptr, nullptr, 400, 300, 757382400, kind,
                                      "#FFFFFF", 10, true, true);
  TrackDescriptor threshold;
  threshold.Kind = kTrackThreshold;
  threshold.Level = 12.5;
  threshold.Label = "it's <L>";
  graph->AddTrace(threshold);
  TrackDescriptor grid;
  grid.Kind = kTrackGrid;
  grid.Maximum = 100;
  grid.Level = 0.5;
  graph->AddTrace(grid);
  graph->Render();
  page.FreeControls();
  ClearScriptSlots();
  SetWebSessionStore(nullptr);
  return 0;
}
