/*
 * Looks for the home directory in three places in turn: the passwd file read directly, the
 * system's user lookup, then HOME. Only nullopt passes the search on, so an empty string from
 * either of the first two ends it. The result sits in a function-local static, so the reference
 * handed out stays good and later changes to HOME go unseen.
 */
#include "host_settings/home_dir.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "common/env_value.h"
#include "host_settings/passwd_file.h"

namespace {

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

const std::string& config_home() {
  static const std::string home = find_home();
  return home;
}
