#include "mounting/mount_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "common/path.h"

namespace {

// Opens the directory that lies at mount under whatever may be mounted on
// it later: openat2 with RESOLVE_NO_XDEV is refused where a mount covers it
// already, so that a mounted (perhaps hung) file system is never entered,
// and every run locks the same inode, the one sshfs mounts over.
int open_mount_dir(const std::string& mount) {
  std::string_view path = mount;
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::string_view up = parent_dir(path);
  const std::string parent(up.empty() ? "." : up);
  const std::string last(path.substr(path.rfind('/') + 1));  // all of it without a "/"
  const int dir = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  struct open_how how = {};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_XDEV;
  const long fd = ::syscall(SYS_openat2, dir, last.c_str(), &how, sizeof how);
  ::close(dir);
  return static_cast<int>(fd);
}

}  // namespace

int lock_mount_dir(const std::string& mount) {
  const int fd = open_mount_dir(mount);
  if (fd < 0) return -1;
  int rc;
  do rc = ::flock(fd, LOCK_EX);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return fd;
  ::close(fd);
  return -1;
}

void unlock_mount_dir(int fd) {
  if (fd >= 0) ::close(fd);
}
