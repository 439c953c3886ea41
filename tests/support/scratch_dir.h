// A fresh directory under /tmp for one test, removed with everything in it
// when the object goes, and small helpers for the files tests put there.
#pragma once

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "support/files.h"

namespace test_support {

// Whether anything is at path, a dangling link too.
inline bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The directory is /tmp/hostmount-<name>-XXXXXX with the links in its path
// resolved, mode 0755 so that a test running as another user can pass
// through it. A test without one cannot go on safely, so failing to make it
// ends the process.
struct ScratchDir {
  explicit ScratchDir(std::string_view name = "test") {
    std::string pattern = "/tmp/hostmount-" + std::string(name) + "-XXXXXX";
    char* real = ::mkdtemp(pattern.data()) ? ::realpath(pattern.c_str(), nullptr) : nullptr;
    if (real == nullptr) {
      ::fprintf(stderr, "cannot make a scratch directory %s: %s\n", pattern.c_str(), ::strerror(errno));
      ::abort();
    }
    root_ = real;
    ::free(real);
    ::chmod(root_.c_str(), 0755);
  }
  ~ScratchDir() {
    if (!keep) remove_tree(root_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory itself, and a path below it.
  const std::string& path() const { return root_; }
  std::string path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

  // Writes a file below the directory (see write_file) and returns its path.
  std::string write(std::string_view relative, std::string_view content, mode_t mode = 0644) const {
    const std::string file = path(relative);
    write_file(file, content, mode);
    return file;
  }
  // Makes a directory below this one, with its parents, and returns its path.
  std::string mkdir(std::string_view relative) const {
    const std::string dir = path(relative);
    make_parents(dir + "/");
    return dir;
  }

  // Makes a symbolic link below the directory to target, and returns its path.
  std::string link(std::string_view target, std::string_view relative) const {
    const std::string at = path(relative);
    [[maybe_unused]] const int r = ::symlink(std::string(target).c_str(), at.c_str());
    return at;
  }

  bool keep = false;  // leave the directory in place, for a look after the test

 private:
  std::string root_;
};

}  // namespace test_support
