// Where the time of a lookup goes: marking the lines, and the whole pass
// over a file for the four settings of a run; and Include lines against a
// large directory.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "host_settings/byte_search.h"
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

// Marking the line feeds and the blanks of a buffer, as the reader does
// after each read.
void BM_MarkLines(benchmark::State& state) {
  const std::string text = sample_config(static_cast<int>(state.range(0)));
  std::vector<uint64_t> line_feeds(byte_search::mask_words(text.size())), non_blanks(line_feeds.size());
  for (auto _ : state) {
    byte_search::mark_lines(text.data(), text.size(), line_feeds.data(), non_blanks.data());
    benchmark::DoNotOptimize(line_feeds.data());
    benchmark::DoNotOptimize(non_blanks.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MarkLines)->Arg(10000)->Unit(benchmark::kMicrosecond);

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
