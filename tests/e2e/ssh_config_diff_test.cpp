// Differential test: the host settings hostmount reports for an alias against
// what OpenSSH's own `ssh -G ALIAS` resolves from the same files.
//
// Each case is a generated user file, system file and included files. The
// harness binds them over the account's home and /etc/ssh in a private mount
// namespace; the binary runs there, and `ssh -G` runs in the same namespace
// after it, so both read exactly the same files. Compared: host name, user,
// port and the first identity file.
//
// The generator keeps to the syntax where both readers agree. Checked by hand
// against OpenSSH 9.2; where they differ, nothing generated goes:
//   - "?" in a pattern: zero or one character here, exactly one in OpenSSH.
//   - Case of the alias: both match patterns case-sensitively against the
//     alias as typed ("Prod" and "prod" are generated), but the host name
//     OpenSSH derives from the alias is lower-cased (see Defaults).
//   - Tabs between Host or Include arguments: OpenSSH splits there too; here
//     only a space separates. Trailing tabs on a Host line likewise.
//   - Double quotes: OpenSSH removes them and joins the quoted words; here
//     they stay in the value. Values with inner white space: OpenSSH rejects
//     them ("garbage at end of line") unless quoted; here they are kept.
//   - A "#" inside a word: OpenSSH keeps "h1#c"; here it starts a comment.
//   - An empty value: OpenSSH rejects the line; here it is the empty value,
//     and an empty value found in the user file hands over to the system file.
//   - Match: OpenSSH evaluates it; here it fails the whole load.
//   - Tokens and tilde: OpenSSH expands %h and the like in HostName, and
//     IdentityFile values with "~" or "%" depend on when its dump expands
//     them; here nothing is expanded. Values avoid "%" and "~".
//   - Defaults: without HostName OpenSSH gives the alias (lower-cased), without
//     User the local user, without IdentityFile its list of ~/.ssh/id_*; here
//     the first two are missing (status 3) and the third is ~/.ssh/identity.
//     So every system file ends in a fixed `Host *` section that gives all
//     three. Port defaults to 22 in both.
//   - Host names that read as IPv4 numbers ("4", "1.2", "0x10"): OpenSSH
//     writes them in dotted quads. Generated names begin with a letter.
//   - Port: OpenSSH wants 1 to 65535 and normalises "022" to 22; here any
//     decimal digits are taken as written. Ports are generated in range, with
//     no leading zero.
//   - Keywords OpenSSH does not know make it fail; only known ones are used.
//   - Include: OpenSSH expands "~" and its wildcards skip names that begin
//     with a full stop; here neither. A file included from the system file is
//     a system file for OpenSSH wherever it lies (its relative Includes go to
//     /etc/ssh); here the included file's own path decides. So user files
//     include only files below ~/.ssh, system files only below /etc/ssh, and
//     no file includes itself or an earlier one (OpenSSH allows 16 levels,
//     this reader 5).
// Known normalisation applied to this tool's answer: OpenSSH lower-cases the
// host name it resolves (ssh.c), so HostName is compared in lower case.
//
// Seeded: HOSTMOUNT_DIFF_SEED reproduces a run (the seed is printed), and
// HOSTMOUNT_DIFF_CASES sets the number of cases. The run also stops after
// HOSTMOUNT_DIFF_SECONDS (default 60). A mismatch is shrunk, dropping files
// and lines while it still differs, and the smallest input is printed with
// both answers.
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blackbox/harness.h"

namespace {

struct ConfigFile {
  bool system = false;  // below /etc/ssh, else below the home directory
  std::string path;     // relative to that directory
  std::vector<std::string> lines;
  bool crlf = false;
};

struct Config {
  std::string alias;
  std::vector<ConfigFile> files;
};

struct Answer {
  std::string hostname, user, port, ifile;
  std::string trouble;  // why no answer was read, or ""
};

bool agree(const Answer& a, const Answer& b) {
  return a.trouble.empty() && b.trouble.empty() && a.hostname == b.hostname && a.user == b.user && a.port == b.port &&
         a.ifile == b.ifile;
}

struct Outcome {
  Answer tool, ssh;
  std::string harness_failure;  // the harness could not run the case
};

// Appended to every system file: see "Defaults" above.
const char* const kFallback[] = {"Host *", "  HostName fallback.example", "  User fallback",
                                 "  IdentityFile /keys/fallback"};

std::string env_or(const char* name, const std::string& otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? value : otherwise;
}

std::string file_text(const ConfigFile& f) {
  std::string text;
  for (const std::string& line : f.lines) text += line + (f.crlf ? "\r\n" : "\n");
  if (f.system && f.path == "ssh_config")
    for (const char* line : kFallback) text += std::string(line) + (f.crlf ? "\r\n" : "\n");
  return text;
}

std::string visible(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == '\t')
      out += "\\t";
    else if (ch == '\r')
      out += "\\r";
    else
      out += ch;
  }
  return out;
}

std::string show(const Config& c) {
  std::ostringstream s;
  s << "alias " << c.alias << "\n";
  for (const ConfigFile& f : c.files) {
    s << "--- " << (f.system ? "/etc/ssh/" : "~/") << f.path << (f.crlf ? " (CR LF)" : "") << "\n";
    std::istringstream lines(file_text(f));
    for (std::string line; std::getline(lines, line);) s << "    " << visible(line) << "\n";
  }
  return s.str();
}

std::string show(const Answer& a) {
  if (!a.trouble.empty()) return a.trouble;
  return "hostname=" + a.hostname + " user=" + a.user + " port=" + a.port + " identityfile=" + a.ifile;
}

std::string lower(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

// Runs the binary, then `ssh -G`, on one configuration.
Outcome run_both(const Config& config) {
  blackbox::Case c;
  c.name = config.alias;
  c.argv = {"hostmount", config.alias};
  for (const ConfigFile& f : config.files) {
    if (f.system)
      c.etc_ssh_files[f.path] = file_text(f);
    else
      c.home_files[f.path] = file_text(f);
  }
  c.teardown = "ssh -G '" + config.alias +
               "' </dev/null >\"$T/ssh-G.out\" 2>\"$T/ssh-G.err\"\n"
               "echo \"ssh -G status $?\"\ncat \"$T/ssh-G.out\" \"$T/ssh-G.err\"\n";
  const blackbox::Result r = blackbox::run_case(c);

  if (!r.failure.empty()) return {{}, {}, r.failure};
  Answer tool, ssh;
  std::istringstream out(r.out);
  int fields = 0;
  for (std::string line; std::getline(out, line);) {
    const auto take = [&](const char* label, std::string& into) {
      if (line.rfind(label, 0) != 0) return;
      into = line.substr(std::string(label).size());
      ++fields;
    };
    take("Hostname:\t ", tool.hostname);
    take("User:\t\t ", tool.user);
    take("Port:\t\t ", tool.port);
    take("Ifile:\t\t ", tool.ifile);
  }
  tool.hostname = lower(tool.hostname);
  if (fields != 4) tool.trouble = "status " + std::to_string(r.status) + ", output: " + visible(r.out);

  std::istringstream log(r.setup_log);
  std::string first;
  std::getline(log, first);
  bool ifile_seen = false;
  for (std::string line; std::getline(log, line);) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string key = line.substr(0, space), value = line.substr(space + 1);
    if (key == "hostname") ssh.hostname = value;
    if (key == "user") ssh.user = value;
    if (key == "port") ssh.port = value;
    if (key == "identityfile" && !ifile_seen) {
      ssh.ifile = value;
      ifile_seen = true;
    }
  }
  if (first != "ssh -G status 0") ssh.trouble = visible(r.setup_log);
  return {tool, ssh, ""};
}

bool differs(const Config& c) {
  const Outcome o = run_both(c);
  return o.harness_failure.empty() && !agree(o.tool, o.ssh);
}

// A configuration shrunk while it still differs: whole files first, then
// single lines, until no single removal keeps the difference.
Config shrink(Config c) {
  for (bool progress = true; progress;) {
    progress = false;
    for (size_t i = 0; i < c.files.size(); ++i) {
      // The system file holds the fallback section; only its lines may go.
      if (c.files[i].system && c.files[i].path == "ssh_config") continue;
      Config smaller = c;
      smaller.files.erase(smaller.files.begin() + static_cast<std::ptrdiff_t>(i));
      if (differs(smaller)) {
        c = std::move(smaller);
        progress = true;
        --i;
      }
    }
    for (size_t f = 0; f < c.files.size(); ++f) {
      for (size_t l = 0; l < c.files[f].lines.size(); ++l) {
        Config smaller = c;
        auto& lines = smaller.files[f].lines;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(l));
        if (differs(smaller)) {
          c = std::move(smaller);
          progress = true;
          --l;
        }
      }
    }
    for (size_t f = 0; f < c.files.size(); ++f) {
      if (!c.files[f].crlf) continue;
      Config smaller = c;
      smaller.files[f].crlf = false;
      if (differs(smaller)) {
        c = std::move(smaller);
        progress = true;
      }
    }
  }
  return c;
}

// Generates configurations within the agreed syntax.
class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}

  Config config() {
    Config c;
    c.alias = pick(kNames);
    const size_t user_includes = below(4), system_includes = below(3);
    c.files.push_back(file(false, ".ssh/config", -1, user_includes));
    c.files.push_back(file(true, "ssh_config", -1, system_includes));
    for (size_t i = 0; i < user_includes; ++i)
      c.files.push_back(file(false, user_include(i), static_cast<int>(i), user_includes));
    for (size_t i = 0; i < system_includes; ++i)
      c.files.push_back(file(true, system_include(i), static_cast<int>(i), system_includes));
    return c;
  }

 private:
  static constexpr const char* kNames[] = {
      "web", "web1", "web12", "db", "db-2", "Prod", "prod", "gw", "mail.example.org", "x"};
  static constexpr const char* kNoise[] = {"Compression yes",   "ServerAliveInterval 30", "ForwardAgent no",
                                           "ConnectTimeout 10", "AddressFamily inet",     "BatchMode yes"};
  static constexpr const char* kHosts[] = {"h1.example.com", "10.0.0.7", "Backup.Example.NET", "srv-2", "db", "web1"};

  std::mt19937_64 rng_;

  size_t below(size_t n) { return static_cast<size_t>(rng_() % n); }
  bool chance(unsigned percent) { return below(100) < percent; }
  template <size_t N>
  std::string pick(const char* const (&from)[N]) {
    return from[below(N)];
  }
  std::string word(const char* alphabet, size_t min, size_t max) {
    const std::string letters(alphabet);
    std::string w;
    for (size_t n = min + below(max - min + 1); n > 0; --n) w += letters[below(letters.size())];
    return w;
  }

  static std::string user_include(size_t i) { return ".ssh/inc/u" + std::to_string(i + 1) + ".conf"; }
  static std::string system_include(size_t i) { return "conf.d/s" + std::to_string(i + 1) + ".conf"; }

  std::string pattern() {
    const std::string name = pick(kNames);
    std::string p;
    switch (below(7)) {
      case 0: p = "*"; break;
      case 1: p = name.substr(0, 1 + below(name.size())) + "*"; break;
      case 2: p = "*" + name.substr(below(name.size())); break;
      case 3: p = name.substr(0, 1) + "*" + name.substr(name.size() - 1); break;
      default: p = name; break;
    }
    return chance(20) ? "!" + p : p;
  }

  std::string keyword(std::string k) {
    switch (below(6)) {
      case 0: return lower(k);
      case 1:
        for (char& ch : k)
          if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        return k;
      case 2:
        for (char& ch : k)
          if (chance(50)) ch = static_cast<char>(ch ^ 0x20);
        return k;
      default: return k;
    }
  }

  std::string separator() {
    static const char* const kSeparators[] = {" ", " ", " ", "  ", "\t", "=", " = ", "= ", " =", "\t=\t"};
    return pick(kSeparators);
  }

  // Each draw from the generator is a statement of its own, so that a seed
  // gives the same cases whatever order a compiler evaluates operands in.
  std::string host_line() {
    std::string line = keyword("Host");
    line += chance(80) ? " " : one_of({"=", "\t", " = "});
    for (size_t n = 1 + below(3); n > 0; --n) {
      line += pattern();
      if (n > 1) line += chance(80) ? " " : "  ";
    }
    if (chance(10)) line += " # section";
    if (chance(10)) line += "  ";
    return line;
  }

  std::string setting_line() {
    std::string key, value;
    switch (below(9)) {
      case 0:
      case 1:
        key = "HostName";
        if (chance(50)) {
          value = pick(kHosts);
        } else {
          value = word("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 1, 1);
          value += word("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-", 0, 11);
        }
        break;
      case 2:
      case 3:
        key = "User";
        value = word("abcdefghijklmnopqrstuvwxyz_", 1, 1);
        value += word("abcdefghijklmnopqrstuvwxyz0123456789_-", 0, 8);
        break;
      case 4:
      case 5:
        key = "Port";
        value = std::to_string(1 + below(65535));
        break;
      case 6:
      case 7:
        key = "IdentityFile";
        value = "/keys/" + word("abcdefghijklmnopqrstuvwxyz0123456789_.-", 1, 10);
        break;
      default: {
        const std::string noise = pick(kNoise);
        key = noise.substr(0, noise.find(' '));
        value = noise.substr(noise.find(' ') + 1);
      }
    }
    std::string line = one_of({"", "  ", "    ", "\t"});
    line += keyword(key);
    line += separator();
    line += value;
    if (chance(10)) line += one_of({" # note", "\t# note", "  ", "\t"});
    return line;
  }

  // An Include line for a file at index self (-1 for the user or system file
  // itself) of a tree with count included files: later files only.
  std::string include_line(bool system, int self, size_t count) {
    std::vector<std::string> pieces;
    for (size_t n = 1 + below(2); n > 0; --n) {
      const size_t first = static_cast<size_t>(self + 1);
      const size_t target = first < count ? first + below(count - first) : count;
      const std::string name = system ? system_include(target) : user_include(target).substr(5);
      switch (below(5)) {
        case 0:  // absolute
          pieces.push_back(system ? "/etc/ssh/" + name : "@HOME@/.ssh/" + name);
          break;
        case 1:  // a wildcard over the whole tree, only where that stays acyclic
          pieces.push_back(self < 0 ? (system ? "conf.d/s*.conf" : "inc/u?.conf") : name);
          break;
        case 2: pieces.push_back(system ? "conf.d/missing.conf" : "inc/missing*"); break;
        default: pieces.push_back(name); break;
      }
    }
    std::string line = one_of({"", "  "});
    line += keyword("Include") + " ";
    for (size_t i = 0; i < pieces.size(); ++i) line += (i ? one_of({" ", "  "}) : "") + pieces[i];
    return line;
  }

  ConfigFile file(bool system, std::string path, int self, size_t includes) {
    ConfigFile f{system, std::move(path), {}, chance(10)};
    for (size_t n = below(14); n > 0; --n) {
      const size_t roll = below(100);
      if (roll < 22)
        f.lines.push_back(host_line());
      else if (roll < 30 && includes > 0)
        f.lines.push_back(include_line(system, self, includes));
      else if (roll < 34)
        f.lines.push_back(chance(50) ? "" : one_of({"# a comment", "  # indented comment"}));
      else
        f.lines.push_back(setting_line());
    }
    return f;
  }

  std::string one_of(std::initializer_list<const char*> from) { return *(from.begin() + below(from.size())); }
};

TEST(SshConfigDiff, HostSettingsAgreeWithSshG) {
  BLACKBOX_REQUIRE();
  ::umask(022);  // ssh refuses configuration files that others may write
  if (std::system("command -v ssh >/dev/null 2>&1") != 0) GTEST_SKIP() << "ssh is missing (package openssh-client)";

  const uint64_t seed = std::stoull(env_or("HOSTMOUNT_DIFF_SEED", std::to_string(std::random_device{}())));
  const long cases = std::stol(env_or("HOSTMOUNT_DIFF_CASES", "300"));
  const auto budget = std::chrono::seconds(std::stol(env_or("HOSTMOUNT_DIFF_SECONDS", "60")));
  std::cout << "seed " << seed << " (HOSTMOUNT_DIFF_SEED=" << seed << " reproduces this run)\n";
  RecordProperty("seed", std::to_string(seed));

  Generator generate(seed);
  const auto start = std::chrono::steady_clock::now();
  long done = 0;
  // How often a value came from the generated sections rather than from the
  // defaults or the fallback: a check that the cases reach the rules.
  long hostnames = 0, users = 0, ports = 0, ifiles = 0;
  for (; done < cases && std::chrono::steady_clock::now() - start < budget; ++done) {
    const Config config = generate.config();
    const Outcome o = run_both(config);
    if (o.harness_failure.rfind("skip: ", 0) == 0) GTEST_SKIP() << o.harness_failure;
    ASSERT_EQ(o.harness_failure, "") << show(config);
    if (agree(o.tool, o.ssh)) {
      hostnames += o.tool.hostname != "fallback.example";
      users += o.tool.user != "fallback";
      ports += o.tool.port != "22";
      ifiles += o.tool.ifile != "/keys/fallback";
      continue;
    }
    const Config small = shrink(config);
    const Outcome s = run_both(small);
    FAIL() << "case " << done << " of seed " << seed << " (HOSTMOUNT_DIFF_SEED=" << seed << ")\n"
           << "smallest configuration that differs (@HOME@ is the account's home, \\t a tab, \\r a carriage return):\n"
           << show(small) << "hostmount: " << show(s.tool) << "\nssh -G:    " << show(s.ssh) << "\n"
           << "the original case:\n"
           << show(config) << "hostmount: " << show(o.tool) << "\nssh -G:    " << show(o.ssh);
  }
  std::cout << done << " cases agree; generated values reached in " << hostnames << " (host name), " << users
            << " (user), " << ports << " (port), " << ifiles << " (identity file)\n";
}

}  // namespace
