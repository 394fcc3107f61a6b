// Modbus with real processes on loopback (not a test; the figures go to
// bench/README.md, "Modbus slave beside libmodbus" and "Modbus master poll"):
//
//  - Slave: the station program serving holding registers 0..127 over
//    Modbus TCP, side by side with libmodbus's own server
//    (tests/peers/modbus_tcp_server.c) in the same run, one libmodbus
//    client on each: reads of 125 registers and single-register writes,
//    one transaction at a time; transactions per second and the p50
//    latency.
//  - Master: a station polling 100 ranges of a pymodbus server
//    (tests/system/modbus/modbus_server.py), every range due every second,
//    beside the same station with its master switched off: the station's
//    CPU time per 10 ms tick (from /proc/PID/schedstat).
//
// Build and run: bench/modbus/run.sh (release preset).
#include <modbus.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "drivers/modbus/modbus_driver.h"
#include "drivers/modbus/modbus_ids.h"
#include "drivers/modbus/modbus_range.h"
#include "drivers/modbus/modbus_site.h"
#include "links/core/net_ip.h"
#include "resources/ress_folder.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"

namespace {

using namespace station_system;
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// The master setup creates this many ranges, R0 to R99. The label "100 ranges polled" of the tick
// benchmark spells the number out, so change both together.
constexpr int kPolledRanges = 100;

// A slave passes its listening port as local and 0 as remote; the master passes 0 and the server's
// port. A null from AddLanConnexion is handed on, so callers test the result before using it.
TNodConnexionTCP* AddCnx(TNodRoot& root, const char* name, uint8_t protocol, uint8_t mode,
                         uint16_t local, uint16_t remote) {
  TNodConnexionTCP* cnx = AddLanConnexion(root, name, protocol, mode, local, remote);
  if (cnx == nullptr) return nullptr;
  TVODRecord rec;
  MakeValueLong(rec, 1);
  cnx->SetProperty(kCnxPropWaitDelay, rec);
  return cnx;
}

// The site hangs directly under the folder. Its unit 1 has to match the modbus_set_slave(…, 1)
// calls of the slave benchmarks. Returns null when no node of the site class comes back.
TNodRessIESiteModBus* AddSite(TNodFolderRessource* folder, const char* name, TNod* cnx) {
  auto* site = NodCast<TNodRessIESiteModBus>(
      folder->GetOrCreateChild(TNodRessIESiteModBus::StaticClass(), folder, name));
  if (site == nullptr) return nullptr;
  site->SetUnit(1);
  site->SetConnexion(cnx);
  return site;
}

// The range is created under the site, not under the folder. Start and count are in registers:
// start 64 with count 64 covers 64 to 127. The served ranges pass an import delay of 0, the polled
// ones 1.
bool AddWordRange(TNodFolderRessource* folder, TNod* site, const std::string& name,
                  uint16_t start, int32_t count, int32_t import_delay) {
  auto* range = NodCast<TNodRessIEModBusAddRange>(
      folder->GetOrCreateChild(TNodRessIEModBusAddRange::StaticClass(), site, name));
  if (range == nullptr) return false;
  range->SetKind(2);
  range->SetStart(start);
  range->SetCount(count);
  TVODRecord rec;
  MakeValueLong(rec, import_delay);
  range->SetProperty(kModbusRangePropImportDelay, rec);
  return true;
}

// A station whose tree edit ran, started and up.
// Nanoseconds a process has run on a CPU.
uint64_t ProcessCpuNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  // The first number in schedstat is the time spent on a CPU; the rest of the line is not read. If
  // the file cannot be opened the result stays 0. Callers use the difference of two readings, not
  // the absolute value.
  uint64_t ns = 0;
  in >> ns;
  return ns;
}

// The process is built from dir and declared after it, so it is destroyed first, while the
// directory object still exists.
struct TBenchStation {
  TStationDir dir;
  std::unique_ptr<TStationProcess> process;
  bool ok = false;

  // The saved tree is edited before the process is launched, so the station starts with the nodes
  // already in it. Returns false if the configuration or the edit fails, if the process exits
  // early, or after 120 s without the expected ports. After a failed configuration or edit,
  // process is still null.
  bool Start(const char* identity, const std::function<bool(TNodRoot&)>& edit,
             uint16_t also_listens = 0) {
    if (!dir.WriteConfig(identity) || !EditSavedTree(dir, edit)) return false;
    process = std::make_unique<TStationProcess>(dir);
    std::set<uint16_t> wanted = dir.Ports();
    if (also_listens != 0) wanted.insert(also_listens);
    const auto end = TClock::now() + 120s;
    while (process->Running() && TClock::now() < end) {
      const std::set<uint16_t> ports = ListeningPorts(process->Pid());
      // std::includes needs both ranges sorted, which std::set guarantees. Extra ports do no harm:
      // with 8080 and 15020 wanted, a process listening on 8080 alone keeps the loop waiting,
      // while 8080, 9000 and 15020 end it.
      if (std::includes(ports.begin(), ports.end(), wanted.begin(), wanted.end())) {
        ok = true;
        return true;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // Call this after a successful Start; it dereferences process without a check.
  uint64_t CpuNs() const { return ProcessCpuNs(process->Pid()); }
};

// ---------------------------------------------------------------------------
// Slave beside libmodbus

struct TSlaveSetup {
  TBenchStation station;
  std::unique_ptr<TBackground> libmodbus;
  // Both ports are chosen by member initializers, so they are known before the constructor body
  // writes one into the tree and passes the other on the command line.
  uint16_t station_port = FreePort();
  uint16_t libmodbus_port = FreePort();
  bool ok = false;

  TSlaveSetup() {
    // A local copy lets the edit capture the port by value instead of capturing this. The same
    // port goes to Start as also_listens, so Start succeeds once the Modbus slave itself is
    // listening too.
    const uint16_t port = station_port;
    if (!station.Start("ModbusBench_S", [port](TNodRoot& root) {
          TNodConnexionTCP* slave =
              AddCnx(root, "MBSLAVE", kProtocolModbusTcpSlave, kCnxModeMultiServer, port, 0);
          TNodFolderRessource* folder = TNodFolderRessource::Instance();
          if (slave == nullptr || folder == nullptr) return false;
          TNodRessIESiteModBus* site = AddSite(folder, "SERVED", slave);
          // Registers 0..127 in two ranges of 64 words.
          return site != nullptr && AddWordRange(folder, site, "LOW", 0, 64, 0) &&
                 AddWordRange(folder, site, "HIGH", 64, 64, 0);
        }, port)) {
      return;
    }
    const std::string log = station.dir.Dir() + "/libmodbus.log";
    libmodbus = std::make_unique<TBackground>(
        std::string(LIBMODBUS_SERVER) + " " + std::to_string(libmodbus_port), log);
    ok = WaitForText(log, "ready", 30s);
  }
  // Built on the first call and shared by both slave benchmarks until the program exits. A failed
  // setup is not retried: later callers find ok still false and skip.
  static TSlaveSetup& Get() {
    static TSlaveSetup setup;
    return setup;
  }
};

// The values serve as benchmark arguments and also as indexes into ctx, pids and cpu_us of the
// side-by-side run, so those arrays must keep the station first.
enum TServer { kStation = 0, kLibmodbus = 1 };
enum TWork { kRead125 = 0, kWrite1 = 1 };

void BM_ModbusSlave(benchmark::State& state) {
  TSlaveSetup& setup = TSlaveSetup::Get();
  if (!setup.ok) {
    state.SkipWithError("the station or the libmodbus server did not start");
    return;
  }
  const bool station = state.range(0) == kStation;
  const bool read = state.range(1) == kRead125;
  modbus_t* ctx =
      modbus_new_tcp("127.0.0.1", station ? setup.station_port : setup.libmodbus_port);
  if (ctx == nullptr || modbus_connect(ctx) != 0) {
    state.SkipWithError("no connection");
    if (ctx != nullptr) modbus_free(ctx);
    return;
  }
  modbus_set_slave(ctx, 1);
  // Two seconds and 0 microseconds: a missing answer becomes a negative return code instead of a
  // hang.
  modbus_set_response_timeout(ctx, 2, 0);
  uint16_t regs[125];
  std::vector<double> us;
  us.reserve(100000);
  uint16_t value = 0;
  int failures = 0;
  for (auto _ : state) {
    // Just the libmodbus call lies between the two clock readings; the bookkeeping after it stays
    // out of the manual time, which is also the time the tps rate is divided by.
    const auto start = TClock::now();
    const int rc = read ? modbus_read_registers(ctx, 0, 125, regs)
                        : modbus_write_register(ctx, 5, ++value);
    const auto took = TClock::now() - start;
    // A failed transaction does not stop the loop. Its time still enters the samples, but one
    // failure is enough to mark the whole run as an error below.
    if (rc < 0) ++failures;
    const double secs = std::chrono::duration<double>(took).count();
    state.SetIterationTime(secs);
    us.push_back(secs * 1e6);
  }
  modbus_close(ctx);
  modbus_free(ctx);
  if (failures != 0) state.SkipWithError("some transactions failed");
  std::sort(us.begin(), us.end());
  state.counters["tps"] = benchmark::Counter(double(us.size()), benchmark::Counter::kIsRate);
  // Indexes into the sorted samples: with 1000 of them, p50 is element 500 and p99 element 990.
  // The empty test keeps the index inside the vector.
  state.counters["p50_us"] = us.empty() ? 0 : us[us.size() / 2];
  state.counters["p99_us"] = us.empty() ? 0 : us[us.size() * 99 / 100];
  state.SetLabel(std::string(station ? "station" : "libmodbus") +
                 (read ? " read 125" : " write 1"));
}
BENCHMARK(BM_ModbusSlave)
    ->ArgsProduct({{kStation, kLibmodbus}, {kRead125, kWrite1}})
    ->ArgNames({"server", "work"})
    ->UseManualTime()
    ->MinTime(3);

// Both servers in alternating rounds of one run, so that the machine's drift
// between runs (loopback and scheduler on a shared VM) cancels: each round
// times a batch of transactions on one server, then on the other (the order
// alternates), and keeps the ratio of their rates.
void BM_ModbusSlaveSideBySide(benchmark::State& state) {
  TSlaveSetup& setup = TSlaveSetup::Get();
  if (!setup.ok) {
    state.SkipWithError("the station or the libmodbus server did not start");
    return;
  }
  const bool read = state.range(0) == kRead125;
  modbus_t* ctx[2] = {modbus_new_tcp("127.0.0.1", setup.station_port),
                      modbus_new_tcp("127.0.0.1", setup.libmodbus_port)};
  for (modbus_t* c : ctx) {
    if (c == nullptr || modbus_connect(c) != 0) {
      state.SkipWithError("no connection");
      for (modbus_t* d : ctx)
        if (d != nullptr) modbus_free(d);
      return;
    }
    modbus_set_slave(c, 1);
    modbus_set_response_timeout(c, 2, 0);
  }
  constexpr int kBatch = 2000;
  uint16_t regs[125];
  uint16_t value = 0;
  int failures = 0;
  // Same order as ctx, so one TServer value selects the connection, the process and the CPU
  // samples.
  const pid_t pids[2] = {setup.station.process->Pid(), setup.libmodbus->Pid()};
  // Server CPU per transaction, microseconds, of each round.
  std::vector<double> cpu_us[2];
  // Transactions per second of one batch on a server.
  auto batch = [&](TServer server) {
    modbus_t* c = ctx[server];
    // Both CPU readings lie outside the timed stretch, so reading /proc does not lower the rate.
    const uint64_t cpu = ProcessCpuNs(pids[server]);
    const auto start = TClock::now();
    for (int i = 0; i < kBatch; ++i) {
      const int rc = read ? modbus_read_registers(c, 0, 125, regs) : modbus_write_register(c, 5, ++value);
      if (rc < 0) ++failures;
    }
    const double tps = kBatch / std::chrono::duration<double>(TClock::now() - start).count();
    // Nanoseconds to microseconds, then per transaction: 60,000,000 ns over a batch of 2000 gives
    // 30.
    cpu_us[server].push_back(double(ProcessCpuNs(pids[server]) - cpu) / 1000 / kBatch);
    return tps;
  };
  std::vector<double> station_tps, libmodbus_tps, ratios;
  bool station_first = true;
  for (auto _ : state) {
    double st, lm;
    if (station_first) {
      st = batch(kStation);
      lm = batch(kLibmodbus);
    } else {
      lm = batch(kLibmodbus);
      st = batch(kStation);
    }
    station_first = !station_first;
    station_tps.push_back(st);
    libmodbus_tps.push_back(lm);
    // The ratio is taken within a round, where both batches ran back to back. The median of these
    // ratios need not equal the ratio of the two medians.
    ratios.push_back(st / lm);
  }
  for (modbus_t* c : ctx) {
    modbus_close(c);
    modbus_free(c);
  }
  if (failures != 0) state.SkipWithError("some transactions failed");
  // Takes its vector by value, so sorting leaves the caller's samples in round order.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["station_tps"] = median(station_tps);
  state.counters["libmodbus_tps"] = median(libmodbus_tps);
  state.counters["station_over_libmodbus"] = median(ratios);
  state.counters["station_cpu_us"] = median(cpu_us[kStation]);
  state.counters["libmodbus_cpu_us"] = median(cpu_us[kLibmodbus]);
  state.SetLabel(read ? "read 125" : "write 1");
}
// An odd count has a true middle: element 15 of 31. The station goes first in 16 rounds and
// libmodbus in 15. The time reported per iteration covers a batch on each server.
BENCHMARK(BM_ModbusSlaveSideBySide)
    ->Arg(kRead125)
    ->Arg(kWrite1)
    ->ArgName("work")
    ->Iterations(31)
    ->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Master poll of 100 ranges

struct TMasterSetup {
  // Declared before the stations, so it is destroyed after them and the polling station does not
  // lose its server first.
  std::unique_ptr<TBackground> server;
  TBenchStation polling;
  TBenchStation idle;
  uint16_t server_port = FreePort();
  bool ok = false;

  // Both stations get the same tree apart from the master's on/off value, so the difference in
  // their CPU time comes from the polling.
  static bool Edit(TNodRoot& root, uint16_t port, bool on) {
    TNodConnexionTCP* master =
        AddCnx(root, "MBMASTER", kProtocolModbusTcpMaster, kCnxModeCustomer, 0, port);
    TNodFolderRessource* folder = TNodFolderRessource::Instance();
    if (master == nullptr || folder == nullptr) return false;
    master->SetBoolean(on);
    TNodRessIESiteModBus* site = AddSite(folder, "POLLED", master);
    if (site == nullptr) return false;
    // The server holds 64 registers: the ranges share them.
    for (int i = 0; i < kPolledRanges; ++i) {
      // Each range reads one register, and the modulo keeps the start below 64: R63 starts at 63,
      // R64 again at 0 and R99 at 35.
      if (!AddWordRange(folder, site, "R" + std::to_string(i), uint16_t(i % 64), 1, 1)) {
        return false;
      }
    }
    return true;
  }

  TMasterSetup() {
    const std::string log = "/tmp/modbus_bench_server_" + std::to_string(server_port) + ".log";
    server = std::make_unique<TBackground>(
        std::string(MODBUS_PEERS_DIR) + "/modbus_server.py " + std::to_string(server_port), log);
    // The server has to be up before a station polls it. On a timeout ok stays false and neither
    // station is started.
    if (!WaitForText(log, "ready", 30s)) return;
    const uint16_t port = server_port;
    ok = polling.Start("ModbusBench_P", [port](TNodRoot& root) { return Edit(root, port, true); }) &&
         idle.Start("ModbusBench_I", [port](TNodRoot& root) { return Edit(root, port, false); });
    // Polling: the first range was read.
    ok = ok && ConsoleNodeBecomes(polling.dir, ":brix.RESS.POLLED.R0.Status", "1", 60s);
  }
  // Both stations start once and keep running for both variants, so the one not being measured is
  // also alive during a window.
  static TMasterSetup& Get() {
    static TMasterSetup setup;
    return setup;
  }
};

// One iteration: a window of 2 s; the CPU time the station spent in it,
// per 10 ms tick.
void BM_ModbusMasterTick(benchmark::State& state) {
  TMasterSetup& setup = TMasterSetup::Get();
  if (!setup.ok) {
    state.SkipWithError("the stations or the pymodbus server did not start");
    return;
  }
  const bool polling = state.range(0) == 1;
  TBenchStation& station = polling ? setup.polling : setup.idle;
  std::vector<double> per_tick;
  for (auto _ : state) {
    const uint64_t before = station.CpuNs();
    const auto start = TClock::now();
    std::this_thread::sleep_for(2s);
    const double secs = std::chrono::duration<double>(TClock::now() - start).count();
    // A second holds 100 ticks of 10 ms. The measured time is used because sleep_for may overrun:
    // 2.0 s gives 200 ticks, and 4,000,000 ns of CPU in them is 20 microseconds per tick.
    const double ticks = secs * 100;
    per_tick.push_back(double(station.CpuNs() - before) / 1e3 / ticks);
    state.SetIterationTime(secs);
  }
  std::sort(per_tick.begin(), per_tick.end());
  // The fixed 10 iterations fill the vector, so it is read without an empty check. Element 5 of 10
  // is the upper of the two middle values.
  state.counters["cpu_us_per_tick_p50"] = per_tick[per_tick.size() / 2];
  state.counters["cpu_us_per_tick_max"] = per_tick.back();
  state.SetLabel(polling ? "100 ranges polled" : "master off");
}
BENCHMARK(BM_ModbusMasterTick)
    ->ArgName("polling")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(10);

}  // namespace
