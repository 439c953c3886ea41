// The descriptors of the test process, for checking what a child is given.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace test_support {

// What descriptor fd of this process refers to ("/dev/null", "pipe:[123]");
// "?" when it is not open.
inline std::string fd_target(int fd) {
  char target[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
  return n < 0 ? "?" : std::string(target, static_cast<size_t>(n));
}

// The descriptors above 2 that this process hands on across exec: whoever
// started the tests gave them, and every child inherits them from us.
inline std::vector<int> fds_open_across_exec() {
  std::vector<int> fds;
  for (int fd = 3; fd < 1024; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0) fds.push_back(fd);
  }
  return fds;
}

}  // namespace test_support
