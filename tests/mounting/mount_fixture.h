// Helpers for the mounting tests: the scratch directory, and running
// code in a forked child (in a private mount namespace, or as another user)
// that reports back through a string.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "common/error.h"
#include "support/namespaces.h"
#include "support/scratch_dir.h"

namespace mount_fixture {

using test_support::exists;
using test_support::ScratchDir;

struct ChildResult {
  std::string out;   // what the body returned
  std::string skip;  // why the body could not run, or ""
};

struct ChildOptions {
  bool private_namespace = false;  // unshare(CLONE_NEWNS) and make "/" private
  std::optional<uid_t> uid;        // drop to this uid and gid
};

// Runs body in a forked child; its return value comes back as out. A plain
// user gets the private namespace inside a user namespace (see
// support/namespaces.h); where none can be made, skip says why. For uid, a
// plain user runs the body as itself, already without privilege.
inline ChildResult run_in_child(const ChildOptions& options, const std::function<std::string()>& body) {
  const int channel = ::memfd_create("child-result", MFD_CLOEXEC);
  if (channel < 0) return {"", std::string("memfd_create: ") + ::strerror(errno)};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool drop = options.uid && ::geteuid() == 0;
    std::string out = options.private_namespace ? test_support::enter_private_mounts() : "";
    if (out.empty() && drop) out = test_support::become_user(*options.uid, *options.uid);
    out = out.empty() ? body() : "skip: " + out;
    [[maybe_unused]] ssize_t w = ::pwrite(channel, out.data(), out.size(), 0);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::string out(static_cast<size_t>(::lseek(channel, 0, SEEK_END)), '\0');
  [[maybe_unused]] ssize_t r = ::pread(channel, out.data(), out.size(), 0);
  ::close(channel);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {"child ended with wait status " + std::to_string(status), ""};
  if (out.rfind("skip: ", 0) == 0) return {"", out.substr(6)};
  return {out, ""};
}

// Everything body writes to standard output.
inline std::string capture_stdout(const std::function<void()>& body) {
  const int file = ::memfd_create("stdout", MFD_CLOEXEC);
  const int saved = ::dup(1);
  ::dup2(file, 1);
  body();
  ::dup2(saved, 1);
  ::close(saved);
  std::string out(static_cast<size_t>(::lseek(file, 0, SEEK_END)), '\0');
  [[maybe_unused]] ssize_t r = ::pread(file, out.data(), out.size(), 0);
  ::close(file);
  return out;
}

inline std::string mount_tmpfs(const std::string& where) {
  if (::mount("none", where.c_str(), "tmpfs", 0, nullptr) != 0)
    return "mount tmpfs " + where + ": " + ::strerror(errno);
  return "";
}
inline std::string mount_bind(const std::string& from, const std::string& where) {
  if (::mount(from.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0)
    return "bind " + from + " " + where + ": " + ::strerror(errno);
  return "";
}

// "true", "false" or "error: <text>", for comparing answers as strings.
inline std::string describe(const Result<bool>& answer) {
  if (answer.err) return "error: " + answer.err->text;
  return answer.value ? "true" : "false";
}

inline ChildResult in_private_namespace(const std::function<std::string()>& body) {
  ChildOptions options;
  options.private_namespace = true;
  return run_in_child(options, body);
}

inline ChildResult as_user(uid_t uid, const std::function<std::string()>& body) {
  ChildOptions options;
  options.uid = uid;
  return run_in_child(options, body);
}

}  // namespace mount_fixture

// Skips the current test when a child could not run its body.
#define SKIP_IF_CHILD_SKIPPED(result)                          \
  do {                                                         \
    if (!(result).skip.empty()) GTEST_SKIP() << (result).skip; \
  } while (0)
