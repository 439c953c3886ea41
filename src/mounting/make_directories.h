// Creating a directory together with its missing ancestors.
#pragma once

#include <sys/types.h>

#include <string>

#include "common/error.h"

// Creates path and every missing parent with mode (the umask applies).
// Succeeds when path already is a directory, symbolic links followed; fails
// with "not a directory" when something else stands there.
[[nodiscard]] MaybeError make_directories(const std::string& path, mode_t mode);
