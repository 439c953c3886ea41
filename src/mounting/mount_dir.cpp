#include "mounting/mount_dir.h"

#include "common/env_value.h"
#include "common/output.h"
#include "mounting/make_directories.h"
#include "mounting/outside_stat.h"

std::string mount_dir_path(const std::string& hostname) {
  const char* home = env_value("HOME");
  // Plain concatenation: a trailing "/" of HOME stays, and a relative HOME
  // is taken relative to the working directory.
  return std::string(home == nullptr ? "" : home) + "/Servers/" + hostname;
}

std::string verify_mount_dir(const std::string& hostname) {
  const char* home = env_value("HOME");
  if (home == nullptr || *home == '\0') print_line({"$HOME is not defined"});
  std::string mount = mount_dir_path(hostname);
  // A directory that cannot be created shows up in the mount-state query.
  (void)make_directories(mount, 0777);
  return mount;
}

MaybeError refuse_mount_dir(const std::string& mount) {
  struct statx st;
  if (stat_outside(mount.c_str(), true, st) != 0 || S_ISDIR(st.stx_mode)) return std::nullopt;
  return operation_error("", mount, "not a directory, so nothing is mounted on it");
}
