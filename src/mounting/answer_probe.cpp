#include "mounting/answer_probe.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

namespace {

// Closes every descriptor but keep, so that a child that hangs holds no
// terminal and no pipe that a shell reads to its end.
void close_all_but(int keep) {
  if (keep > 0) ::close_range(0, static_cast<unsigned>(keep) - 1, 0);
  ::close_range(static_cast<unsigned>(keep) + 1, UINT_MAX, 0);
}

}  // namespace

int lstat_in_child(const std::string& path, int timeout_ms) {
  int fds[2];
  // Without a child there is no asking safely: no answer.
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    close_all_but(fds[1]);
    struct stat st;
    const int err = ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
    const ssize_t wrote = ::write(fds[1], &err, sizeof err);  // a short write reads as no answer
    (void)wrote;
    ::_exit(0);
  }
  ::close(fds[1]);
  struct pollfd p = {fds[0], POLLIN, 0};
  int ready;
  do ready = ::poll(&p, 1, timeout_ms);
  while (ready < 0 && errno == EINTR);
  int err = -1;
  if (ready > 0 && ::read(fds[0], &err, sizeof err) != static_cast<ssize_t>(sizeof err)) err = -1;
  ::close(fds[0]);
  if (err < 0) {
    // Still waiting: it is ended where the kernel lets it, and is not
    // waited for; whoever inherits it reaps it.
    ::kill(pid, SIGKILL);
    (void)::waitpid(pid, nullptr, WNOHANG);
    return -1;
  }
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return err;
}
