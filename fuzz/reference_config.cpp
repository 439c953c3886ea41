/*
 * Reads a user and a system SSH client configuration into trees of files, sections and entries,
 * then answers keyword lookups from those trees. A Loader reads each file whole, cuts it into
 * lines and calls itself for Include lines; the lookups walk the result in file order, and a
 * failed load makes them give nothing. The functions from reference_hostname on work on plain
 * strings: they expand the host name, decide whether a run goes on, and build the remote and the
 * option string for sshfs.
 */
#include "reference_config.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "reference_glob.h"
#include "reference_path.h"
#include "reference_pattern.h"
#include "reference_unicode.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Lower-cases by the simple case mapping as far as it can make a keyword
// equal an ASCII one.
std::string fold(std::string_view decoded) {
  std::string out;
  for (char32_t c : reference_code_points(decoded)) {
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
    if (c == 0x130) c = U'i';
    if (c == 0x212A) c = U'k';
    reference_append_utf8(out, c);
  }
  return out;
}

// The text without its trailing white space.
std::string trim(std::string_view decoded) {
  // Works on code points, not bytes: the last byte of U+00E0 is A0, which must not be taken for
  // the white space U+00A0.
  std::u32string chars = reference_code_points(decoded);
  while (!chars.empty() && reference_white_space(chars.back())) chars.pop_back();
  std::string out;
  for (const char32_t c : chars) reference_append_utf8(out, c);
  return out;
}

// Unsigned-integer keywords take decimal digits that fit in 64 bits, yes/no
// keywords exactly "yes" or "no"; any value of another keyword is valid.
bool valid(std::string_view key, std::string_view value) {
  // clang-format off
  static constexpr std::string_view kNumbers[] = {
      "canonicalizemaxdots", "compressionlevel", "connectionattempts", "connecttimeout", "numberofpasswordprompts",
      "port"};
  static constexpr std::string_view kYesNo[] = {
      "batchmode", "canonicalizefallbacklocal", "challengeresponseauthentication", "checkhostip",
      "clearallforwardings", "compression", "enablesshkeysign", "exitonforwardfailure", "forwardagent", "forwardx11",
      "forwardx11trusted", "gatewayports", "gssapiauthentication", "gssapidelegatecredentials",
      "hostbasedauthentication", "identitiesonly", "kbdinteractiveauthentication", "nohostauthenticationforlocalhost",
      "passwordauthentication", "permitlocalcommand", "pubkeyauthentication", "rhostsrsaauthentication",
      "rsaauthentication", "streamlocalbindunlink", "tcpkeepalive", "usekeychain", "useprivilegedport",
      "visualhostkey"};
  // clang-format on
  const auto listed = [&](const auto& keys) {
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
  };
  if (listed(kNumbers)) {
    // Compared as digit strings with 2^64 - 1, leading zeros dropped.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) return false;
    // A value of zeros alone leaves no digits here and passes below, being shorter than the limit.
    const std::string_view digits = value.substr(std::min(value.find_first_not_of('0'), value.size()));
    const std::string_view max = "18446744073709551615";
    // Digit strings of equal length sort as their numbers do, so no conversion can overflow:
    // 18446744073709551616 has 20 digits like the limit, sorts after it and is refused.
    return digits.size() < max.size() || (digits.size() == max.size() && digits <= max);
  }
  if (listed(kYesNo)) return value == "yes" || value == "no";
  return true;
}

// The built-in defaults of the keywords the program asks for.
std::string default_value(std::string_view key) {
  if (key == "port") return "22";
  if (key == "identityfile") return "~/.ssh/identity";
  return "";
}

// One keyword line. The raw value keeps its trailing white space and becomes a Host line's
// patterns; the trimmed one serves every other keyword.
struct Line {
  std::string key, raw, value;
};

// The keyword lines of a decoded text.
std::vector<Line> lines_of(const std::string& text) {
  std::vector<Line> out;
  for (size_t start = 0; start < text.size();) {
    size_t lf = text.find('\n', start);
    std::string line = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    start = lf == std::string::npos ? text.size() : lf + 1;
    // The carriage return goes only as part of a CR LF ending. On a last line without a line feed
    // it stays, and so reaches the raw value of a Host line.
    if (lf != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    size_t i = 0;
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i == line.size() || line[i] == '#') continue;
    size_t k = i;
    while (k < line.size() && !is_blank(line[k]) && line[k] != '=' && line[k] != '\r') ++k;
    size_t v = k;
    while (v < line.size() && is_blank(line[v])) ++v;
    // At most one "=" separates keyword and value, with blanks allowed around it: "Port = 22"
    // gives "22", but "Port==22" gives "=22".
    if (v < line.size() && line[v] == '=') ++v;
    while (v < line.size() && is_blank(line[v])) ++v;
    // A "#" ends the value wherever it stands, also inside quotes. "Port 22 # home" gives the raw
    // value "22 " and the trimmed one "22".
    const std::string raw =
        line.substr(v, line.find('#', v) == std::string::npos ? std::string::npos : line.find('#', v) - v);
    out.push_back({fold(line.substr(i, k - i)), raw, trim(raw)});
  }
  return out;
}

// State of one whole load. The file count runs on across inclusions and from the user file to the
// system file, so the limit holds for both together.
struct Loader {
  std::string home;
  uint32_t max_files;
  uint32_t files = 0;

  // False on a failure; `missing` when a top-level file does not exist.
  bool load(const std::string& path, int level, bool top, std::optional<ReferenceFile>& out) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; this way the open returns and
    // the check for a regular file refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A missing top-level file succeeds and leaves the result empty. An included file that cannot
    // be opened fails the load, even when it is merely missing.
    if (fd < 0) return top && errno == ENOENT;
    struct stat st;
    std::string bytes;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    for (char chunk[4096]; ok;) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got <= 0) {
        ok = got == 0;
        break;
      }
      bytes.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    // Counts only regular files read to the end, and a file again for each inclusion of it. With a
    // limit of 3 the third file loads and the fourth fails.
    if (!ok || ++files > max_files) return false;
    ReferenceFile& file = out.emplace();
    // The lines before the first Host line need a section of their own, which the search takes for
    // every alias without looking at its patterns.
    file.sections.emplace_back();
    // Invalid bytes are replaced before the text is split, so keywords, values and patterns all
    // come from the decoded text.
    for (const Line& line : lines_of(reference_sanitize(bytes))) {
      if (line.key == "match") return false;
      if (line.key == "host") {
        file.sections.push_back({line.raw, {}});
        continue;
      }
      ReferenceEntry entry{line.key, line.value, false, {}};
      if (line.key == "include" && !include(path, level, line.value, entry)) return false;
      file.sections.back().entries.push_back(std::move(entry));
    }
    return true;
  }

  // Expands all patterns of one Include line, then loads the files found into the entry. A
  // malformed pattern or a failing file fails the whole load, while a pattern that matches nothing
  // adds nothing.
  bool include(const std::string& path, int level, const std::string& value, ReferenceEntry& entry) {
    // The top-level file is level 0, so a file at level 5 may be read but may hold no Include
    // line, not even an empty one. This also ends a file that includes itself.
    if (level >= 5) return false;
    entry.inclusion = true;
    std::vector<std::string> paths;
    for (size_t pos = 0; pos <= value.size();) {
      const size_t end = std::min(value.find(' ', pos), value.size());
      const std::string piece = value.substr(pos, end - pos);
      pos = end + 1;
      if (piece.empty()) continue;
      std::string pattern = piece;
      const bool system = reference_clean_path(path).starts_with("/etc/ssh");
      if (piece[0] != '/' && !system && (home.empty() || home[0] != '/')) continue;  // no base: names nothing
      if (piece[0] != '/')
        pattern = system ? reference_join_path({"/etc/ssh", piece}) : reference_join_path({home, ".ssh", piece});
      if (!reference_expand(pattern, paths)) return false;
    }
    // A path is loaded once per Include line, at its first place: "a.conf *.conf" does not load
    // a.conf twice. Another Include line loads it again.
    std::vector<std::string> seen;
    for (const std::string& p : paths) {
      if (std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
      seen.push_back(p);
      std::optional<ReferenceFile> included;
      if (!load(p, level + 1, false, included)) return false;
      // The result holds a file here, since only a top-level load can succeed without one.
      entry.files.push_back(std::move(*included));
    }
    return true;
  }
};

// The first value in file order wins, with inclusions searched where they stand. An empty value
// written directly ends the search of its file, but one from an included file is passed over and
// the search goes on after it.
std::optional<std::string> find(const ReferenceFile& file, const std::string& key, std::string_view alias) {
  for (size_t s = 0; s < file.sections.size(); ++s) {
    if (s > 0 && !reference_apply(file.sections[s].patterns, alias)) continue;
    for (const ReferenceEntry& entry : file.sections[s].entries) {
      if (!entry.inclusion) {
        if (entry.key == key) return entry.value;
        continue;
      }
      for (const ReferenceFile& included : entry.files) {
        std::optional<std::string> value = find(included, key, alias);
        if (value && !value->empty()) return value;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

ReferenceLoad reference_load(const std::string& user_file, const std::string& system_file, const std::string& home,
                             uint32_t max_files) {
  ReferenceLoad out;
  Loader loader{home, max_files};
  // After the user file fails, the system file is not loaded at all.
  out.failed = !loader.load(user_file, 0, true, out.user) || !loader.load(system_file, 0, true, out.system);
  return out;
}

std::string reference_lookup(const ReferenceLoad& load, std::string_view alias, std::string_view keyword) {
  if (load.failed) return "";
  const std::string key = fold(reference_sanitize(keyword));
  for (const std::optional<ReferenceFile>* file : {&load.user, &load.system}) {
    if (!*file) continue;
    const std::optional<std::string> value = find(**file, key, alias);
    // The first file with a non-empty value decides, even when that value is invalid: "Port abc"
    // in the user file gives "", neither the system file's port nor the default 22.
    if (value && !value->empty()) return valid(key, *value) ? *value : "";
  }
  return default_value(key);
}

bool reference_given(const ReferenceLoad& load, std::string_view alias, std::string_view keyword) {
  if (load.failed) return false;
  const std::string key = fold(reference_sanitize(keyword));
  for (const std::optional<ReferenceFile>* file : {&load.user, &load.system}) {
    if (!*file) continue;
    const std::optional<std::string> value = find(**file, key, alias);
    // Same choice of file as in reference_lookup, so the two agree on which value counts; a
    // default alone gives false.
    if (value && !value->empty()) return valid(key, *value);
  }
  return false;
}

std::string reference_hostname(std::string_view hostname, std::string_view alias) {
  std::string lower(alias);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string out;
  for (size_t i = 0; i < hostname.size(); ++i) {
    // Both characters of a pair are consumed together, so "%%h" becomes "%h" and not "%" with the
    // alias after it. A "%" at the very end is copied.
    if (hostname[i] == '%' && i + 1 < hostname.size() && hostname[i + 1] == 'h') {
      out += lower;
      ++i;
    } else if (hostname[i] == '%' && i + 1 < hostname.size() && hostname[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += hostname[i];
    }
  }
  return out;
}

namespace {

bool holds(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

// A ":" or "[" in either part puts USER@HOST in brackets, so that the colon before the path stays
// distinct.
bool bracketed(std::string_view user, std::string_view host) {
  return holds(user, ':') || holds(user, '[') || holds(host, ':') || holds(host, '[');
}

// ssh takes the alias as the host of USER@ALIAS unchanged, and sshfs
// carries it there.
bool alias_taken(std::string_view alias, std::string_view user) {
  if (alias.empty() || alias[0] == '-') return false;
  const std::string_view refused = "\"$&'(),;<>\\`{|}@";
  const bool in_brackets = bracketed(user, alias);
  return std::none_of(alias.begin(), alias.end(), [&](char c) {
    // Compared unsigned, or the bytes of UTF-8 characters could be negative and fall under the
    // limit for control characters.
    const auto b = static_cast<unsigned char>(c);
    return b <= 0x20 || b == 0x7f || holds(refused, c) || (c == ']' && in_brackets);
  });
}

// Commas separate the options of -o, so a comma in a value needs a backslash, and so does a
// backslash. With percent set, "a,b%" becomes "a\,b%%", because ssh reads "%%" in HostName as one
// "%".
std::string escaped(std::string_view value, bool percent) {
  std::string out;
  for (const char c : value) {
    if (c == ',' || c == '\\') out += '\\';
    out += c;
    if (percent && c == '%') out += '%';
  }
  return out;
}

}  // namespace

ReferenceStep reference_step(std::string_view alias, std::string_view hostname, std::string_view user,
                             std::string_view ifile) {
  // Comes before the refusals: an empty user stops the run even if the host name is "..". It also
  // lets user[0] be read below.
  if (hostname.empty() || user.empty() || ifile.empty()) return ReferenceStep::stop;
  std::string part;
  // Runs one step past the end, so that the last component is checked like those before a "/":
  // "a/.." is refused, "a..b" is not.
  for (size_t i = 0; i <= hostname.size(); ++i) {
    if (i < hostname.size() && hostname[i] != '/') {
      part += hostname[i];
      continue;
    }
    if (part == "." || part == "..") return ReferenceStep::refuse;
    part.clear();
  }
  if (user[0] == '-' || holds(user, ']')) return ReferenceStep::refuse;
  // The host name matters here only when the alias cannot be used, as reference_remote then puts
  // it in the alias's place. An alias "a b" with host name "x@y" is refused; alias "web" with the
  // same host name goes on.
  if (!alias_taken(alias, user) && (holds(hostname, '@') || (holds(hostname, ']') && bracketed(user, hostname))))
    return ReferenceStep::refuse;
  return ReferenceStep::go_on;
}

// The first setting in this order is named when several hold a NUL byte.
std::string reference_nul_in(std::string_view hostname, std::string_view user, std::string_view ifile,
                             bool ifile_given) {
  if (holds(hostname, '\0')) return "HostName";
  if (holds(user, '\0')) return "User";
  if (ifile_given && holds(ifile, '\0')) return "IdentityFile";
  return "";
}

std::string reference_remote(std::string_view alias, std::string_view hostname, std::string_view user) {
  const std::string host(alias_taken(alias, user) ? alias : hostname);
  const std::string inner = std::string(user) + "@" + host;
  // User "bob" gives "bob@web:/" for alias "web" and "[bob@::1]:/" for alias "::1".
  return bracketed(user, host) ? "[" + inner + "]:/" : inner + ":/";
}

std::string reference_options(std::string_view hostname, std::string_view ifile, bool ifile_given) {
  std::string out;
  // The identity file is passed on only when a file gives it, not when it is the default. Its "%"
  // signs stay single, unlike those of HostName.
  if (ifile_given) out += "IdentityFile=" + escaped(ifile, false) + ",";
  return out + "HostName=" + escaped(hostname, true) +
         ",ssh_command=ssh -oRemoteCommand=none -oRequestTTY=no -oStdinNull=no,ServerAliveInterval=15,"
         "ServerAliveCountMax=3,reconnect,idmap=user,dir_cache=no";
}
