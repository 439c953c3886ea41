// Where the time of a lookup goes: decoding and parsing the text, then
// searching the sections for each of the four keywords.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "host_settings/config_file.h"
#include "host_settings/config_search.h"
#include "host_settings/host_pattern.h"
#include "sample_config.h"

namespace {

void BM_Parse(benchmark::State& state) {
  const std::string text = sample_config(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ConfigFile file;
    MaybeError err = parse_config("config", text, file);
    benchmark::DoNotOptimize(err);
    benchmark::DoNotOptimize(file.sections.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Parse)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_Decode(benchmark::State& state) {
  const std::string text = sample_config(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(decode_config_text(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Decode)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The four lookups of a run, in a parsed file whose last section matches.
void BM_FindFourSettings(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ConfigFile file;
  if (parse_config("config", sample_config(n), file)) state.SkipWithError("parse failed");
  const PreparedAlias alias = prepare_alias(sample_alias(n));
  for (auto _ : state) {
    for (const char* key : {"hostname", "user", "port", "identityfile"}) {
      benchmark::DoNotOptimize(find_setting(file, key, alias));
    }
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_FindFourSettings)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace
