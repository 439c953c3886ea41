#include "host_settings/home_dir.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/env_value.h"

namespace {

// isspace in the C locale, as glibc's parsers use it.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view skip_spaces(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && is_space(s[i])) ++i;
  return s.substr(i);
}

// Calls f with each line of text, without its line feed, until f gives false.
template <typename F>
void each_line(std::string_view text, F f) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = std::min(text.find('\n', pos), text.size());
    if (!f(text.substr(pos, end - pos))) return;
    pos = end + 1;
  }
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

// Whether the passwd database asks the files module first, with the
// default actions after it (it returns what it finds).
bool files_come_first(std::string_view nsswitch) {
  std::string_view services;
  int passwd_lines = 0;
  bool unclear = false;
  each_line(nsswitch, [&](std::string_view line) {
    line = skip_spaces(line);
    if (line.empty() || line[0] == '#') return true;
    size_t n = 0;
    while (n < line.size() && !is_space(line[n]) && line[n] != ':') ++n;
    const std::string_view name = line.substr(0, n);
    if (!equal_ignoring_case(name, "passwd")) return true;
    // Another spelling might count elsewhere, and of two lines one wins.
    if (name != "passwd" || ++passwd_lines > 1) {
      unclear = true;
      return false;
    }
    while (n < line.size() && (is_space(line[n]) || line[n] == ':')) ++n;
    services = line.substr(n);
    return true;
  });
  if (unclear || passwd_lines != 1 || !services.starts_with("files")) return false;
  const std::string_view after = services.substr(5);
  if (after.empty()) return true;
  if (!is_space(after[0])) return false;  // "files[...]" or another name
  const std::string_view next = skip_spaces(after);
  return next.empty() || next[0] != '[';
}

// A uid or gid of plain decimal digits below 2^32 - 1.
std::optional<uint32_t> plain_id(std::string_view field) {
  uint32_t n = 0;
  const auto [end, err] = std::from_chars(field.data(), field.data() + field.size(), n);
  if (err != std::errc{} || end != field.data() + field.size() || n == UINT32_MAX) return std::nullopt;
  return n;
}

// Larger files are left to the name service switch.
constexpr size_t kMaxDatabaseFile = 16 << 20;

// The whole of a regular file of less than kMaxDatabaseFile bytes.
std::optional<std::string> read_small_file(const char* path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the regular-file check
  // below then turns it away.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<std::string> text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) < kMaxDatabaseFile) {
    const auto size = static_cast<size_t>(st.st_size);
    // One byte more than the size, so that the first read comes up short.
    std::string bytes(size + 1, '\0');
    size_t length = 0;
    for (;;) {
      // A full buffer means more bytes came than fstat told. For a size of 100 the buffer holds
      // 101: a read of 100 ends the loop, while 101 doubles it to 202 and reading goes on.
      if (length == bytes.size()) {
        if (length >= kMaxDatabaseFile) break;
        bytes.resize(length * 2);
      }
      const ssize_t got = ::read(fd, bytes.data() + length, bytes.size() - length);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      length += static_cast<size_t>(got);
      if (got == 0 || (length >= size && length < bytes.size())) {
        bytes.resize(length);
        text = std::move(bytes);
        break;
      }
    }
  }
  ::close(fd);
  return text;
}

std::optional<std::string> home_from_files() {
  const std::optional<std::string> nsswitch = read_small_file("/etc/nsswitch.conf");
  if (!nsswitch) return std::nullopt;
  const std::optional<std::string> passwd = read_small_file("/etc/passwd");
  if (!passwd) return std::nullopt;
  return home_from_passwd_file(*nsswitch, *passwd, ::getuid());
}

std::optional<std::string> home_from_user_database() {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit to report; the size is only a start, as ERANGE makes the
  // buffer grow.
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
  for (;;) {
    struct passwd entry;
    struct passwd* found = nullptr;
    const int err = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // Doubling stops once the buffer has reached 16 MiB, and ERANGE then counts as a failed
    // lookup.
    if (err == ERANGE && buffer.size() < (size_t{1} << 24)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // An entry counts even with an empty home field.
    if (err == 0 && found != nullptr) return std::string(found->pw_dir ? found->pw_dir : "");
    return std::nullopt;
  }
}

std::string find_home() {
  if (std::optional<std::string> home = home_from_files()) return *home;
  if (std::optional<std::string> home = home_from_user_database()) return *home;
  const char* home = env_value("HOME");
  return home ? home : "";
}

}  // namespace

std::optional<std::string> home_from_passwd_file(std::string_view nsswitch, std::string_view passwd, uid_t uid) {
  if (nsswitch.find('\0') != std::string_view::npos || passwd.find('\0') != std::string_view::npos) return std::nullopt;
  if (!files_come_first(nsswitch)) return std::nullopt;
  std::optional<std::string> home;
  each_line(passwd, [&](std::string_view line) {
    // The files module skips leading white space, blank lines and comments.
    line = skip_spaces(line);
    if (line.empty() || line[0] == '#') return true;
    std::array<std::string_view, 6> fields;
    for (size_t pos = 0, n = 0; n < fields.size(); ++n) {
      const size_t colon = line.find(':', pos);
      if (colon == std::string_view::npos) return false;
      fields[n] = line.substr(pos, colon - pos);
      pos = colon + 1;
    }
    if (fields[0].starts_with('+') || fields[0].starts_with('-')) return false;
    const std::optional<uint32_t> entry_uid = plain_id(fields[2]);
    if (!entry_uid || !plain_id(fields[3])) return false;
    if (*entry_uid != uid) return true;
    home = std::string(fields[5]);
    return false;
  });
  return home;
}

const std::string& config_home() {
  static const std::string home = find_home();
  return home;
}
