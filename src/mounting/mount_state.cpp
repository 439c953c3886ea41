#include "mounting/mount_state.h"
// Placeholder until the mount-state query lands.
MountState is_mounted(const std::string&) { return {}; }
void print_mount_state_failure(const Error&) {}
