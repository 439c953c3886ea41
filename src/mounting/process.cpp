#include "mounting/process.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/env_value.h"
#include "common/errno_text.h"
#include "common/out_of_memory.h"
#include "mounting/environment.h"
#include "mounting/program_search.h"

namespace {

// The size of the child's stack. Its first calls of dup2 and execve may go
// through the dynamic linker's lazy binding, which saves the whole register
// state (over 10 KiB where the CPU has AMX); only the pages it touches cost
// anything.
constexpr size_t kChildStack = size_t{64} * 1024;

// Everything the child needs, prepared before it starts: it runs in our
// memory until its execve, so it may make system calls but not allocate.
struct ChildSetup {
  const char* path;
  char* const* argv;
  char* const* envp;
  int null_fd;
  bool clear_cloexec[3];  // for standard output and error
  bool ignore_sigchld;    // the launcher left SIGCHLD ignored
  struct sigaction ignore;
  int exec_errno = 0;  // set by the child when it could not exec
};

// The child of the vfork-style start. Not instrumented by ASan: its frame
// lies on a stack of its own that is never unwound when execve succeeds, so
// the redzones of an instrumented frame would stay poisoned in the
// parent's memory.
__attribute__((no_sanitize("address"))) int child_main(void* arg) {
  ChildSetup& s = *static_cast<ChildSetup*>(arg);
  // dup2 of a descriptor onto itself keeps close-on-exec, so a null_fd that
  // landed on standard input (it was closed) needs the flag cleared instead.
  const bool ok =
      (s.null_fd == STDIN_FILENO ? ::fcntl(STDIN_FILENO, F_SETFD, 0) : ::dup2(s.null_fd, STDIN_FILENO)) >= 0 &&
      (!s.clear_cloexec[STDOUT_FILENO] || ::fcntl(STDOUT_FILENO, F_SETFD, 0) >= 0) &&
      (!s.clear_cloexec[STDERR_FILENO] || ::fcntl(STDERR_FILENO, F_SETFD, 0) >= 0) &&
      (!s.ignore_sigchld || ::sigaction(SIGCHLD, &s.ignore, nullptr) == 0);
  if (ok) ::execve(s.path, s.argv, s.envp);
  s.exec_errno = errno;
  return 127;  // clone ends the child with this status
}

bool holds_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

Error start_error(const std::string& path, int err) { return system_error("fork/exec", path, err); }

// The raw wait status of pid once it has ended.
Result<int> wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return system_error("wait", "", errno);
  }
  return status;
}

// The error for a raw wait status; none for an exit with status 0.
[[nodiscard]] MaybeError wait_status_error(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return std::nullopt;
    return Error{"exit status " + std::to_string(WEXITSTATUS(status))};
  }
  if (WIFSIGNALED(status)) {
    std::string text = "signal: " + signal_description(WTERMSIG(status));
    if (WCOREDUMP(status)) text += " (core dumped)";
    return Error{text};
  }
  return Error{"wait status " + std::to_string(status)};
}

// Starts child_main with setup. The child borrows our memory until it
// execs (CLONE_VM | CLONE_VFORK), which spares copying the page tables; a
// stack of its own serves it meanwhile. Mapped, not on our stack, so that
// it fits whatever the stack limit is; without a guard page, as
// posix_spawn maps its child's. The child's pid, or -1 with errno set.
pid_t clone_child(ChildSetup& setup) {
  void* const child_stack =
      ::mmap(nullptr, kChildStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (child_stack == MAP_FAILED) {
    if (errno == ENOMEM) out_of_memory();
    return -1;
  }
  const pid_t pid =
      ::clone(child_main, static_cast<char*>(child_stack) + kChildStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &setup);
  const int clone_errno = errno;
  ::munmap(child_stack, kChildStack);
  errno = clone_errno;
  return pid;
}

// How the started child ended. A child that could not exec is reaped all
// the same.
[[nodiscard]] MaybeError child_outcome(pid_t pid, const ChildSetup& setup, const std::string& path) {
  const Result<int> status = wait_for(pid);
  if (status.err) return status.err;
  if (setup.exec_errno != 0) return start_error(path, setup.exec_errno);
  return wait_status_error(status.value);
}

// Starts path with standard input /dev/null and waits for it to end. argv
// points into the caller's strings, each ended by a NUL byte.
[[nodiscard]] MaybeError start_and_wait(const std::string& path, const std::vector<std::string_view>& argv) {
  // Close-on-exec, so that the original descriptor never reaches the child
  // when the null device lands on 1 or 2 because that one was closed.
  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd < 0) return system_error("open", "/dev/null", errno);
  // execve would see such a string cut at its NUL byte: refuse it as the
  // kernel refuses what it cannot take.
  if (std::ranges::any_of(argv, holds_nul) || holds_nul(path)) {
    ::close(null_fd);
    return start_error(path, EINVAL);
  }

  // execve takes char* const[] and writes through none of them.
  std::vector<char*> c_argv;
  c_argv.reserve(argv.size() + 1);
  for (std::string_view arg : argv) c_argv.push_back(const_cast<char*>(arg.data()));
  c_argv.push_back(nullptr);
  const std::vector<char*> c_env = dedup_environment(environ);
  ChildSetup setup{path.c_str(), c_argv.data(), c_env.data(), null_fd, {}, false, {}};
  // Our own standard output and error go to the child as they are, even if
  // whoever started us marked them close-on-exec; a closed one stays closed.
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    const int flags = fd != null_fd ? ::fcntl(fd, F_GETFD) : -1;
    setup.clear_cloexec[fd] = flags >= 0 && (flags & FD_CLOEXEC) != 0;
  }
  setup.ignore.sa_handler = SIG_IGN;

  // With SIGCHLD ignored the kernel would reap the child itself and its
  // status be lost, so it has its default action while the child runs; the
  // child gets the launcher's disposition back.
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  struct sigaction launcher_action = {};
  ::sigaction(SIGCHLD, &default_action, &launcher_action);
  setup.ignore_sigchld = launcher_action.sa_handler == SIG_IGN;

  const pid_t pid = clone_child(setup);
  const int start_errno = errno;
  ::close(null_fd);
  MaybeError err = pid < 0 ? start_error(path, start_errno) : child_outcome(pid, setup, path);
  if (setup.ignore_sigchld) ::sigaction(SIGCHLD, &launcher_action, nullptr);
  return err;
}

}  // namespace

MaybeError run_program(const std::string& name, std::initializer_list<ProgramArg> args) {
  const Result<std::string> found = find_program(name, env_value("PATH"));
  if (found.err) return found.err;
  std::vector<std::string_view> argv;
  argv.reserve(args.size() + 1);
  argv.push_back(name);
  for (const ProgramArg& arg : args) argv.push_back(arg.text());
  return start_and_wait(found.value, argv);
}
