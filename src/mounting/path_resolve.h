// Turning a path into the one canonical name of the file it leads to.
#pragma once

#include <string>

#include "common/error.h"

struct ResolvedPath {
  std::string path;  // absolute, clean, free of symbolic links; "" on error
  MaybeError err;
};

// The most symbolic links one resolution follows before it gives up.
constexpr int kMaxLinksFollowed = 255;

// Makes path absolute (a relative one is taken from the working directory),
// cleans it, resolves its symbolic links one component at a time, and checks
// that the result can be examined.
ResolvedPath resolve_path(const std::string& path);
