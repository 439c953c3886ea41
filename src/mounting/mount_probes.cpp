/*
 * Two tests for a mount that do not enter it: one tries to open the last component and reads the
 * refusal, the other compares device numbers, and only the first can answer not_mounted.
 */
#include "mounting/mount_probes.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "mounting/outside_stat.h"

Probe probe_no_xdev(const std::string& parent, const std::string& last) {
  const int dir = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Probe::unknown;
  struct open_how how = {};
  // With O_PATH, O_NOFOLLOW gives a descriptor for a symbolic link itself instead of failing with
  // ELOOP.
  how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
  how.resolve = RESOLVE_NO_XDEV;
  const long fd = ::syscall(SYS_openat2, dir, last.c_str(), &how, sizeof how);
  // Kept before close, which may overwrite errno.
  const int err = errno;
  ::close(dir);
  if (fd >= 0) {
    ::close(static_cast<int>(fd));
    return Probe::not_mounted;
  }
  return err == EXDEV ? Probe::mounted : Probe::unknown;
}

Probe probe_device(const std::string& path, const std::string& parent) {
  struct statx self, up;
  if (stat_outside(path.c_str(), false, self) != 0 || stat_outside(parent.c_str(), false, up) != 0)
    return Probe::unknown;
  return self.stx_dev_major != up.stx_dev_major || self.stx_dev_minor != up.stx_dev_minor ? Probe::mounted
                                                                                          : Probe::unknown;
}
