// Number texts side by side with what a user would otherwise pick:
// std::to_chars / std::from_chars. The station's writers round half away
// from zero on the exact value, cut to 14 significant digits and trim; its
// readers skip blanks, take both separators and Boolean words, and
// saturate, so some cost over the bare standard calls is expected.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kernel/lib/number_text.h"

namespace {

// Values converted per benchmark iteration. The two generators below make exactly this many, the
// text lists hold one text per value, and each benchmark reports iterations times this number as
// items, so 10 iterations count as 40,960 conversions and rates compare per conversion.
constexpr size_t kSamples = 4096;

// Built once on first use and shared by the float benchmarks, so the station and standard sides
// convert identical values. The fixed seed repeats the sequence from run to run with the same
// build.
const std::vector<double>& Doubles() {
  static const std::vector<double> values = [] {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    // Both ends are included, so the factor runs from 0.001 to 1e9 and no sample exceeds 1e9 in
    // magnitude; the text buffers below rely on that bound.
    std::uniform_int_distribution<int> scale(-3, 9);
    std::vector<double> v;
    for (size_t i = 0; i < kSamples; ++i) v.push_back(mantissa(rng) * std::pow(10.0, scale(rng)));
    return v;
  }();
  return values;
}

const std::vector<int32_t>& Ints() {
  static const std::vector<int32_t> values = [] {
    std::mt19937 rng(11);
    std::vector<int32_t> v;
    // The shift of 0 to 30 bits varies the digit counts: unshifted values span the whole int32_t
    // range, while a shift by 30 leaves only -2 to 1. The sign survives the shift, so negatives
    // occur at every length.
    for (size_t i = 0; i < kSamples; ++i) v.push_back(int32_t(rng()) >> (rng() % 31));
    return v;
  }();
  return values;
}

// Texts as the station writes them ("," separator) and as from_chars wants
// them (".").
const std::vector<std::string>& FloatTexts(bool comma) {
  static const auto make = [](char sep) {
    std::vector<std::string> v;
    for (double d : Doubles()) v.push_back(FloatToTextCore(d, 8, sep, true));
    return v;
  };
  // Both lists come from the same doubles with the same settings and differ only in the separator.
  // The first call builds both, whichever one it asks for.
  static const std::vector<std::string> with_comma = make(',');
  static const std::vector<std::string> with_dot = make('.');
  return comma ? with_comma : with_dot;
}

const std::vector<std::string>& IntTexts() {
  static const std::vector<std::string> values = [] {
    std::vector<std::string> v;
    // Written by the station's own writer from int32_t values, so every text is within range for
    // both readers.
    for (int32_t i : Ints()) v.push_back(IntToText(i));
    return v;
  }();
  return values;
}

void IntToText_Station(benchmark::State& state) {
  for (auto _ : state) {
    for (int32_t v : Ints()) benchmark::DoNotOptimize(IntToText(v));
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kSamples));
}

void IntToText_ToChars(benchmark::State& state) {
  for (auto _ : state) {
    for (int32_t v : Ints()) {
      // Enough for the longest value, -2147483648, at 11 characters. to_chars adds no terminating
      // zero, so the text's end is taken from res.ptr.
      char buf[16];
      const auto res = std::to_chars(buf, buf + sizeof buf, v);
      // Copying into a string makes this side also deliver an owned text rather than bare digits
      // in a stack buffer.
      benchmark::DoNotOptimize(std::string(buf, res.ptr));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kSamples));
}

void FloatToTextTrim_Station(benchmark::State& state) {
  for (auto _ : state) {
    for (double v : Doubles()) benchmark::DoNotOptimize(FloatToTextTrim(v));
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kSamples));
}

// The nearest standard call: 8 fixed decimals (no trimming, ties to even).
void FloatToTextTrim_ToCharsFixed8(benchmark::State& state) {
  for (auto _ : state) {
    for (double v : Doubles()) {
      // The longest fixed text is 20 characters: sign, 10 integer digits, point and 8 decimals.
      char buf[64];
      const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 8);
      benchmark::DoNotOptimize(std::string(buf, res.ptr));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kSamples));
}

// Without a precision, to_chars writes the fewest digits that read back as the same double, so its
// texts may carry more digits than the 8-decimal ones and may use an exponent.
void FloatToTextTrim_ToCharsShortest(benchmark::State& state) {
  for (auto _ : state) {
    for (double v : Doubles()) {
      char buf[64];
      const auto res = std::to_chars(buf, buf + sizeof buf, v);
      benchmark::DoNotOptimize(std::string(buf, res.ptr));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kSamples));
}

void FloatToTextDec2_Station(benchmark::State& state) {
  for (auto _ : state) {
    for (double v : Doubles()) benchmark::DoNotOptimize(FloatToTextDec(2, v));
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kSamples));
}

void FloatToTextDec2_ToCharsFixed2(benchmark::State& state) {
  for (auto _ : state) {
    for (double v : Doubles()) {
      char buf[64];
      const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
      benchmark::DoNotOptimize(std::string(buf, res.ptr));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kSamples));
}

void TextToFloatLoose_Station(benchmark::State& state) {
  // Fetched before the timed loop, so building the texts is not measured.
  const std::vector<std::string>& texts = FloatTexts(true);
  for (auto _ : state) {
    for (const std::string& t : texts) benchmark::DoNotOptimize(TextToFloatLoose(t));
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kSamples));
}

void TextToFloatLoose_FromChars(benchmark::State& state) {
  // The dot texts are required here: from_chars stops at a comma and would read "12,5" as 12,
  // doing less work than the station's reader.
  const std::vector<std::string>& texts = FloatTexts(false);
  for (auto _ : state) {
    for (const std::string& t : texts) {
      // from_chars leaves its target untouched when it fails, so the preset zero keeps the value
      // defined.
      double v = 0;
      std::from_chars(t.data(), t.data() + t.size(), v);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kSamples));
}

void TextToIntLoose_Station(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& t : IntTexts()) benchmark::DoNotOptimize(TextToIntLoose(t));
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kSamples));
}

void TextToIntLoose_FromChars(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& t : IntTexts()) {
      int32_t v = 0;
      std::from_chars(t.data(), t.data() + t.size(), v);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations() * kSamples));
}

}  // namespace

// Each station routine is registered directly before its standard counterparts, which keeps them
// adjacent in the report.
BENCHMARK(IntToText_Station);
BENCHMARK(IntToText_ToChars);
BENCHMARK(FloatToTextTrim_Station);
BENCHMARK(FloatToTextTrim_ToCharsFixed8);
BENCHMARK(FloatToTextTrim_ToCharsShortest);
BENCHMARK(FloatToTextDec2_Station);
BENCHMARK(FloatToTextDec2_ToCharsFixed2);
BENCHMARK(TextToFloatLoose_Station);
BENCHMARK(TextToFloatLoose_FromChars);
BENCHMARK(TextToIntLoose_Station);
BENCHMARK(TextToIntLoose_FromChars);
