// The configuration reader and the lookup, on files in a temporary
// directory that stands for the home. The input is split at NUL bytes: the
// alias, the user file (.ssh/config), a second top-level file in the place
// of the system file, then up to eight files .ssh/i0 to .ssh/i7 for Include
// lines to find.
//
// Files must stay inside the temporary directory: an input with a "/" or
// ".." anywhere in a file is passed over.
//
// Checked against a plain reader written from the rules (reference_config),
// for the four settings the tool asks for, with the usual read buffer and with buffers of a few bytes, so that lines,
// CR LF pairs and multi-byte characters straddle every edge. The streaming
// reader never fails abnormally, and agrees with the reference on whether
// the load fails and on each value. A pass that also notes the Host lines
// and where the load failed finds the same, and notes the same whatever
// the buffer.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_util.h"
#include "host_settings/lookup.h"
#include "reference_config.h"

namespace {

constexpr size_t kIncludedFiles = 8;
constexpr uint32_t kMaxFiles = 64;
const char* const kKeywords[] = {"HostName", "User", "Port", "IdentityFile"};

std::string scratch;  // the home: <scratch>/.ssh holds the files

}  // namespace

extern "C" int LLVMFuzzerInitialize([[maybe_unused]] int* argc, [[maybe_unused]] char*** argv) {
  scratch = make_scratch_dir("config");
  check(::mkdir((scratch + "/.ssh").c_str(), 0700) == 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (size_t start = 0; start <= input.size() && parts.size() < 3 + kIncludedFiles;) {
    const size_t end = std::min(input.find('\0', start), input.size());
    parts.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  for (size_t i = 1; i < parts.size(); ++i)
    if (parts[i].find('/') != std::string_view::npos || parts[i].find("..") != std::string_view::npos) return 0;

  const std::string ssh = scratch + "/.ssh/";
  const std::string alias(parts[0]);
  std::vector<std::string> files = {ssh + "config", scratch + "/second"};
  for (size_t i = 0; i < kIncludedFiles; ++i) files.push_back(ssh + "i" + std::to_string(i));
  for (size_t i = 0; i < files.size(); ++i) {
    if (i + 1 < parts.size())
      write_file(files[i], parts[i + 1]);
    else
      ::unlink(files[i].c_str());
  }

  const ReferenceLoad reference = reference_load(files[0], files[1], scratch, kMaxFiles);
  HostSettings expected;
  for (size_t i = 0; i < kSettings; ++i) expected[i] = reference_lookup(reference, alias, kKeywords[i]);

  const ConfigPaths paths{files[0], files[1], scratch};
  std::vector<std::string> first_host_lines;
  LoadFailure first_failure;
  bool first = true;
  const size_t odd_size = 1 + (size > 0 ? data[size - 1] % 16 : 0);
  for (const size_t buffer : {size_t{64} * 1024, size_t{7}, odd_size}) {
    LoadLimits limits;
    limits.max_files = kMaxFiles;
    limits.buffer_size = buffer;
    const Result<HostSettings> all = resolve_settings(paths, alias, limits);
    check(all.err.has_value() == reference.failed);
    if (!all.err) check(all.value == expected);
    std::vector<std::string> host_lines;
    LoadFailure failure;
    const Result<FoundSettings> noted =
        find_settings(paths, alias, limits, {.host_lines = &host_lines, .failure = &failure});
    check(noted.err.has_value() == reference.failed);
    if (!noted.err) check(settled_values(noted.value) == expected);
    if (noted.err) check(!failure.file.empty());
    if (!first)
      check(host_lines == first_host_lines && failure.file == first_failure.file && failure.line == first_failure.line);
    first_host_lines = std::move(host_lines);
    first_failure = failure;
    first = false;
  }
  if (!reference.failed) check(!expected[3].empty());
  return 0;
}
