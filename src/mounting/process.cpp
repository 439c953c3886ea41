#include "mounting/process.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "common/errno_text.h"
#include "common/path.h"

namespace {

bool is_executable_file(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0) return true;
  // Where the kernel or a security module cannot answer, the mode decides.
  if (errno == ENOSYS || errno == EPERM) return (st.st_mode & 0111) != 0;
  return false;
}

std::string_view env_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Everything the child needs, prepared before it starts: it runs in our
// memory until its execve, so it may make system calls but not allocate.
struct ChildSetup {
  const char* path;
  char* const* argv;
  char* const* envp;
  int null_fd;
  bool clear_cloexec[3];  // for descriptors 1 and 2
  bool ignore_sigchld;     // the launcher left SIGCHLD ignored
  struct sigaction ignore;
  int exec_errno = 0;  // set by the child when it could not exec
};

// The child of the vfork-style start. Not instrumented by ASan: its frame
// lies on a stack of its own that is never unwound when execve succeeds, so
// the redzones of an instrumented frame would stay poisoned in the
// parent's memory.
__attribute__((no_sanitize("address"))) int child_main(void* arg) {
  ChildSetup& s = *static_cast<ChildSetup*>(arg);
  // dup2 of a descriptor onto itself keeps close-on-exec, so null_fd == 0
  // (standard input was closed) needs the flag cleared instead.
  const bool ok = (s.null_fd == 0 ? ::fcntl(0, F_SETFD, 0) : ::dup2(s.null_fd, 0)) >= 0 &&
                  (!s.clear_cloexec[1] || ::fcntl(1, F_SETFD, 0) >= 0) &&
                  (!s.clear_cloexec[2] || ::fcntl(2, F_SETFD, 0) >= 0) &&
                  (!s.ignore_sigchld || ::sigaction(SIGCHLD, &s.ignore, nullptr) == 0);
  if (ok) ::execve(s.path, s.argv, s.envp);
  s.exec_errno = errno;
  return 127;  // clone ends the child with this status
}

bool holds_nul(const std::vector<std::string>& strings) {
  return std::ranges::any_of(strings, [](const std::string& s) { return s.find('\0') != std::string::npos; });
}

Error start_error(const std::string& path, int err) { return Error{"fork/exec " + path + ": " + errno_description(err)}; }

MaybeError wait_for(pid_t pid, int& status) {
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error{"wait: " + errno_description(errno)};
  }
  return std::nullopt;
}

// Starts path with standard input /dev/null and waits for it to end.
MaybeError start_and_wait(const std::string& path, std::vector<std::string> argv) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  env = dedup_environment(env);

  // Close-on-exec, so that the original descriptor never reaches the child
  // when the null device lands on 1 or 2 because that one was closed.
  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd < 0) return Error{"open /dev/null: " + errno_description(errno)};
  // execve would see such a string cut at its NUL byte: refuse it as the
  // kernel refuses what it cannot take.
  if (holds_nul(argv) || path.find('\0') != std::string::npos) {
    ::close(null_fd);
    return start_error(path, EINVAL);
  }

  std::vector<char*> c_argv = c_strings(argv);
  std::vector<char*> c_env = c_strings(env);
  ChildSetup setup{path.c_str(), c_argv.data(), c_env.data(), null_fd, {}, false, {}};
  // Our own standard output and error go to the child as they are, even if
  // whoever started us marked them close-on-exec; a closed one stays closed.
  for (int fd : {1, 2}) {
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

  // The child borrows our memory until it execs (CLONE_VM | CLONE_VFORK),
  // which spares copying the page tables; this stack is its own meanwhile.
  // Its first calls of dup2 and execve may go through the dynamic linker's
  // lazy binding, which saves the whole register state (over 10 KiB where
  // the CPU has AMX); only the pages it touches cost anything.
  alignas(64) char child_stack[64 * 1024];
  const pid_t pid = ::clone(child_main, child_stack + sizeof child_stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &setup);
  const int clone_errno = errno;
  ::close(null_fd);

  MaybeError err;
  if (pid < 0) {
    err = start_error(path, clone_errno);
  } else {
    // A child that could not exec is reaped all the same.
    int status = 0;
    err = wait_for(pid, status);
    if (!err && setup.exec_errno != 0)
      err = start_error(path, setup.exec_errno);
    else if (!err)
      err = wait_status_error(status);
  }
  if (setup.ignore_sigchld) ::sigaction(SIGCHLD, &launcher_action, nullptr);
  return err;
}

}  // namespace

ProgramPath find_program(const std::string& name, const char* path_list) {
  const std::string_view list = path_list != nullptr ? path_list : "";
  for (size_t start = 0; !list.empty() && start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    std::string_view dir = list.substr(start, end - start);
    start = end + 1;

    std::string candidate = clean_path(std::string(dir.empty() ? "." : dir) + "/" + name);
    if (!is_executable_file(candidate)) continue;
    if (candidate.front() != '/')
      return {"", Error{"exec: \"" + name + "\": cannot run executable found relative to current directory"}};
    return {candidate, std::nullopt};
  }
  return {"", Error{"exec: \"" + name + "\": executable file not found in $PATH"}};
}

std::vector<std::string> dedup_environment(const std::vector<std::string>& env) {
  std::unordered_map<std::string_view, size_t> last;
  for (size_t i = 0; i < env.size(); ++i) last[env_name(env[i])] = i;
  std::vector<std::string> out;
  out.reserve(last.size());
  for (size_t i = 0; i < env.size(); ++i) {
    if (last[env_name(env[i])] == i) out.push_back(env[i]);
  }
  return out;
}

MaybeError wait_status_error(int status) {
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

MaybeError run_program(const std::string& name, const std::vector<std::string>& args) {
  ProgramPath found = find_program(name, ::getenv("PATH"));
  if (found.err) return found.err;
  std::vector<std::string> argv;
  argv.reserve(args.size() + 1);
  argv.push_back(name);
  argv.insert(argv.end(), args.begin(), args.end());
  return start_and_wait(found.path, std::move(argv));
}
