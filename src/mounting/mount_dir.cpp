#include "mounting/mount_dir.h"

#include "common/env_value.h"
#include "common/output.h"
#include "mounting/make_directories.h"

std::string verify_mount_dir(const std::string& hostname) {
  const char* home = env_value("HOME");
  std::string homedir;
  if (home == nullptr || *home == '\0')
    print_line({"$HOME is not defined"});
  else
    homedir = home;

  // Plain concatenation: a trailing "/" of HOME stays, and a relative HOME
  // is created relative to the working directory.
  std::string mount = homedir + "/Servers/" + hostname;
  // A directory that cannot be created shows up in the mount-state query.
  (void)make_directories(mount, 0777);
  return mount;
}
