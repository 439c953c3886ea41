// Whether a path is a mount point.
#pragma once

#include <string>

#include "common/error.h"

struct MountState {
  bool mounted = false;  // always false when err is set
  MaybeError err;
};

MountState is_mounted(const std::string& path);

// Prints the line "is_mounted() failed with <text>".
void print_mount_state_failure(const Error& err);
