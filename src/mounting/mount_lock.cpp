#include "mounting/mount_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>

#include "common/concat.h"
#include "common/env_value.h"
#include "common/errno_text.h"
#include "common/output.h"
#include "common/path.h"
#include "mounting/mount_probes.h"
#include "mounting/outside_stat.h"
#include "mounting/path_resolve.h"

namespace {

// Opens the directory at the resolved path where, not "/", under whatever
// may be mounted on it later: openat2 with RESOLVE_NO_XDEV is refused
// (EXDEV) where a mount covers it already, so that a mounted (perhaps hung)
// file system is never entered, and every run locks the same inode, the
// one sshfs mounts over. The descriptor, or -errno.
int open_mount_dir(const std::string& where) {
  const std::string parent(parent_dir(where));
  const std::string last = where.substr(where.rfind('/') + 1);
  const int dir = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -errno;
  struct open_how how = {};
  how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  how.resolve = RESOLVE_NO_XDEV;
  long fd = ::syscall(SYS_openat2, dir, last.c_str(), &how, sizeof how);
  int err = errno;
  if (fd < 0 && err == ENOSYS) {
    // A kernel without openat2 (before 5.6): a mount of another file
    // system shows in the device numbers, seen from outside, and is not
    // entered; what is left (a bind mount within the parent's file system)
    // is opened as any directory is.
    if (probe_device(where, parent) == Probe::mounted) {
      ::close(dir);
      return -EXDEV;
    }
    fd = ::openat(dir, last.c_str(), static_cast<int>(how.flags));
    err = errno;
  }
  ::close(dir);
  return fd >= 0 ? static_cast<int>(fd) : -err;
}

// The user's runtime directory: $XDG_RUNTIME_DIR when absolute, else the
// one systemd makes, /run/user/<uid>.
std::string runtime_dir() {
  const char* xdg = env_value("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') return xdg;
  return "/run/user/" + std::to_string(::getuid());
}

// The lock file for the entry `last` of the directory `parent` describes,
// in the runtime directory: named after the parent's device and inode and
// a hash of the name, so that it stays the same while a mount comes and
// goes on the entry (a run that finds another's sshfs still connecting
// waits for it). Two names of one hash only take turns. The descriptor, or
// -errno.
int open_lock_file(const struct statx& parent, std::string_view last) {
  uint64_t hash = 0xcbf29ce484222325u;  // FNV-1a
  for (const char ch : last) hash = (hash ^ static_cast<unsigned char>(ch)) * 0x100000001b3u;
  const std::string path = concat({runtime_dir(), "/hostmount-", std::to_string(parent.stx_dev_major), ".",
                                   std::to_string(parent.stx_dev_minor), ".", std::to_string(parent.stx_ino), "-",
                                   std::to_string(hash), ".lock"});
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  return fd >= 0 ? fd : -errno;
}

// flock with the wait announced: 0, or the errno value.
int take(int fd, const std::string& mount) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  if (errno != EWOULDBLOCK) return errno;
  print_line({"Waiting for another hostmount run on", mount});
  int rc;
  do rc = ::flock(fd, LOCK_EX);
  while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

}  // namespace

int lock_mount_dir(const std::string& mount) {
  const Result<std::string> resolved = resolve_path(mount);
  if (resolved.err || resolved.value == "/") return -1;  // nothing sshfs could mount on
  const std::string& where = resolved.value;
  struct statx st, up;
  if (stat_outside(where.c_str(), false, st) != 0 || !S_ISDIR(st.stx_mode)) return -1;
  if (stat_outside(std::string(parent_dir(where)).c_str(), false, up) != 0) return -1;

  // A file of the runtime directory where there is one: it takes a lock
  // whatever the mount directory's permissions and file system.
  int fd = open_lock_file(up, where.substr(where.rfind('/') + 1));
  int err = fd < 0 ? -fd : take(fd, mount);
  if (err == 0) return fd;
  if (fd >= 0) ::close(fd);

  // Else the directory itself, unless a mount covers it already (no sshfs
  // runs then).
  fd = open_mount_dir(where);
  if (fd == -EXDEV) return -1;
  const int dir_err = fd < 0 ? -fd : take(fd, mount);
  if (dir_err == 0) return fd;
  if (fd >= 0) ::close(fd);
  print_line({"No lock for", concat({mount, ":"}), concat({errno_description(dir_err), ";"}),
              "another run may mount there at the same time"});
  return -1;
}

void unlock_mount_dir(int fd) {
  if (fd >= 0) ::close(fd);
}
