// Turning a path into the one canonical name of the file it leads to.
#pragma once

#include <string>

#include "common/error.h"

// The most symbolic links one resolution follows before it gives up: the
// kernel's bound for one walk (and realpath's), so that the answer is ELOOP
// exactly where opening the path would be.
constexpr int kMaxLinksFollowed = 40;

// Resolves path as the kernel does: a relative one is taken from the working
// directory, and its components are walked one at a time, each symbolic
// link replaced by its target and each ".." going up from where the links
// before it led. A component before a "/" must be a directory ("file/" and
// "file/." are not a directory, "missing/.." does not exist). Then checks
// that the result can be examined. The value is absolute, clean and free of
// symbolic links.
Result<std::string> resolve_path(const std::string& path);

// A resolved path other than "/" as its parent directory and last component,
// the two halves every look at a mount point from outside asks about.
struct PathSplit {
  std::string parent;
  std::string last;
};
PathSplit split_resolved(const std::string& where);
