// A key reader in a station tree whose key store is full (every slot in
// use, the key read in the last slot): the reader's answer, from a code
// written to its Value to its Output pulsed by the output role, beside the
// store's own walk to that key; and the key folder's list of 500 keys
// written for a key manager.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/bench_station.h"
#include "terminals/keys/key_constants.h"
#include "terminals/keys/key_folder.h"
#include "terminals/keys/key_reader.h"
#include "tree/groups/attribute_model.h"
#include "web/toolkit/html_buffer.h"

namespace {

std::string CodeOf(int32_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "%014X", unsigned(n) * 2654435761u);
  return text;
}

struct TReaderStation {
  int32_t count;
  TBenchStation station;
  TNodEKeyFolder* keys = nullptr;
  TNodRessEBKeyReader* reader = nullptr;

  explicit TReaderStation(int32_t n) : count(n) {
    RegisterKeyFolder();
    RegisterKeyReader();
    keys = NodCast<TNodEKeyFolder>(
        station.root->AddChild(TNodEKeyFolder::StaticClass(), "EKey", true));
    TVODRecord groups;
    MakeValueLong(groups, 10);
    TNodAttribFolderGroup::Instance()->SetValue(groups);
    for (int32_t n = 0; n < count; ++n) {
      TEKeyRecord* key = keys->Box().AddKey(CodeOf(n), kKeyKindWiegand, false);
      key->KeyStatus = kKeyEnabled;
      key->KeyApplic = kKeyRoleOutput;
      key->Label = "Key " + std::to_string(n);
      AttribSetInclude(key->Groups, 1, true);
    }
    reader = NodCast<TNodRessEBKeyReader>(
        station.folder->CreateRessource(TNodRessEBKeyReader::StaticClass(), nullptr));
    reader->PropertyNode(kReaderPropCmdGroup)->SetText("1;");
    station.root->AssignMissingIDs();
    station.Pass();
  }
};

// One station at a time (each is the station's current key folder).
TReaderStation& StationWith(int32_t count) {
  static std::unique_ptr<TReaderStation> station;
  if (station == nullptr || station->count != count) {
    station.reset();
    station = std::make_unique<TReaderStation>(count);
  }
  return *station;
}

void BM_ReaderAnswerFullStore(benchmark::State& state) {
  TReaderStation& s = StationWith(kKeyStoreCapacity);
  const std::string code = CodeOf(kKeyStoreCapacity - 1);
  int64_t pulsed = 0;
  for (auto _ : state) {
    s.reader->SetChildText(kReaderPropValue, code);
    pulsed += s.reader->ChildBoolean(kReaderPropOutput) ? 1 : 0;
  }
  if (pulsed != state.iterations()) state.SkipWithError("the key did not pulse the output");
}
BENCHMARK(BM_ReaderAnswerFullStore);

void BM_StoreWalkBeside(benchmark::State& state) {
  TReaderStation& s = StationWith(kKeyStoreCapacity);
  const std::string code = CodeOf(kKeyStoreCapacity - 1);
  for (auto _ : state) benchmark::DoNotOptimize(s.keys->Box().FindKey(code, true, kKeyKindWiegand));
}
BENCHMARK(BM_StoreWalkBeside);

void BM_KeyListOf500(benchmark::State& state) {
  TReaderStation& s = StationWith(500);
  size_t bytes = 0;
  for (auto _ : state) {
    THTMLBuffer page;
    page.UserLevel = 4;
    page.PageNode = s.keys;
    s.keys->WriteList(page, 1);
    bytes = page.View().size();
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_KeyListOf500)->Unit(benchmark::kMillisecond);

}  // namespace
