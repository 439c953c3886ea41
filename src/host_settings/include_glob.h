// Expanding the file-name patterns of Include lines, element by element
// (see file_name_pattern.h).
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
