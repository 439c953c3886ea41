// The directory that a host is mounted on: $HOME/Servers/<hostname>.
#pragma once

#include <string>

#include "common/error.h"

// Builds the mount directory from $HOME and the host name, creates it and any
// missing parent (failures are passed over silently), and returns it.
// Prints "$HOME is not defined" when HOME is unset or empty.
std::string verify_mount_dir(const std::string& hostname);

// The mount directory verify_mount_dir builds, without creating anything or
// printing; "" for the home when HOME is unset or empty.
std::string mount_dir_path(const std::string& hostname);

// Whether sshfs is to be run on mount: not when something other than a
// directory stands there (sshfs would mount over a regular file, and every
// access would then fail). Seen from outside, following links; a path that
// cannot be examined is left to sshfs to report.
MaybeError refuse_mount_dir(const std::string& mount);
