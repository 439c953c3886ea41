// Private mount namespaces for tests, with or without root.
//
// As root a test process only needs a mount namespace of its own. A plain
// user gets one together with a user namespace in which its uid and gid are
// mapped to 0: there it may bind-mount fixtures over /etc/ssh and a home
// directory, and mount tmpfs and FUSE, but it still has no power over files
// of other owners, which appear as the overflow uid 65534.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace test_support {

// Writes text to a file of /proc; "" or what failed.
inline std::string write_proc(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return "open " + path + ": " + ::strerror(errno);
  const ssize_t n = ::write(fd, text.data(), text.size());
  const int err = errno;
  ::close(fd);
  if (n != static_cast<ssize_t>(text.size())) return "write " + path + ": " + ::strerror(err);
  return "";
}

// Whether the process is in the machine's own user namespace, where uid 0
// is the real root.
inline bool in_initial_user_namespace() {
  const int fd = ::open("/proc/self/uid_map", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char buf[256];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return true;
  buf[n] = '\0';
  unsigned long inside = 1, outside = 1, count = 0;
  return ::sscanf(buf, "%lu %lu %lu", &inside, &outside, &count) == 3 && inside == 0 && outside == 0 &&
         count == 4294967295UL;
}

// Enters a user namespace (with the mount namespace when mounts is set) in
// which the caller's effective uid and gid in the parent namespace become
// uid and gid. "" or what failed.
inline std::string enter_user_namespace(uid_t uid, gid_t gid, bool mounts) {
  const uid_t outer_uid = ::geteuid();
  const gid_t outer_gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | (mounts ? CLONE_NEWNS : 0)) != 0)
    return std::string("unshare(CLONE_NEWUSER") + (mounts ? "|CLONE_NEWNS" : "") + "): " + ::strerror(errno);
  // An unprivileged process may map its own gid only once setgroups(2) is
  // denied; in a nested namespace it is denied already and cannot be set.
  const std::string denied = write_proc("/proc/self/setgroups", "deny");
  std::string err = write_proc("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(outer_uid) + " 1\n");
  if (err.empty())
    err = write_proc("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(outer_gid) + " 1\n");
  if (!err.empty() && !denied.empty()) err += " (after " + denied + ")";
  return err;
}

// Moves the process into a private mount namespace in which it may mount,
// and makes "/" private there so that nothing propagates back. "" or why
// not, to be shown as the reason for a skip.
inline std::string enter_private_mounts() {
  if (::geteuid() == 0) {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare(CLONE_NEWNS): ") + ::strerror(errno);
  } else {
    const std::string err = enter_user_namespace(0, 0, true);
    if (!err.empty())
      return "not root, and no unprivileged user namespace with a mount namespace: " + err +
             " (see the sysctls kernel.unprivileged_userns_clone and user.max_user_namespaces)";
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("making / private: ") + ::strerror(errno);
  return "";
}

// Makes the process run as uid and gid, without supplementary groups and
// without capabilities. As root that is setuid(2), where uid exists; inside
// a user namespace that maps only the caller (the one that
// enter_private_mounts makes for a plain user), a nested user namespace maps
// the current uid to uid. Mounts stay as they are. "" or what failed.
inline std::string become_user(uid_t uid, gid_t gid) {
  if (::geteuid() == 0 && ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0) return "";
  if (in_initial_user_namespace()) return std::string("dropping privileges: ") + ::strerror(errno);
  std::string err = enter_user_namespace(uid, gid, false);
  if (!err.empty()) return err;
  // The creator of a user namespace holds every capability in it; without
  // them the process is as unprivileged as setuid(2) would leave it.
  struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
  struct __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capset, &header, data) != 0) return std::string("capset: ") + ::strerror(errno);
  return "";
}

}  // namespace test_support
