// The listing's one reading of the files against one pass per alias: on
// random configurations, the listing holds exactly the names on Host lines
// for which hostmount's own pass resolves.
#include "check/aliases.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "host_settings/lookup.h"
#include "mounting/run_plan.h"
#include "support/scratch_dir.h"

namespace {

// Names that look alike: wildcards, negations, case, and two invalid bytes
// that both read as U+FFFD; and names that ssh would not take as they are
// ("a;b", "a@b") or that go in brackets ("a:b").
// clang-format off
const char* const kPatterns[] = {
    "a", "b", "ab", "web", "Web", "w?b", "a*", "*", "!a", "!web", "b?", "!*", "x", "x\t", "*b", "?eb", "*y",
    "\xff" "y", "\xfe" "y", "\xef\xbf\xbd" "y", "\xff*", "-a", "!", "a;b", "a@b", "a:b", ".."};
// clang-format on
const char* const kKeywords[] = {"HostName", "User", "Port", "IdentityFile", "hostname", "USER"};
// Values the run refuses among them: "-o" and "r]t" as a user, "..",
// "a/." and what "%h" makes of ".." as a host name, "x@y" and "h]" in
// place of an alias that ssh would not take.
const char* const kValues[] = {"",    "h1", "h2",  "22", "22x", "u # comment", "\"q\"", "v\xff", "%h.lan",
                               "%%h", "-o", "r]t", "..", "a/.", "%h",          "x@y",   "h]",    "h:1"};
constexpr int kFiles = 4;  // inc0 .. inc3 below the home's .ssh

struct Random {
  std::mt19937_64 engine;
  size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(engine); }
  template <size_t N>
  const char* pick(const char* const (&table)[N]) {
    return table[below(N)];
  }
};

std::string random_file(Random& r) {
  std::string out;
  const size_t lines = r.below(12);
  for (size_t i = 0; i < lines; ++i) {
    switch (r.below(10)) {
      case 0:
      case 1: {
        out += "Host";
        for (size_t n = r.below(4); n > 0; --n) out += std::string(" ") + r.pick(kPatterns);
        out += "\n";
        break;
      }
      case 2: out += "Include inc" + std::to_string(r.below(kFiles)) + (r.below(4) == 0 ? " inc*" : "") + "\n"; break;
      case 3:
        if (r.below(30) == 0) out += "Match all\n";
        break;
      case 4:
        // Long enough to be kept apart from the short texts.
        if (r.below(4) == 0) out += std::string("  ") + r.pick(kKeywords) + " " + std::string(5000, 'v') + "\n";
        if (r.below(4) == 0) out += "Host " + std::string(5000, 'a') + " " + r.pick(kPatterns) + "\n";
        break;
      default: out += std::string("  ") + r.pick(kKeywords) + " " + r.pick(kValues) + "\n";
    }
  }
  return out;
}

// The plain names of the Host lines, each once, in order.
std::vector<std::string> plain_names(const std::vector<std::string>& host_lines) {
  std::vector<std::string> out;
  for (const std::string& line : host_lines) {
    for (size_t pos = 0; pos < line.size();) {
      const size_t end = std::min(line.find(' ', pos), line.size());
      const std::string piece = line.substr(pos, end - pos);
      pos = end + 1;
      if (piece.empty() || piece.front() == '!' || piece.find_first_of("*?") != std::string::npos) continue;
      if (std::find(out.begin(), out.end(), piece) == out.end()) out.push_back(piece);
    }
  }
  return out;
}

TEST(Listing, AgreesWithOnePassPerAlias) {
  Random r{std::mt19937_64(24)};
  int loaded = 0;
  for (int round = 0; round < 1500; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test_support::ScratchDir t("listing");
    t.write("home/.ssh/config", random_file(r));
    if (r.below(3) != 0) t.write("etc/ssh_config", random_file(r));
    for (int i = 0; i < kFiles; ++i)
      if (r.below(4) != 0) t.write("home/.ssh/inc" + std::to_string(i), random_file(r));
    const ConfigPaths paths{t.path("home/.ssh/config"), t.path("etc/ssh_config"), t.path("home")};
    LoadLimits limits;
    if (r.below(8) == 0) limits.max_files = static_cast<uint32_t>(r.below(6));
    if (r.below(8) == 0) limits.max_bytes = r.below(400);

    std::vector<std::string> host_lines;
    const Result<FoundSettings> all = find_settings(paths, "", limits, {.host_lines = &host_lines});
    const Result<AliasListing> listed = resolving_aliases(paths, nullptr, limits);
    ASSERT_EQ(listed.err.has_value(), all.err.has_value());
    if (all.err) {
      EXPECT_EQ(listed.err->text, all.err->text);
      continue;
    }
    ++loaded;
    std::vector<std::string> expected_listing;
    for (const std::string& name : plain_names(host_lines)) {
      const Result<ResolvedHost> one = resolve_settings(paths, name, limits);
      ASSERT_FALSE(one.err);
      if (plan_run(name, one.value).step == RunStep::go_on) expected_listing.push_back(name);
    }
    const std::vector<std::string_view> lines = alias_lines(listed.value.aliases);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), expected_listing);
  }
  EXPECT_GT(loaded, 1000);  // the comparison is not only of failures
}

// A file large enough that the tree reserves room ahead from its size,
// with more names than it reserves for: each name once, where it first
// stands, through the growth of the text index beyond its room, though most
// Host lines name one seen before.
TEST(Listing, ManyNamesEachOnceInOrder) {
  test_support::ScratchDir t("listing");
  std::string config = "Host *\n  HostName h\n  User u\n";
  std::vector<std::string> expected;
  for (int i = 0; i < 10000; ++i) {
    expected.push_back("n" + std::to_string(i));
    config += "Host n" + std::to_string(i) + " n" + std::to_string(i / 2) + " n" + std::to_string(i % 7) + "\n";
  }
  ASSERT_GT(config.size(), 64u * 1024);
  t.write("home/.ssh/config", config);
  const ConfigPaths paths{t.path("home/.ssh/config"), t.path("etc/ssh_config"), t.path("home")};
  const Result<AliasListing> listed = resolving_aliases(paths);
  ASSERT_FALSE(listed.err);
  const std::vector<std::string_view> lines = alias_lines(listed.value.aliases);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), expected);
}

}  // namespace
