// The console's system reports: DEBUG, Z4HH, MST and DHIF.
//
// The memory figures keep the layout of the reports service staff know: eight
// figures of the host's memory status and twelve of the program's heap, each
// a 32-bit number. Linux gives them as follows (a figure above 32 bits reads
// 0xFFFFFFFF, as the 32-bit status call does on a large host):
//   Length          the size of the status record (8 figures of 4 bytes)
//   MemoryLoad      percent of physical memory in use
//   Total/AvailPhys MemTotal, MemAvailable
//   ...PageFile     the commit limit and what is left of it
//   ...Virtual      the process's address space (64 bits: always above)
// The heap figures come from the C library's allocator; the block count is
// the kernel's own count of live blocks.
#include <string>
#include <string_view>
#include <vector>

#include "kernel/console/monitor.h"
#include "kernel/console/monitor_text.h"
#include "kernel/flash/hardware_header.h"
#include "kernel/host/hard.h"
#include "kernel/host/host_memory.h"
#include "kernel/lib/buffer.h"
#include "kernel/lib/clock.h"
#include "kernel/lib/date_text.h"
#include "kernel/lib/id_texts.h"
#include "kernel/lib/mem_hooks.h"
#include "kernel/lib/number_text.h"

using monitor_text::Dec;
using monitor_text::DecRight;
using monitor_text::Hex;
using monitor_text::PadRight;

namespace {

struct TFigure {
  std::string_view Name;
  uint64_t Value;
};

constexpr uint64_t kAbove32 = 0xFFFFFFFFull;
constexpr size_t kFigureNameWidth = 19;

uint32_t Clamp32(uint64_t v) { return v > kAbove32 ? uint32_t(kAbove32) : uint32_t(v); }

std::vector<TFigure> MemoryStatusFigures() {
  THostMemoryStatus m;
  HostMemoryStatus(m);
  return {
      {"Length", 32},
      {"MemoryLoad", m.MemoryLoad},
      {"TotalPhys", m.TotalPhys},
      {"AvailPhys", m.AvailPhys},
      {"TotalPageFile", m.CommitLimit},
      {"AvailPageFile", m.CommitAvail},
      {"TotalVirtual", kAbove32 + 1},
      {"AvailVirtual", kAbove32 + 1},
  };
}

std::vector<TFigure> HeapFigures() {
  const THostHeapStatus h = HostHeapStatus();
  THostMemStats kernel;
  HostMemStats(kernel);
  const uint64_t committed = h.Arena + h.Mapped;
  const uint64_t used = h.Allocated + h.Free;
  return {
      {"TotalAddrSpace", committed},
      {"TotalUncommitted", 0},
      {"TotalCommitted", committed},
      {"TotalAllocated", h.Allocated},
      {"TotalFree", h.Free},
      {"FreeSmall", h.Free > h.TopReleasable ? h.Free - h.TopReleasable : 0},
      {"FreeBig", h.TopReleasable},
      {"Unused", 0},
      {"Overhead", committed > used ? committed - used : 0},
      {"HeapErrorCode", 0},
      {"AllocMemCount", kernel.BlockCount},
      {"AllocMemSize", h.Allocated},
  };
}

// " Name               = $0000ABCD =      43981"
std::string FigureLine(const TFigure& f) {
  const uint32_t v = Clamp32(f.Value);
  return "\r\n " + PadRight(f.Name, kFigureNameWidth) + "= $" + Hex(v, 8) + " = " +
         DecRight(v, 10);
}

// "Name<TAB>43981"
std::string FigureRow(const TFigure& f) {
  return "\r\n" + std::string(f.Name) + "\t" + Dec(Clamp32(f.Value));
}

constexpr std::string_view kHeapHeader = "\r\n==> Info Heap";

}  // namespace

void TMonitor::Debug() {
  const THard* hard = Hard();
  Print("\r\nDebug = " + (hard != nullptr ? hard->Text() : std::string()));
  Print("\r\nDelta.Counter = " + Dec(delta_counter_));
  delta_counter_ = 0;
  Prompt();
}

void TMonitor::HardHeader() {
  const THardwareHeader& h = StationHardwareHeader();
  auto hex = [this](std::string_view label, uint32_t v) { Print(std::string(label) + Hex(v, 8)); };
  Print("\r\n Hard Header Z4 (V6-Avuro)");
  PrintRule();
  hex("\r\n RAM Start     = $", h.RamStart);
  hex("\r\n RAM Size      = $", h.RamSize);
  hex("\r\n FLASH Start   = $", h.FlashStart);
  hex("\r\n FLASH S.Count = $", h.SectorCount);
  hex("\r\n FLASH S.Size  = $", h.SectorSize);
  PrintRule();
  Print("\r\n ID      = " + SerialToText(h.Serial));
  hex("\r\n HKIND   = $", h.HardKind);
  hex("\r\n HINDICE = $", h.HardIndex);
  hex("\r\n SKIND   = $", h.ProductKind);
  hex("\r\n SOPTION = $", h.ProductOptions);
  PrintRule();
  Print("\r\n MAC.Add = " + MacText(h.Mac));
  Prompt();
}

void TMonitor::MemoryStatistics() {
  std::string out = "\r\n==> Info Memory Windows";
  for (const TFigure& f : MemoryStatusFigures()) out += FigureLine(f);
  out += kHeapHeader;
  for (const TFigure& f : HeapFigures()) out += FigureLine(f);
  uint32_t count = 0;
  uint64_t net = 0;
  uint64_t gross = 0;
  TBufferStats(count, net, gross);
  out += "\r\n==> Info TBuffer Statistics";
  out += "\r\n TBuf Count         = " + DecRight(count, 10);
  out += "\r\n Size Net           = " + DecRight(net, 10);
  out += "\r\n Size Brut          = " + DecRight(gross, 10);
  Print(out);
  Prompt();
}

void TMonitor::HeapInfoFile() {
  std::string text = "\r\n" + FormatSecs(LocalNow(), 2);
  text += "\r\n==> Info Memory Windows";
  for (const TFigure& f : MemoryStatusFigures()) text += FigureRow(f);
  text += kHeapHeader;
  for (const TFigure& f : HeapFigures()) text += FigureRow(f);
  THostMemStats kernel;
  HostMemStats(kernel);
  text += "\r\n==> Info TBuffer";
  text += "\r\nCount\t" + Dec(kernel.BlockCount);
  text += "\r\nSize\t" + Dec(kernel.ByteCount);
  text += kHeapHeader;
  text += "\r\nType\tAddress\tSize\tClass\tName";
  TBuffer report;
  THard* hard = Hard();
  // A refused write is an error too, not only a report that cannot be made.
  const bool ok = report.AppendStr(text) && hard != nullptr &&
                  hard->FileWrite(kHeapReportFile, &report);
  Print(ok ? "\r\nOK !" : "\r\nERROR !");
  Prompt();
}
