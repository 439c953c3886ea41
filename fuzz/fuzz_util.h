// What the fuzz targets share: the way a property fails the run, and a
// scratch directory for targets that work on files (written with
// test_support::write_file).
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "support/files.h"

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
  std::atexit([] { test_support::remove_tree(made); });
  return made;
}
