// The reader on random configurations, for comparing builds for different
// machines: the same seed gives the same configurations on every
// architecture, and every build must print the same lines.
//
//   settings_driver DIR SEED COUNT    one line of answers per configuration
//   settings_driver DIR SEED -I       configuration I itself, escaped
//
// A configuration is a user file (DIR/.ssh/config), a system file
// (DIR/system) and a file for Include lines (DIR/.ssh/i0); DIR stands for
// the home. They are made of the keywords and separators the reader looks
// for and of the bytes one away from them (\v and \f by the line feed, "!"
// by the space, "<" by "=", '"' by "#"), NUL and bytes above 0x7F. Each
// line gives HostName, User, Port and IdentityFile (or the load error) with
// the usual read buffer, and again after "tiny:" where a 7-byte buffer
// gives something else, and after "plain:" where the plain walk over the
// lines does.
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host_settings/lookup.h"
#include "support/files.h"

namespace {

// splitmix64: the same numbers on every machine, unlike the distributions
// of <random>, whose results the standard leaves to the library.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }
  template <size_t N>
  const char* pick(const char* const (&items)[N]) {
    return items[below(N)];
  }
};

const char* const kAliases[] = {"web", "hw", "w"};
// Match fails the load, so it comes rarely (see random_file).
const char* const kKeywords[] = {"Host",    "Host",     "HostName", "HostName", "User",    "Port",  "IdentityFile",
                                 "Include", "hostname", "HOST",     "Ho",       "Hostnam", "Userx", "IdentityFil"};
const char* const kSeparators[] = {" ", "\t", "=", " = ", "  \t", "\v", "\f", "!", "<", "\"", " \v", "=\f"};
const char* const kValues[] = {"hw",        "web", "w",   "a",  "22",    "2222",   "x!y",
                               "\"q r\"",   "\"",  "*",   "w*", "!web",  "web hw", "i0",
                               "~/.ssh/i0", "hea", "h#w", "0",  "65536", "all",    "host web"};
const char kConfusable[] = {'\v', '\f', '\r', '\0',   '!',    '<',    '"',    '#',    '$',    ' ', '\t',
                            '\n', '=',  '>',  '\x0b', '\x1f', '\x7f', '\x80', '\xc4', '\xb0', 'a', ';'};
const char* const kLineEnds[] = {"\n", "\n", "\n", "\r\n", "\v\n", "\f\n", " \n", "\r\r\n", "#c\n", " # x\n"};

// Without Include lines for the system file, whose relative includes are
// looked for in /etc/ssh.
std::string random_file(Random& r, bool includes) {
  std::string text;
  const size_t lines = 1 + r.below(8);
  for (size_t i = 0; i < lines; ++i) {
    std::string line;
    line += r.pick<3>({"", " ", "\t "});
    const char* keyword = r.pick(kKeywords);
    while (!includes && std::string(keyword) == "Include") keyword = r.pick(kKeywords);
    if (r.below(100) == 0) keyword = "Match";
    line += keyword;
    line += r.pick(kSeparators);
    line += r.pick(kValues);
    if (r.below(2) != 0) line += std::string(" ") + r.pick(kValues);
    // Confusable bytes anywhere in the line.
    for (size_t n = r.below(4); n > 0; --n) {
      const size_t at = r.below(line.size() + 1);  // in this order on every compiler
      line.insert(at, 1, kConfusable[r.below(sizeof kConfusable)]);
    }
    text += line;
    if (i + 1 < lines || r.below(3) != 0) text += r.pick(kLineEnds);
  }
  return text;
}

struct Config {
  std::string alias, user, system, included;
};

Config random_config(uint64_t seed, uint64_t index) {
  Random r{seed * 0x100000001B3 + index};
  Config c;
  c.alias = r.pick(kAliases);
  c.user = random_file(r, true);
  c.system = r.below(3) != 0 ? random_file(r, false) : "";
  c.included = random_file(r, true);
  return c;
}

std::string escaped(const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// The driver cannot go on without its files.
void write_or_exit(const std::string& path, const std::string& content) {
  if (!test_support::write_file(path, content)) {
    ::perror(path.c_str());
    std::exit(2);
  }
}

std::string answers(const ConfigPaths& paths, const std::string& alias, size_t buffer, LineWalk walk = LineWalk::bits) {
  LoadLimits limits;
  limits.buffer_size = buffer;
  limits.walk = walk;
  const Result<ResolvedHost> r = resolve_settings(paths, alias, limits);
  if (r.err) {
    std::string text = r.err->text;
    for (size_t at; (at = text.find(paths.home)) != std::string::npos;) text.replace(at, paths.home.size(), "@DIR@");
    return "error " + escaped(text);
  }
  std::string out;
  for (const std::string& v : r.value.settings) out += escaped(v) + "|";
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    ::fprintf(stderr, "usage: settings_driver DIR SEED COUNT|-INDEX\n");
    return 2;
  }
  const std::string dir = argv[1];
  const uint64_t seed = std::strtoull(argv[2], nullptr, 10);
  if (argv[3][0] == '-') {
    const Config c = random_config(seed, std::strtoull(argv[3] + 1, nullptr, 10));
    ::printf("alias %s\nuser file:\n%s\nsystem file:\n%s\n.ssh/i0:\n%s\n", c.alias.c_str(), escaped(c.user).c_str(),
             escaped(c.system).c_str(), escaped(c.included).c_str());
    return 0;
  }
  const uint64_t count = std::strtoull(argv[3], nullptr, 10);
  const ConfigPaths paths{dir + "/.ssh/config", dir + "/system", dir};
  if (::mkdir((dir + "/.ssh").c_str(), 0700) != 0 && errno != EEXIST) {
    ::perror(dir.c_str());
    return 2;
  }
  for (uint64_t i = 0; i < count; ++i) {
    const Config c = random_config(seed, i);
    write_or_exit(paths.user_file, c.user);
    write_or_exit(paths.system_file, c.system);
    write_or_exit(dir + "/.ssh/i0", c.included);
    const std::string usual = answers(paths, c.alias, size_t{64} * 1024), tiny = answers(paths, c.alias, 7),
                      plain = answers(paths, c.alias, size_t{64} * 1024, LineWalk::plain);
    ::printf("%llu %s%s%s%s%s\n", static_cast<unsigned long long>(i), usual.c_str(),
             tiny == usual ? "" : " tiny:", tiny == usual ? "" : tiny.c_str(),
             plain == usual ? "" : " plain:", plain == usual ? "" : plain.c_str());
  }
  return 0;
}
