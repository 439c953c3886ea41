// Whether a path is a mount point.
#pragma once

#include <optional>
#include <string>

#include "common/error.h"

// True when path is a mount point; false with the error when that cannot be
// told.
Result<bool> is_mounted(const std::string& path);

// Prints the line "is_mounted() failed with <text>".
void print_mount_state_failure(const Error& err);

// What is mounted on the directory path leads to, as the mount table
// records its source; nullopt where that cannot be told.
std::optional<std::string> mounted_source(const std::string& path);
