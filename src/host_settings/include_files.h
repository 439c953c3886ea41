// The files that Include lines name, and the expansion of their file-name
// patterns, element by element (see file_name_pattern.h).
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/error.h"

// The directories listed during one load, each listed once: thousands of
// Include lines against one large directory cost one listing.
struct DirectoryListings {
  std::unordered_map<std::string, std::vector<std::string>> names;  // sorted; none when unlistable
};

// Appends the paths that match the pattern: within each directory in byte
// order. A pattern without special characters is taken when something
// exists there. A malformed pattern is an error even when nothing could
// match it; a directory that cannot be listed gives no matches.
[[nodiscard]] MaybeError expand_include_pattern(std::string_view pattern, DirectoryListings& listings,
                                                std::vector<std::string>& matches);

// An Include line in a file at this level fails; the user and the system
// file are at level 0.
inline constexpr int kMaxIncludeLevel = 5;

// The files of one Include line. A pattern's matches are expanded straight
// into `paths`, so the list holds each path once and nothing else does.
struct IncludedFiles {
  std::vector<std::string> paths;
  // By path: found by a wildcard, so it exists. A path named without
  // wildcards is taken when something exists there, which opening it
  // tells: only when that fails is it looked at again.
  std::vector<bool> found;
  size_t size() const { return paths.size(); }
  void clear() {
    paths.clear();
    found.clear();
  }
};

// The files of an Include value, split at spaces: the matches of every
// piece in order, each path once. A piece that does not begin with "/" is
// below /etc/ssh in a system file (one whose path, cleaned, begins with
// "/etc/ssh") and below <home>/.ssh otherwise. A malformed pattern fails.
[[nodiscard]] MaybeError included_files(std::string_view value, std::string_view including_file, std::string_view home,
                                        DirectoryListings& listings, IncludedFiles& out);
