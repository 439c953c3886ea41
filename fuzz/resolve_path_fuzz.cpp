// Path resolution for the mount-state query, against the C library's
// realpath(3), which walks a path as the kernel does. The input is a path
// below a fixed scratch tree of directories, files and symbolic links
// (relative, absolute, dangling, looping, to a file with a trailing "/",
// up with ".."), or, after a leading "@", a path relative to the working
// directory, the tree's root.
//
// Checked: where realpath resolves the path, resolve_path gives the same
// path; where realpath fails, resolve_path fails too, with the error of the
// same cause: "not a directory" alone, a loop named by the link at which
// the walk gave up, or "lstat" with a path that does not exist (or cannot
// be examined) and whose parent directory is resolved already.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/errno_text.h"
#include "fuzz_util.h"
#include "mounting/path_resolve.h"

namespace {

std::string scratch;

// Directories end in "/"; "name -> target" is a symbolic link.
const char* const kTree[] = {
    "d/",
    "d/e/",
    "d/f",
    "f",
    "ld -> d",
    "lde -> d/e",
    "lf -> f",
    "lfs -> f/",
    "dang -> nowhere",
    "loop -> loop",
    "ping -> pong",
    "pong -> ping",
    "ldot -> .",
    "lup -> ..",
    "chain -> ld",
    "d/e/up -> ../..",
    "d/e/side -> ../f",
    "d/back -> ../lde/..",
    "d/dang -> ../missing/x",
    "abs -> @/d/e",
    "absf -> @/f",
};

bool ends_with(const std::string& s, std::string_view tail) { return std::string_view(s).ends_with(tail); }

}  // namespace

extern "C" int LLVMFuzzerInitialize([[maybe_unused]] int* argc, [[maybe_unused]] char*** argv) {
  // realpath gives the scratch directory free of links: the expected paths
  // are made from that form.
  char* real = ::realpath(make_scratch_dir("resolve").c_str(), nullptr);
  check(real != nullptr);
  scratch = real;
  ::free(real);
  for (std::string_view entry : kTree) {
    const size_t arrow = entry.find(" -> ");
    const std::string path = scratch + "/" + std::string(entry.substr(0, arrow));
    if (arrow != std::string_view::npos) {
      std::string target(entry.substr(arrow + 4));
      if (target.starts_with('@')) target.replace(0, 1, scratch);
      check(::symlink(target.c_str(), path.c_str()) == 0);
    } else if (entry.ends_with('/')) {
      check(::mkdir(path.c_str(), 0700) == 0);
    } else {
      check(test_support::write_file(path, ""));
    }
  }
  check(::chdir(scratch.c_str()) == 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The C library sees a NUL byte end the path; resolve_path refuses it.
  if (size > 512 || input.find('\0') != std::string_view::npos) return 0;
  const std::string path = input.starts_with('@') ? std::string(input.substr(1)) : scratch + "/" + std::string(input);

  errno = 0;
  char* real = ::realpath(path.c_str(), nullptr);
  const int real_errno = errno;
  const Result<std::string> resolved = resolve_path(path);
  if (real != nullptr) {
    const std::string expected = real;
    ::free(real);
    check(!resolved.err && resolved.value == expected);
    return 0;
  }
  check(resolved.err.has_value());
  const std::string& text = resolved.err->text;
  if (path.empty()) {
    check(real_errno == ENOENT && text == "lstat: " + errno_description(ENOENT));
    return 0;
  }
  switch (real_errno) {
    case ENOTDIR: check(text == errno_description(ENOTDIR)); break;
    case ELOOP: check(!text.starts_with("lstat ") && ends_with(text, ": " + errno_description(ELOOP))); break;
    default: {
      // "lstat P: description": P, below a resolved directory, fails lstat
      // with that very error.
      check(text.starts_with("lstat ") && ends_with(text, ": " + errno_description(real_errno)));
      const std::string failing = text.substr(6, text.size() - 6 - 2 - errno_description(real_errno).size());
      struct stat st;
      check(::lstat(failing.c_str(), &st) != 0 && errno == real_errno);
      const size_t slash = failing.rfind('/');
      check(slash != std::string::npos);
      const std::string parent = slash == 0 ? "/" : failing.substr(0, slash);
      char* parent_real = ::realpath(parent.c_str(), nullptr);
      check(parent_real != nullptr && parent == parent_real);
      ::free(parent_real);
      break;
    }
  }
  return 0;
}
