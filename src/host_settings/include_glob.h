// Expanding the file-name patterns of Include lines. In each element of the
// path, "*" matches any run of characters, "?" any one character, "[...]"
// one character of a set (ranges like "a-z", negated by a leading "^"), and
// a backslash makes the next character ordinary, inside a set too. Names
// that begin with "." match like any other.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/error.h"

// Whether the path holds a special character ("*", "?", "[" or "\").
bool is_file_name_pattern(std::string_view path);

// The directories listed during one load, each listed once: thousands of
// Include lines against one large directory cost one listing.
struct DirectoryListings {
  std::unordered_map<std::string, std::vector<std::string>> names;  // sorted; none when unlistable
};

// Appends the paths that match the pattern: within each directory in byte
// order. A pattern without special characters is taken when something
// exists there. A malformed pattern is an error even when nothing could
// match it; a directory that cannot be listed gives no matches.
MaybeError expand_include_pattern(std::string_view pattern, DirectoryListings& listings,
                                  std::vector<std::string>& matches);
MaybeError expand_include_pattern(std::string_view pattern, std::vector<std::string>& matches);

// Whether one path element's pattern matches a name; nullopt when the
// pattern is malformed.
std::optional<bool> file_name_matches(std::string_view pattern, std::string_view name);
