// enOcean reception: the ESP3 reader's CRC-8 table against the bitwise
// CRC-8 a gateway firmware would carry, whole telegrams read and decoded
// per second, and finding the device of each telegram among 500 senders by
// a walk (what the network site does today) against a hash index.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "meters/enocean/enocean_decode.h"
#include "meters/enocean/enocean_frame.h"
#include "meters/enocean/enocean_address.h"
#include "meters/enocean/enocean_sensors.h"
#include "meters/enocean/enocean_site.h"
#include "bench/support/bench_station.h"
#include "tree/core/class_registry.h"

namespace {

uint8_t BitwiseCrc8(const std::vector<uint8_t>& bytes) {
  uint8_t crc = 0;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

constexpr int kDevices = 500;

// One 4BS temperature telegram from each of 500 senders, as a gateway sends them.
std::vector<uint8_t> Stream() {
  std::vector<uint8_t> stream;
  for (int i = 0; i < kDevices; ++i) {
    const uint32_t sender = 0x01800000u + static_cast<uint32_t>(i) * 7;
    const std::vector<uint8_t> data{0xA5, 0x00, 0x00, static_cast<uint8_t>(i), 0x08,
                                    static_cast<uint8_t>(sender >> 24), static_cast<uint8_t>(sender >> 16),
                                    static_cast<uint8_t>(sender >> 8), static_cast<uint8_t>(sender), 0x00};
    const std::vector<uint8_t> optional{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x40, 0x00};
    const auto packet = EnOceanEsp3Packet(kEnOceanPacketRadio, data, optional);
    stream.insert(stream.end(), packet.begin(), packet.end());
  }
  return stream;
}

void BM_Crc8Table(benchmark::State& state) {
  const std::vector<uint8_t> packet(17, 0xA5);
  for (auto _ : state) benchmark::DoNotOptimize(EnOceanCrc8(packet));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Crc8Table);

void BM_Crc8Bitwise(benchmark::State& state) {
  const std::vector<uint8_t> packet(17, 0xA5);
  for (auto _ : state) benchmark::DoNotOptimize(BitwiseCrc8(packet));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Crc8Bitwise);

// Read, drop repetitions, find the sender, decode the temperature.
template <typename Find>
void Dispatch(benchmark::State& state, Find find) {
  const std::vector<uint8_t> stream = Stream();
  std::vector<double> values(kDevices);
  uint64_t ms = 0;
  for (auto _ : state) {
    TEnOceanEsp3Reader reader;
    TEnOceanRepeatFilter filter;
    TEnOceanTelegram t;
    for (uint8_t b : stream) {
      if (reader.Feed(b, ++ms, t) != EEnOceanFeed::Done || !filter.Accept(t, 0)) continue;
      const int device = find(t.senderId);
      if (device >= 0) values[static_cast<size_t>(device)] = EnOceanMeasuredTemperature(kEnOceanTemp0to40, t.data);
    }
    benchmark::DoNotOptimize(values.data());
  }
  state.SetItemsProcessed(state.iterations() * kDevices);
}

std::vector<uint32_t> Senders() {
  std::vector<uint32_t> senders;
  for (int i = 0; i < kDevices; ++i) senders.push_back(0x01800000u + static_cast<uint32_t>(i) * 7);
  return senders;
}

void BM_DispatchWalk(benchmark::State& state) {
  const std::vector<uint32_t> senders = Senders();
  Dispatch(state, [&](uint32_t id) {
    const auto it = std::find(senders.begin(), senders.end(), id);
    return it == senders.end() ? -1 : static_cast<int>(it - senders.begin());
  });
}
BENCHMARK(BM_DispatchWalk);

void BM_DispatchIndexed(benchmark::State& state) {
  std::unordered_map<uint32_t, int> index;
  const std::vector<uint32_t> senders = Senders();
  for (size_t i = 0; i < senders.size(); ++i) index.emplace(senders[i], static_cast<int>(i));
  Dispatch(state, [&](uint32_t id) {
    const auto it = index.find(id);
    return it == index.end() ? -1 : it->second;
  });
}
BENCHMARK(BM_DispatchIndexed);

// The radio network site itself: 500 temperature sensors under it, each
// telegram found by the site's walk of its subtree and decoded by its point.
struct TRadioStation : TBenchStation {
  TRadioStation() {
    RegisterNodClass(TNodRessIEEnOceanAdd::StaticClass());
    RegisterEnOceanSiteClass();
    RegisterEnOceanSensorClasses();
    site = NodCast<TNodRessIE_BXSNet>(folder->CreateRessource(TNodRessIE_BXSNet::StaticClass(), nullptr));
    for (uint32_t id : Senders()) {
      auto* point = NodCast<TNodRessIEEOM>(folder->CreateRessource(TNodRessIEEOM_SR04::StaticClass(), site));
      point->SetSenderId(id);
    }
    for (int i = 0; i < 100; ++i) Pass();
  }
  TNodRessIE_BXSNet* site = nullptr;
};

void BM_SiteHandleTelegram(benchmark::State& state) {
  static TRadioStation station;
  const std::vector<uint32_t> senders = Senders();
  TEnOceanTelegram t;
  t.type = kEnOcean4bs;
  t.data = 0x00008008;
  for (auto _ : state) {
    for (uint32_t id : senders) {
      t.senderId = id;
      TNodRessIEEOM* device = nullptr;
      benchmark::DoNotOptimize(station.site->HandleTelegram(t, device));
    }
  }
  state.SetItemsProcessed(state.iterations() * kDevices);
}
BENCHMARK(BM_SiteHandleTelegram);

}  // namespace
