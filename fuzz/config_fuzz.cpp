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
// for the four settings the tool asks for, whether a file gives the
// identity file, what a run does with them and what it hands sshfs
// (reference_step and its neighbours), with the usual read buffer and
// with one of a few bytes, so that lines,
// CR LF pairs and multi-byte characters straddle every edge, and with the
// plain walk over the lines beside the bit walk. The streaming
// reader never fails abnormally, and agrees with the reference on whether
// the load fails and on each value. A pass that also notes the Host lines
// and where the load failed finds the same, and notes the same whatever
// the buffer. The input as one text also goes through the reader's byte
// searches, in both byte orders, against their plain twins, and its lines
// through the keyword comparisons (check_byte_search).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_util.h"
#include "host_settings/byte_search.h"
#include "host_settings/config_line.h"
#include "host_settings/lookup.h"
#include "mounting/commands.h"
#include "mounting/run_plan.h"
#include "reference_config.h"

namespace {

constexpr size_t kIncludedFiles = 8;
constexpr uint32_t kMaxFiles = 64;

std::string scratch;  // the home: <scratch>/.ssh holds the files

// FNV-1a over the content and its size; never 0 (which stands for no file).
uint64_t digest(std::string_view content) {
  uint64_t h = 0xcbf29ce484222325;
  for (const char c : content) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3;
  h = (h ^ content.size()) * 0x100000001b3;
  return h == 0 ? 1 : h;
}

// The reader's byte searches, eight bytes at a time in either byte order
// (the big-endian one emulated here) and with vectors where there are any,
// against their plain twins, on a copy of the input of its exact size so
// that a load past the end shows; and the quick look at each line's
// keyword against the exact comparison.
void check_byte_search(std::string_view input) {
  namespace bs = byte_search;
  constexpr auto little = std::endian::little, big = std::endian::big;
  const std::unique_ptr<char[]> copy = std::make_unique<char[]>(input.size());
  input.copy(copy.get(), input.size());
  // From a few starts, so that the blocks fall at every alignment.
  for (size_t from = 0; from < std::min<size_t>(input.size() + 1, 9); ++from) {
    const size_t n = input.size() - from;
    const char* const p = copy.get() + from;
    std::vector<uint64_t> lf(bs::mask_words(n)), nb(bs::mask_words(n));
    bs::plain::mark_lines(p, n, lf.data(), nb.data());
    for (auto* const mark : {bs::mark_lines, bs::mark_lines_by_block<bs::words::mark_block<little>>,
                             bs::mark_lines_by_block<bs::words::mark_block<big>>}) {
      std::vector<uint64_t> lf2(bs::mask_words(n)), nb2(bs::mask_words(n));
      mark(p, n, lf2.data(), nb2.data());
      check(lf2 == lf && nb2 == nb);
    }
  }
  for (size_t pos = 0; pos < input.size();) {
    size_t end = pos;
    while (end < input.size() && input[end] != '\n') ++end;
    const std::string_view line = input.substr(pos, end - pos);
    size_t keyword_end = 0;
    while (keyword_end < line.size() && !ends_keyword(line[keyword_end])) ++keyword_end;
    const Keyword exact = keyword_of(line.substr(0, keyword_end));
    const Keyword guess = keyword_guess(copy.get() + pos, line.size());
    check(line_keyword(line, guess).keyword == exact && line_keyword(line, guess).end == keyword_end);
    check(exact == Keyword::other || exact == guess || guess == Keyword::include);
    pos = end + 1;
  }
}

// What a run does with the settings, and what it would hand sshfs, against
// the rules.
void check_run(std::string_view alias, const ResolvedHost& host) {
  const std::string& hostname = host.settings[kHostName];
  const std::string& user = host.settings[kUser];
  const std::string& ifile = host.settings[kIdentityFile];
  const RunPlan plan = plan_run(alias, host);
  const ReferenceStep step = reference_step(alias, hostname, user, ifile);
  check((plan.step == RunStep::stop) == (step == ReferenceStep::stop));
  check((plan.step == RunStep::refuse) == (step == ReferenceStep::refuse));
  check((plan.step == RunStep::go_on) == plan.line.empty());
  if (plan.step != RunStep::go_on) return;
  check(plan.nul_in == reference_nul_in(hostname, user, ifile, host.ifile_given));
  const SshfsEncoded encoded = sshfs_encoded({alias, hostname, user, ifile, host.ifile_given});
  check(encoded.remote == reference_remote(alias, hostname, user));
  check(encoded.options == reference_options(hostname, ifile, host.ifile_given));
}

// The input's parts at its NUL bytes: the alias, then the files.
std::vector<std::string_view> split_input(std::string_view input) {
  std::vector<std::string_view> parts;
  for (size_t start = 0; start <= input.size() && parts.size() < 3 + kIncludedFiles;) {
    const size_t end = std::min(input.find('\0', start), input.size());
    parts.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Writes file i with part i + 1, or removes it where there is no such part.
// Only the files that change are written: most inputs differ from the one
// before in a part or two, and file system calls were most of the time of a
// run. A digest, not a copy, tells: a copy kept from one run to the next
// would look like a leak to libFuzzer, which then checks every such run for
// leaks again.
void write_changed_files(const std::vector<std::string>& files, const std::vector<std::string_view>& parts) {
  static std::array<uint64_t, 2 + kIncludedFiles> on_disk{};  // 0: no file
  for (size_t i = 0; i < files.size(); ++i) {
    const uint64_t wanted = i + 1 < parts.size() ? digest(parts[i + 1]) : 0;
    if (wanted == on_disk[i]) continue;
    if (wanted != 0)
      check(test_support::write_file(files[i], parts[i + 1]));
    else
      ::unlink(files[i].c_str());
    on_disk[i] = wanted;
  }
}

// Every reader gives the reference's answer: the bit walk with the usual
// buffer and with a tiny one of `tiny` bytes (one such pass, since each
// refill is a read: a second fixed size of 7 bytes made a run on a 4 KiB
// input cost a thousand system calls more), and the plain walk, the twin of
// the bit walk, with the usual buffer. All note the same Host lines and the
// same failure.
void check_readers(const ConfigPaths& paths, const std::string& alias, const ResolvedHost& resolved, bool failed,
                   size_t tiny) {
  std::vector<std::string> first_host_lines;
  LoadFailure first_failure;
  bool first = true;
  const std::pair<size_t, LineWalk> readers[] = {
      {size_t{64} * 1024, LineWalk::bits}, {tiny, LineWalk::bits}, {size_t{64} * 1024, LineWalk::plain}};
  for (const auto& [buffer, walk] : readers) {
    LoadLimits limits;
    limits.max_files = kMaxFiles;
    limits.buffer_size = buffer;
    limits.walk = walk;
    const Result<ResolvedHost> all = resolve_settings(paths, alias, limits);
    check(all.err.has_value() == failed);
    if (!all.err) check(all.value == resolved);
    std::vector<std::string> host_lines;
    LoadFailure failure;
    const Result<FoundSettings> noted =
        find_settings(paths, alias, limits, {.host_lines = &host_lines, .failure = &failure});
    check(noted.err.has_value() == failed);
    if (!noted.err) check(alias_settings(noted.value, alias) == resolved);
    if (noted.err) check(!failure.file.empty());
    if (!first)
      check(host_lines == first_host_lines && failure.file == first_failure.file && failure.line == first_failure.line);
    first_host_lines = std::move(host_lines);
    first_failure = failure;
    first = false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize([[maybe_unused]] int* argc, [[maybe_unused]] char*** argv) {
  scratch = make_scratch_dir("config");
  check(::mkdir((scratch + "/.ssh").c_str(), 0700) == 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_byte_search(input);
  const std::vector<std::string_view> parts = split_input(input);
  for (size_t i = 1; i < parts.size(); ++i)
    if (parts[i].find('/') != std::string_view::npos || parts[i].find("..") != std::string_view::npos) return 0;

  const std::string ssh = scratch + "/.ssh/";
  const std::string alias(parts[0]);
  std::vector<std::string> files = {ssh + "config", scratch + "/second"};
  for (size_t i = 0; i < kIncludedFiles; ++i) files.push_back(ssh + "i" + std::to_string(i));
  write_changed_files(files, parts);

  const ReferenceLoad reference = reference_load(files[0], files[1], scratch, kMaxFiles);
  HostSettings expected;
  for (size_t i = 0; i < kSettings; ++i) expected[i] = reference_lookup(reference, alias, kSettingTable[i].display);
  // The lookup's values, HostName's tokens expanded, and what a run does
  // with them.
  ResolvedHost resolved{expected, reference_given(reference, alias, "IdentityFile")};
  resolved.settings[kHostName] = reference_hostname(expected[kHostName], alias);
  check_run(alias, resolved);

  // The tiny buffer is of 1 to 16 bytes, as the input's last byte says.
  const size_t tiny = 1 + (size > 0 ? data[size - 1] % 16 : 6);
  check_readers({files[0], files[1], scratch}, alias, resolved, reference.failed, tiny);
  if (!reference.failed) check(!expected[3].empty());
  return 0;
}
