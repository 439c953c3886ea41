// The pattern matcher on the Host lines of a large configuration: almost
// every line fails to match, so the cost of a quick "no" counts most.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "host_settings/host_pattern.h"

namespace {

void BM_PrepareAlias(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(prepare_alias("h010000"));
}
BENCHMARK(BM_PrepareAlias);

// Host lines like those of bench/run's configurations, none of which take
// in the alias.
void BM_HostLineMisses(benchmark::State& state) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 1000; i++) {
    std::string name = "h" + std::to_string(100000 + i).substr(1);
    lines.push_back(i % 10 == 0 ? name + " " + name + ".*" : name);
  }
  const PreparedAlias alias = prepare_alias("h010000");
  for (auto _ : state) {
    for (const std::string& line : lines) benchmark::DoNotOptimize(host_patterns_apply(line, alias));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
}
BENCHMARK(BM_HostLineMisses);

struct PatternCase {
  const char* pattern;
  const char* alias;
};

// One pattern against one alias: literal, wildcards, and a pattern whose
// stars make a backtracking matcher slow.
void BM_PatternMatch(benchmark::State& state) {
  static const PatternCase cases[] = {
      {"web-prod-042.example.net", "web-prod-042.example.net"},
      {"*.example.net", "web-prod-042.example.net"},
      {"web-??.*.net", "web-prod-042.example.net"},
      {"*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
  };
  const PatternCase& c = cases[state.range(0)];
  const PreparedAlias alias = prepare_alias(c.alias);
  for (auto _ : state) benchmark::DoNotOptimize(host_pattern_matches(c.pattern, alias));
  state.SetLabel(c.pattern);
}
BENCHMARK(BM_PatternMatch)->DenseRange(0, 3);

}  // namespace
