// The console's views of the scheduler: NODTSK (the root's task list with
// each node's longest run and cycle count) and NODLAST (the nodes made
// last). Both print a piece per refresh, so that a pass never writes more
// than a screenful.
#include <cstdlib>
#include <string>

#include "kernel/console/monitor.h"
#include "kernel/console/monitor_text.h"
#include "tree/core/root.h"

using monitor_text::Dec;
using monitor_text::DecRight;

namespace {

constexpr int32_t kTaskSlotsPerRefresh = 11;
constexpr uint32_t kTaskPathMax = 50;
constexpr uint32_t kLastNodesCount = 100;
constexpr uint32_t kLastPathMax = 70;

std::string ShortPath(const TNod* node, uint32_t max) {
  std::string path = node->FullPath();
  if (path.size() > max) path.resize(max);
  return path;
}

}  // namespace

void TMonitor::TaskList() {
  int32_t filter = 0;
  ParamLong(2, filter);
  // "-50" and "50" (in the number mode) both set a filter of 50.
  task_filter_ = uint32_t(std::labs(long(filter)));
  const int32_t slots = root_ != nullptr ? root_->TaskCount() : 0;
  std::string head = "\r\n Nod Task List (" + Dec(uint32_t(slots)) + ")";
  if (task_filter_ > 0) head += " Ms.Max>=" + Dec(task_filter_);
  Print(head + "\r\n  ID   Ms.Max       Cycle  PATH");
  PrintRule();
  view_ = kViewTaskList;
  view_cursor_ = 1;
}

// Up to 11 further slots; the view cursor is the next slot.
void TMonitor::TaskListStep() {
  const int32_t slots = root_ != nullptr ? root_->TaskCount() : 0;
  std::string out;
  for (int32_t n = 0; n < kTaskSlotsPerRefresh && int32_t(view_cursor_) <= slots; ++n) {
    const int32_t slot = int32_t(view_cursor_++);
    const TNod* node = root_->TaskAt(slot);
    if (node == nullptr || node->LongestRun() < task_filter_) continue;
    out += "\r\n " + Dec(uint32_t(slot), 5) + "  " + DecRight(node->LongestRun(), 5) +
           DecRight(node->CycleCount(), 12) + "  " + ShortPath(node, kTaskPathMax);
  }
  if (!out.empty()) Print(out);
  if (int32_t(view_cursor_) > slots) {
    EndView();
    Prompt();
  }
}

void TMonitor::LastNodes() {
  Print("\r\nNod Last Create");
  view_ = kViewLastNodes;
  view_cursor_ = 1;
}

// One id per refresh: next id - cursor; the view ends after 100 ids.
void TMonitor::LastNodesStep() {
  const int64_t id = root_ != nullptr ? int64_t(root_->NextNodId()) - int64_t(view_cursor_) : 0;
  const TNod* node = id > 0 ? root_->FindByID(int32_t(id)) : nullptr;
  if (node != nullptr) {
    Print("\r\nID:" + Dec(uint64_t(id), 6) + " " + ShortPath(node, kLastPathMax));
  }
  if (++view_cursor_ > kLastNodesCount) {
    EndView();
    Prompt();
  }
}
