// Small file helpers that the unit tests, the black-box harness, the fuzz
// targets and the cross driver share: POSIX calls only, so that every one
// of them can include it.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace test_support {

// Removes path and everything below it, never following a link and never
// descending into something mounted inside the tree (a test may leave a
// mount behind).
inline void remove_tree(const std::string& path) {
  const auto remove_entry = [](const char* entry, const struct stat*, int, struct FTW*) {
    ::remove(entry);
    return 0;
  };
  ::nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

// The whole content of a file; "" when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Creates every missing directory above path (mode 0755).
inline void make_parents(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    ::mkdir(path.substr(0, slash).c_str(), 0755);
}

// Writes content to path as a new file of the given mode, whatever the
// umask, creating the directories above it when they are missing; false
// (with errno) when it could not be written. A new file, not the old one
// truncated: on ext4, closing a file that was truncated to nothing and
// written again starts its writeback at once, which made every run of a
// fuzz target that rewrites its files take milliseconds. Where the old
// file cannot be removed (something is mounted on it), it is truncated.
inline bool write_file(const std::string& path, std::string_view content, mode_t mode = 0644) {
  const int replace = ::unlink(path.c_str()) == 0 || errno == ENOENT ? O_EXCL : O_TRUNC;
  const auto open_file = [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | replace, mode); };
  int fd = open_file();
  if (fd < 0 && errno == ENOENT) {
    make_parents(path);
    fd = open_file();
  }
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode) == 0;
  for (size_t done = 0; ok && done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (!ok) {
    const int err = errno;
    ::close(fd);
    errno = err;
    return false;
  }
  return ::close(fd) == 0;
}

}  // namespace test_support
