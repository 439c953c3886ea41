// The files that one Include line names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "host_settings/include_glob.h"

// An Include line in a file at this level fails; the user and the system
// file are at level 0.
inline constexpr int kMaxIncludeLevel = 5;

struct IncludedFile {
  std::string path;
  // Found by a wildcard, so it exists. A path named without wildcards is
  // taken when something exists there, which opening it tells: only when
  // that fails is it looked at again.
  bool found = false;
};

// The files of an Include value, split at spaces: the matches of every
// piece in order, each path once. A piece that does not begin with "/" is
// below /etc/ssh in a system file (one whose path, cleaned, begins with
// "/etc/ssh") and below <home>/.ssh otherwise. A malformed pattern fails.
[[nodiscard]] MaybeError included_files(std::string_view value, std::string_view including_file, std::string_view home,
                                        DirectoryListings& listings, std::vector<IncludedFile>& out);
