#include "common/output.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <string>

namespace {

std::string format_line(std::initializer_list<std::string_view> operands) {
  std::string line;
  bool first = true;
  for (std::string_view operand : operands) {
    if (!first) line += ' ';
    line += operand;
    first = false;
  }
  line += '\n';
  return line;
}

void write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written > 0) {
      data.remove_prefix(static_cast<size_t>(written));
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor that is full: wait until it takes more.
      struct pollfd writable = {fd, POLLOUT, 0};
      if (::poll(&writable, 1, -1) < 0 && errno != EINTR) return;
    } else if (written == 0 || errno != EINTR) {
      return;
    }
  }
}

}  // namespace

void write_line(int fd, std::initializer_list<std::string_view> operands) { write_all(fd, format_line(operands)); }

void print_line(std::initializer_list<std::string_view> operands) { write_line(STDOUT_FILENO, operands); }
