// Turning a path into the one canonical name of the file it leads to.
#pragma once

#include <string>

#include "common/error.h"

// The most symbolic links one resolution follows before it gives up.
constexpr int kMaxLinksFollowed = 255;

// Makes path absolute (a relative one is taken from the working directory),
// cleans it, resolves its symbolic links one component at a time, and checks
// that the result can be examined. The value is absolute, clean and free of
// symbolic links.
Result<std::string> resolve_path(const std::string& path);
