/*
 * Both probes answer from a few system calls and keep no state; where a call fails in a way that
 * proves nothing, the answer is unknown and the caller can go on to another test.
 */
#include "mounting/mount_probes.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

Probe probe_no_xdev(const std::string& parent, const std::string& last) {
  const int dir = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Probe::unknown;
  struct open_how how = {};
  how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
  how.resolve = RESOLVE_NO_XDEV;
  const long fd = ::syscall(SYS_openat2, dir, last.c_str(), &how, sizeof how);
  // Saved at once, since close may overwrite errno.
  const int err = errno;
  ::close(dir);
  if (fd >= 0) {
    ::close(static_cast<int>(fd));
    return Probe::not_mounted;
  }
  return err == EXDEV ? Probe::mounted : Probe::unknown;
}

Probe probe_device(const std::string& path, const std::string& parent) {
  struct stat self, up;
  if (::lstat(path.c_str(), &self) != 0 || ::lstat(parent.c_str(), &up) != 0) return Probe::unknown;
  return self.st_dev != up.st_dev ? Probe::mounted : Probe::unknown;
}
