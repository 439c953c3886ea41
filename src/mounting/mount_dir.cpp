#include "mounting/mount_dir.h"
// Placeholder until the mount directory lands.
std::string verify_mount_dir(const std::string& hostname) { return "/Servers/" + hostname; }
