// Dictionary lookups: the in-place walk of the compiled-in block against what
// one would otherwise pick, a hash map of id -> six std::string texts built
// from the same block (lookup only; building it is not timed).
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kernel/lib/dictionary.h"
#include "kernel/lib/text_ids.h"

namespace {

// Ids to look up: every entry start found by walking the language names and
// day/month entries plus the named kernel ids, cycled.
std::vector<uint32_t> SampleIds() {
  std::vector<uint32_t> ids;
#define BRIXY_ADD(name, id) ids.push_back(id);
  BRIXY_TEXT_IDS(BRIXY_ADD)
#undef BRIXY_ADD
  for (const uint32_t id : kTextDayNames) ids.push_back(id);
  for (const uint32_t id : kTextMonthNames) ids.push_back(id);
  return ids;
}

using Entry = std::array<std::string, 6>;

std::unordered_map<uint32_t, Entry> BuildMap(const std::vector<uint32_t>& ids) {
  std::unordered_map<uint32_t, Entry> map;
  for (const uint32_t id : ids) {
    Entry e;
    const uint8_t langs[6] = {kLangFrench,  kLangEnglish, kLangGerman,
                              kLangItalian, kLangSpanish, kLangCatalan};
    for (int c = 0; c < 6; ++c)
      e[static_cast<size_t>(c)] = std::string(GetLangTextIn(id, langs[c], false));
    map.emplace(id, std::move(e));
  }
  return map;
}

void BM_GetLangText(benchmark::State& state) {
  const std::vector<uint32_t> ids = SampleIds();
  SetLanguage(static_cast<int>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetLangText(ids[i]));
    if (++i == ids.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  SetLanguage(kLangFrench);
}
BENCHMARK(BM_GetLangText)->Arg(kLangFrench)->Arg(kLangEnglish)->Arg(kLangCatalan);

void BM_HashMapLookup(benchmark::State& state) {
  const std::vector<uint32_t> ids = SampleIds();
  const auto map = BuildMap(ids);
  const int column =
      static_cast<int>(state.range(0)) == kLangCatalan ? 5 : static_cast<int>(state.range(0));
  size_t i = 0;
  for (auto _ : state) {
    const Entry& e = map.find(ids[i])->second;
    const std::string& text = e[static_cast<size_t>(column)];
    benchmark::DoNotOptimize(text.empty() ? e[0] : text);
    if (++i == ids.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashMapLookup)->Arg(kLangFrench)->Arg(kLangEnglish)->Arg(kLangCatalan);

// What a caller pays when it keeps the text: one copy into a std::string.
void BM_GetLangTextCopy(benchmark::State& state) {
  const std::vector<uint32_t> ids = SampleIds();
  SetLanguage(kLangEnglish);
  size_t i = 0;
  for (auto _ : state) {
    std::string copy(GetLangText(ids[i]));
    benchmark::DoNotOptimize(copy);
    if (++i == ids.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  SetLanguage(kLangFrench);
}
BENCHMARK(BM_GetLangTextCopy);

void BM_LanguageFromAccept(benchmark::State& state) {
  const std::string_view header = "nl-BE,nl;q=0.9,de-CH;q=0.8,de;q=0.7,en;q=0.6";
  for (auto _ : state) benchmark::DoNotOptimize(LanguageFromAccept(header));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LanguageFromAccept);

}  // namespace
