// Where the time of a lookup goes: scanning the lines, and the whole pass
// over a file for the four settings of a run; and Include lines against a
// large directory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host_settings/config_line.h"
#include "host_settings/config_pass.h"
#include "sample_config.h"

namespace {

// A temporary directory with files, removed at the end.
struct Scratch {
  std::string dir;
  Scratch() {
    char tmpl[] = "/tmp/hostmount-bench-XXXXXX";
    if (::mkdtemp(tmpl)) dir = tmpl;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::string write(const std::string& relative, const std::string& text) const {
    const std::string path = dir + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    return path;
  }
};

void BM_ScanLines(benchmark::State& state) {
  const std::string text = sample_config(static_cast<int>(state.range(0)));
  Keyword key;
  for (auto _ : state) {
    size_t entries = 0;
    for (size_t pos = 0; pos < text.size();) {
      const ConfigLine line = scan_config_line(text, pos, true, key);
      entries += line.entry;
      pos = line.next;
    }
    benchmark::DoNotOptimize(entries);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScanLines)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The pass of a run: a file whose last section matches, four keywords.
void BM_FindFourSettings(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Scratch scratch;
  const std::string config = scratch.write("home/.ssh/config", sample_config(n));
  const ConfigPaths paths{config, scratch.dir + "/none", scratch.dir + "/home"};
  const std::string alias = sample_alias(n);
  for (auto _ : state) {
    Result<FoundSettings> found = find_settings(paths, alias);
    if (found.err || found.value.user[kHostName].empty()) state.SkipWithError("wrong answer");
    benchmark::DoNotOptimize(found);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_FindFourSettings)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMicrosecond)->Complexity();

// 4,000 Include lines whose pattern needs a directory of 10,000 entries.
void BM_IncludeLinesOneDirectory(benchmark::State& state) {
  Scratch scratch;
  for (int i = 0; i < 10000; ++i) scratch.write("home/.ssh/big/f" + std::to_string(i), "");
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "Include big/zz*\n";
  const std::string config = scratch.write("home/.ssh/config", text);
  const ConfigPaths paths{config, scratch.dir + "/none", scratch.dir + "/home"};
  for (auto _ : state) benchmark::DoNotOptimize(find_settings(paths, "web"));
}
BENCHMARK(BM_IncludeLinesOneDirectory)->Unit(benchmark::kMillisecond);

}  // namespace
