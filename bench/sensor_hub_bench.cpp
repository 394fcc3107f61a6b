// The LAN hub's round robin: four hubs of four current sensors each (one
// measurement a second), their lines answered at once by an in-process
// hub peer, so that the figures are the station's own: the time one 10 ms
// scheduler pass costs, and how long a sensor's request waits, in station
// time, between being asked and its answer being taken. The hub's answer
// line decoded is measured beside a plain hex decoding of the same line.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_station.h"
#include "fieldbus/energy/fieldbus_energy_subsystem.h"
#include "fieldbus/sensors/fieldbus_sensors_subsystem.h"
#include "fieldbus/sensors/ov_bridge.h"
#include "fieldbus/sensors/ov_sensor.h"
#include "kernel/lib/buffer.h"
#include "links/core/links_registry.h"
#include "links/core/links_test_support.h"

namespace {

constexpr int kHubs = 4;
constexpr int kSensorsPerHub = 4;
constexpr int kPassesPerSecond = 100;

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    out.push_back(kDigits[uint8_t(c) >> 4]);
    out.push_back(kDigits[uint8_t(c) & 15]);
  }
  return out;
}

std::string SerialText(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%05u-%05u", v & 0xFFFF, v >> 16);
  return text;
}

std::string MeasurePayload() {
  std::string p(1, '\0');
  for (int i = 0; i < 9; ++i) PelmoPutInt40(p, 1000 * (i + 1));
  for (int i = 0; i < 19; ++i) {
    const float f = 230.5f;
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    PelmoPutU32(p, bits);
  }
  p.push_back(0);
  return p;
}

// The hub's answer to one request line.
std::string Answer(std::string_view line, uint32_t base_serial) {
  // "CPT! ch lllll-hhhhh C payload"
  const int ch = line[5] - '0';
  const uint8_t command = uint8_t(line.substr(line.find(' ', 7) + 1, 1)[0] - '0');
  uint32_t serial = ch == 0 ? 0x7700 : base_serial + uint32_t(ch);
  std::string payload;
  uint8_t status = command;
  if (command == 0) {
    payload = PelmoIdentityBytes({serial, 0x0340, ch == 0 ? 0u : PelmoKeyOfType(1)});
  } else if (command == 2) {
    payload.assign(30, '\0');
  } else if (command == 4) {
    payload = MeasurePayload();
  } else {
    status = 15;
    payload.assign(1, '\0');
  }
  return "CPT= " + std::to_string(ch) + " " + SerialText(serial) + " " +
         std::string(1, "0123456789ABCDEF"[status]) + " " + Hex(payload) + "\r";
}

struct TRig {
  TNodRessOVBridge* Hub = nullptr;
  links_test::TTestConnexion* Cnx = nullptr;
  TSocketEventRecord Record;
  TBuffer Rx{256, 256};
  TBuffer Tx{256, 256};
  uint32_t BaseSerial = 0;
};

struct TWait {
  int Start = -1;
};

void BM_RoundRobin(benchmark::State& state) {
  RegisterFieldbusEnergyClasses();
  RegisterFieldbusSensorsClasses();
  RegisterLinksCoreClasses();
  TBenchStation station;
  // A network on a fake medium whose connections come up at once: the
  // hubs' lines are answered below, in the same process.
  auto* net = NodCast<links_test::TTestNet>(
      station.root->AddChild(links_test::TTestNet::StaticClass(), "NET", true));
  net->SetBoolean(true);
  std::vector<std::unique_ptr<TRig>> rigs;
  for (int h = 0; h < kHubs; ++h) {
    auto rig = std::make_unique<TRig>();
    rig->Cnx = NodCast<links_test::TTestConnexion>(
        net->AddChild(links_test::TTestConnexion::StaticClass(), "C" + std::to_string(h), true));
    rig->Cnx->Setup(true, 2, ":", net->FullPath(), "", 7, kCnxModeCustomer);
    rig->Cnx->SetBoolean(true);
    rig->Hub = NodCast<TNodRessOVBridge>(station.folder->CreateByClassID(146, nullptr));
    rig->Hub->ConnexionAlias()->SetTargetPath(rig->Cnx->FullPath());
    rig->Hub->SetBoolean(true);
    for (int s = 1; s <= kSensorsPerHub; ++s) rig->Hub->SetChannelSensor(s, 1);
    for (int s = 1; s <= kSensorsPerHub; ++s) rig->Hub->Slot(s)->SetBoolean(true);
    rig->BaseSerial = 0x10000u * uint32_t(h + 1);
    rig->Record.Received = &rig->Rx;
    rig->Record.Transmit = &rig->Tx;
    rig->Hub->SessionEvent(rig->Record, kCnxEventAttached);
    rigs.push_back(std::move(rig));
  }
  std::array<std::array<TWait, kSensorsPerHub>, kHubs> waits{};
  int pass = 0;
  int64_t waited = 0, served = 0, longest = 0;
  auto step = [&] {
    for (auto& rig : rigs) {
      rig->Hub->SessionEvent(rig->Record, kCnxEventTerminal);
      std::string_view out = rig->Tx.View();
      if (!out.empty()) {
        const std::string answer = Answer(out.substr(0, out.find('\r')), rig->BaseSerial);
        rig->Tx.Clear();
        rig->Rx.AppendStr(answer);
      }
    }
    station.Pass();
    ++pass;
    for (int h = 0; h < kHubs; ++h) {
      for (int s = 0; s < kSensorsPerHub; ++s) {
        TNodRessPelmoBasic* sensor = rigs[size_t(h)]->Hub->Slot(s + 1);
        TWait& w = waits[size_t(h)][size_t(s)];
        if (sensor->RequestPending() && w.Start < 0) {
          w.Start = pass;
        } else if (!sensor->RequestPending() && w.Start >= 0) {
          const int64_t ms = int64_t(pass - w.Start) * 10;
          waited += ms;
          longest = std::max(longest, ms);
          ++served;
          w.Start = -1;
        }
      }
    }
  };
  for (int i = 0; i < 5 * kPassesPerSecond; ++i) step();  // identified and configured
  waited = served = longest = 0;
  int64_t exchanges_before = 0;
  for (auto& rig : rigs) {
    for (int s = 1; s <= kSensorsPerHub; ++s) exchanges_before += rig->Hub->Slot(s)->CountExchange();
  }
  for (auto _ : state) {
    for (int i = 0; i < kPassesPerSecond; ++i) step();
  }
  int64_t exchanges = -exchanges_before;
  for (auto& rig : rigs) {
    for (int s = 1; s <= kSensorsPerHub; ++s) exchanges += rig->Hub->Slot(s)->CountExchange();
  }
  state.counters["pass"] = benchmark::Counter(double(state.iterations()) * kPassesPerSecond,
                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["wait_ms"] = served != 0 ? double(waited) / double(served) : -1;
  state.counters["longest_ms"] = double(longest);
  state.counters["meas_per_s"] = double(exchanges) / double(state.iterations());
}
BENCHMARK(BM_RoundRobin)->Unit(benchmark::kMillisecond);

// One measurement answer line (123 bytes of payload) into the reply layout.
void BM_AnswerLine(benchmark::State& state) {
  const std::string line = "CPT= 1 00001-00002 4 " + Hex(MeasurePayload());
  std::string reply;
  for (auto _ : state) {
    HubAnswerToReply(line, 1, reply);
    benchmark::DoNotOptimize(reply);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(line.size()));
}
BENCHMARK(BM_AnswerLine);

// The floor: the same hex digits turned into bytes, nothing checked.
void BM_HexOnly(benchmark::State& state) {
  const std::string hex = Hex(MeasurePayload());
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
      auto v = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
      out.push_back(char(v(hex[i]) << 4 | v(hex[i + 1])));
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(hex.size()));
}
BENCHMARK(BM_HexOnly);

}  // namespace
