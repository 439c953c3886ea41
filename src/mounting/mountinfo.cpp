#include "mounting/mountinfo.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "mounting/mountinfo_line.h"

namespace {

// The text of the calling thread's table, and the name it was read under
// (the first of the candidates that exists), for the error texts.
struct MountTable {
  std::string name;
  std::string text;
};

Result<MountTable> read_thread_table() {
  const std::string candidates[] = {
      "/proc/thread-self/mountinfo",
      "/proc/self/task/" + std::to_string(::gettid()) + "/mountinfo",
      "/proc/self/mountinfo",
  };
  MountTable table;
  int fd = -1;
  for (const std::string& candidate : candidates) {
    table.name = candidate;
    fd = ::open(candidate.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) break;
  }
  if (fd < 0) return system_error("open", table.name, errno);

  // Off the stack, which may be as small as a program that does nothing
  // needs; one table is read at a time.
  static char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      table.text.append(buffer, static_cast<size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      const int err = errno;
      ::close(fd);
      return system_error("read", table.name, err);
    }
  }
  ::close(fd);
  return table;
}

}  // namespace

Result<bool> mount_table_lists(const std::string& path) {
  const Result<MountTable> table = read_thread_table();
  if (table.err) return *table.err;
  const std::string_view text = table.value.text;

  size_t number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    const std::optional<std::string> mount_point = decode_mount_point(text.substr(start, end - start));
    if (!mount_point) return operation_error("parse", table.value.name, "malformed line " + std::to_string(number));
    if (*mount_point == path) return true;
    // For a last line without a line feed, end is text.size(), so start passes it and the loop
    // ends.
    start = end + 1;
  }
  return false;
}

std::optional<std::string> mount_table_source(const std::string& path) {
  const Result<MountTable> table = read_thread_table();
  if (table.err) return std::nullopt;
  const std::string_view text = table.value.text;
  // Later lines are mounted over earlier ones: the last that matches.
  std::optional<std::string> source;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (decode_mount_point(line) == path) source = decode_mount_source(line);
    start = end + 1;
  }
  return source;
}
