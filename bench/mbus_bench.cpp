// The M-Bus figures (bench/README.md): records decoded per second from a
// recorded telegram; the deframer fed one byte at a time; and the station
// reading 250 meters on one line against the fake meters of tests/peers
// (one process playing all of them on a socat pty pair, answering at once),
// then scanning the 251 addresses of that line. No other program reads
// M-Bus here, so these are figures only.
//
// The line benchmarks run once per iteration and report wall time (manual
// time): the time from the station's start of a round to the meter's log
// showing every answer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "kernel/host/linux/pty_pair_for_tests.h"
#include "links/serial/net_com.h"
#include "meters/mbus/mbus_frame.h"
#include "meters/mbus/mbus_record.h"
#include "meters/mbus/mbus_site.h"
#include "meters/mbus/mbus_site_ids.h"
#include "resources/ress_folder.h"
#include "tests/system/station/peer_support.h"
#include "tests/system/station/saved_tree_edit.h"
#include "tests/system/station/station_process.h"

namespace {

using namespace station_system;
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr int kMeters = 250;

// The records of the fake meter's first telegram (7 records).
const std::vector<uint8_t> kRecords = {
    0x04, 0x13, 0x10, 0x27, 0x00, 0x00, 0x0C, 0x78, 0x78, 0x56, 0x34, 0x12, 0x0A, 0x5A, 0x12, 0x02,
    0x05, 0x2B, 0x00, 0x00, 0x48, 0x41, 0x04, 0x6D, 0x1E, 0x0E, 0xEF, 0x26, 0x42, 0x6C, 0x1F, 0x1C,
    0x02, 0xFD, 0x17, 0x00, 0x00};

void BM_DecodeRecords(benchmark::State& state) {
  int64_t records = 0;
  double sum = 0;
  for (auto _ : state) {
    const TMBusRecordsResult r = MBusDecodeRecords(kRecords, false, 1, [&sum](int, const MBusRecord& record) {
      sum += MBusScaledValue(record);
    });
    records += r.count;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeRecords);

void BM_DeframerOneByteAtATime(benchmark::State& state) {
  std::vector<uint8_t> header{0x78, 0x56, 0x34, 0x12, 0x2D, 0x2C, 1, 7, 1, 0, 0, 0};
  header.insert(header.end(), kRecords.begin(), kRecords.end());
  const std::vector<uint8_t> frame = MBusLongFrame(0x08, 5, 0x72, header);
  TMBusDeframer deframer;
  int64_t frames = 0;
  for (auto _ : state) {
    for (uint8_t byte : frame) {
      if (deframer.Push({&byte, 1}).status == EMBusDeframe::Data) ++frames;
    }
  }
  if (frames != int64_t(state.iterations())) state.SkipWithError("a frame was lost");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeframerOneByteAtATime);

// ---- the station and 250 meters on one line -------------------------------

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct TMBusLine {
  TStationDir dir;
  TPtyPair pair;
  std::unique_ptr<TBackground> meters;
  std::unique_ptr<TStationProcess> process;
  std::string log;
  bool ok = false;

  TMBusLine() {
    if (!HaveProgram("socat") || !pair.Start() || !dir.WriteConfig("MBUS-BENCH")) return;
    const bool tree = EditSavedTree(dir, [](TNodRoot& root) {
      TNod* nets = root.FindByPath(":Net");
      TNodFolderRessource* folder = TNodFolderRessource::Instance();
      if (nets == nullptr || folder == nullptr) return false;
      auto* net = NodCast<TNodNetCom>(nets->AddChild(TNodNetCom::StaticClass(), "COM5", nets->State() == kNodRunning));
      if (net == nullptr) return false;
      net->SetChildText(kComPropFormat, "COM5|2400|Even|8|1");
      net->SetBoolean(true);
      auto* cnx = NodCast<TNodConnexion>(net->PropertyNode(kComPropCnx));
      if (cnx == nullptr) return false;
      cnx->Setup(true, 1, ":", "", "", kProtocolMBus, kCnxModeCustomer);
      cnx->SetBoolean(true);
      for (int a = 0; a < kMeters; ++a) {
        auto* site = NodCast<TNodRessIESiteMBus>(
            folder->GetOrCreateChild(TNodRessIESiteMBus::StaticClass(), folder, "M" + std::to_string(a)));
        if (site == nullptr) return false;
        site->SetPrimAddress(a);
        TVODRecord rec;
        MakeValueLong(rec, 3600);  // one read at the start, the next an hour later
        site->SetProperty(kMBusPropFrequence, rec);
        site->SetConnexion(cnx);
      }
      return true;
    });
    if (!tree) return;
    std::ofstream(dir.ParamDir() + "brixy-Data-PC.INI") << "[COM]\nCOM5=" << pair.A() << "\n";
    log = dir.Dir() + "/meters.log";
    meters = std::make_unique<TBackground>("/usr/bin/python3 " + std::string(PEERS_DIR) + "/mbus_meter.py " +
                                               pair.B() + " --address 0 --count " + std::to_string(kMeters),
                                           log);
    ok = WaitForText(log, "ready", 30s);
  }
  ~TMBusLine() {
    if (process) process->Kill();
  }
  // Starts the station; the seconds until every meter answered its REQ_UD2.
  double ReadAll() {
    const auto start = TClock::now();
    process = std::make_unique<TStationProcess>(dir);
    if (!process->WaitReady()) return -1;
    const auto end = start + 600s;
    while (Count(ReadLog(log), "answer 68") < size_t(kMeters) && TClock::now() < end) std::this_thread::sleep_for(50ms);
    return std::chrono::duration<double>(TClock::now() - start).count();
  }
  std::string Curl(const std::string& args) {
    return Shell("curl -s --max-time 20 -b '" + dir.Dir() + "/jar' -c '" + dir.Dir() + "/jar' " + args);
  }
  std::string Url(const std::string& path) {
    return "'http://127.0.0.1:" + std::to_string(dir.HttpPort()) + path + "'";
  }
  // Starts a scan from the page; the seconds until the scan asked address
  // 250 and its answer came.
  double Scan() {
    std::smatch m;
    const std::string login = Curl("-d 'C_00010001=Admin&C_00010002=.&BP_12=Enable' " + Url("/System/Session-1"));
    if (!std::regex_search(login, m, std::regex("(/VSID[0-9]{10})"))) return -1;
    const std::string page = m.str(1) + "/brix/RESS/M0-1042";
    const std::string list = Curl(Url(page));
    if (!std::regex_search(list, m, std::regex("name=\"VTOK\" value=\"([0-9A-Fa-f]+)\""))) return -1;
    const size_t before = Count(ReadLog(log), "answer 68");
    const auto start = TClock::now();
    Curl("-d 'BP_6=x' -d 'VTOK=" + m.str(1) + "' " + Url(page));
    const auto end = start + 900s;
    while (Count(ReadLog(log), "answer 68") < before + size_t(kMeters) && TClock::now() < end)
      std::this_thread::sleep_for(50ms);
    // Address 250 is silent: the scan ends 2 s after asking it.
    return std::chrono::duration<double>(TClock::now() - start).count();
  }
};

void BM_StationReads250Meters(benchmark::State& state) {
  for (auto _ : state) {
    TMBusLine line;
    if (!line.ok) {
      state.SkipWithError("socat, python3-serial or the station tree is missing");
      return;
    }
    const double secs = line.ReadAll();
    if (secs < 0) {
      state.SkipWithError("the station did not start");
      return;
    }
    state.SetIterationTime(secs);
    state.counters["meters/s"] = double(kMeters) / secs;
    const double scan = line.Scan();
    if (scan < 0) {
      state.SkipWithError("the scan page did not answer");
      return;
    }
    state.counters["scan 250 found (s)"] = scan;
  }
}
BENCHMARK(BM_StationReads250Meters)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
