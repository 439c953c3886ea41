#include "common/output.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Operands of one line that go out without a buffer of their own: the line
// is gathered from them by writev, so that printing a huge value copies
// nothing and printing allocates nothing (the out-of-memory line too).
constexpr size_t kInlineOperands = 8;

void write_all(int fd, struct iovec* iov, size_t count) {
  while (count > 0) {
    const ssize_t written = ::writev(fd, iov, static_cast<int>(std::min<size_t>(count, IOV_MAX)));
    if (written > 0) {
      // Passes over what went out: whole pieces, then part of one.
      auto left = static_cast<size_t>(written);
      while (count > 0 && left >= iov->iov_len) {
        left -= iov->iov_len;
        ++iov;
        --count;
      }
      if (count > 0) {
        iov->iov_base = static_cast<char*>(iov->iov_base) + left;
        iov->iov_len -= left;
      }
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor that is full: wait until it takes more.
      struct pollfd writable = {fd, POLLOUT, 0};
      if (::poll(&writable, 1, -1) < 0 && errno != EINTR) return;
    } else if (written == 0 || errno != EINTR) {
      return;
    }
  }
}

// The pieces of the line: each operand, a space between two, the line feed.
void gather(std::initializer_list<std::string_view> operands, struct iovec* iov) {
  static const char kSpace = ' ', kLineFeed = '\n';
  size_t n = 0;
  for (std::string_view operand : operands) {
    if (n > 0) iov[n++] = {const_cast<char*>(&kSpace), 1};
    iov[n++] = {const_cast<char*>(operand.data()), operand.size()};
  }
  iov[n] = {const_cast<char*>(&kLineFeed), 1};
}

}  // namespace

void write_line(int fd, std::initializer_list<std::string_view> operands) {
  const size_t pieces = 2 * operands.size() + (operands.size() == 0 ? 1 : 0);
  if (operands.size() <= kInlineOperands) {
    struct iovec iov[2 * kInlineOperands];
    gather(operands, iov);
    write_all(fd, iov, pieces);
  } else {
    std::vector<struct iovec> iov(pieces);
    gather(operands, iov.data());
    write_all(fd, iov.data(), pieces);
  }
}

void write_lines(int fd, const std::vector<std::string_view>& lines) {
  static const char kLineFeed = '\n';
  constexpr size_t kBuffer = size_t{64} * 1024;
  std::string buffer;
  buffer.reserve(kBuffer);
  const auto flush = [&] {
    struct iovec iov = {buffer.data(), buffer.size()};
    write_all(fd, &iov, 1);
    buffer.clear();
  };
  for (const std::string_view line : lines) {
    if (!buffer.empty() && buffer.size() + line.size() >= kBuffer) flush();
    if (line.size() >= kBuffer) {
      struct iovec iov[2] = {{const_cast<char*>(line.data()), line.size()}, {const_cast<char*>(&kLineFeed), 1}};
      write_all(fd, iov, 2);
      continue;
    }
    buffer.append(line);
    buffer += kLineFeed;
  }
  if (!buffer.empty()) flush();
}

void write_pieces(int fd, const std::vector<std::string_view>& pieces) {
  static const char kLineFeed = '\n';
  std::vector<struct iovec> iov;
  iov.reserve(pieces.size() + 1);
  for (const std::string_view piece : pieces) iov.push_back({const_cast<char*>(piece.data()), piece.size()});
  iov.push_back({const_cast<char*>(&kLineFeed), 1});
  write_all(fd, iov.data(), iov.size());
}

void print_line(std::initializer_list<std::string_view> operands) { write_line(STDOUT_FILENO, operands); }
