/*
 * Fixed answers for the mounting calls: nothing is created, mounted or started, a failure prints
 * nothing, and both bool functions report success.
 */
#include "mounting/commands.h"
#include "mounting/mount_dir.h"
#include "mounting/mount_state.h"
std::string verify_mount_dir(const std::string& hostname) { return "/Servers/" + hostname; }
MountState is_mounted(const std::string&) { return {}; }
void print_mount_state_failure(const Error&) {}
bool mount_sshfs(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) { return true; }
bool run_editor(const std::string&) { return true; }
