#include "mounting/process.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Starts path with standard input /dev/null and waits for it to end.
MaybeError start_and_wait(const std::string& path, std::vector<std::string> argv) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  env = dedup_environment(env);

  // Close-on-exec, so that the original descriptor never reaches the child
  // when the null device lands on 1 or 2 because that one was closed.
  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null_fd < 0) return Error{"open /dev/null: " + errno_description(errno)};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 onto itself clears close-on-exec, so this holds for null_fd == 0.
  posix_spawn_file_actions_adddup2(&actions, null_fd, 0);
  // Our own standard output and error go to the child as they are, even if
  // whoever started us marked them close-on-exec; a closed one stays closed.
  for (int fd : {1, 2}) {
    if (fd != null_fd && ::fcntl(fd, F_GETFD) >= 0) posix_spawn_file_actions_adddup2(&actions, fd, fd);
  }

  std::vector<char*> c_argv = c_strings(argv);
  std::vector<char*> c_env = c_strings(env);
  pid_t pid = 0;
  // glibc reports a failed exec through the return value, with its errno.
  const int spawn_err = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, c_argv.data(), c_env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(null_fd);
  if (spawn_err != 0) return Error{"fork/exec " + path + ": " + errno_description(spawn_err)};

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error{"wait: " + errno_description(errno)};
  }
  return wait_status_error(status);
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
