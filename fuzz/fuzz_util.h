// What the fuzz targets share: the way a property fails the run, and a
// scratch directory for targets that work on files.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

// A property that does not hold ends the run the way libFuzzer reports a
// crash, with the input kept.
inline void check(bool ok) {
  if (!ok) std::abort();
}

// Makes $TMPDIR/hostmount-fuzz-<name>-XXXXXX (/tmp without TMPDIR; fuzz/run
// sets it) and removes it with everything in it when the process exits.
// Once per process.
inline std::string make_scratch_dir(std::string_view name) {
  static std::string made;
  check(made.empty());
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  std::string dir = base + "/hostmount-fuzz-" + std::string(name) + "-XXXXXX";
  check(::mkdtemp(dir.data()) != nullptr);
  made = dir;
  std::atexit([] {
    const auto remove_entry = [](const char* path, const struct stat*, int, struct FTW*) {
      ::remove(path);
      return 0;
    };
    ::nftw(made.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  });
  return made;
}

// Writes a whole file as a new one (mode 0600). Not by truncating the old
// one: on ext4, closing a file that was truncated to nothing and written
// again starts its writeback at once, which made every run of a target
// that rewrites its files take milliseconds.
inline void write_file(const std::string& path, std::string_view content) {
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  check(fd >= 0);
  check(::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
  ::close(fd);
}
