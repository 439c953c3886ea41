#include "host_settings/include_files.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/path.h"
#include "host_settings/file_name_pattern.h"

namespace {

bool is_system_file(std::string_view path) { return clean_path(path).starts_with("/etc/ssh"); }

// Without an absolute home a relative piece of a user's file names nothing:
// it would be taken from whatever directory the program was started in.
std::optional<std::string> include_pattern(std::string_view piece, std::string_view including_file,
                                           std::string_view home) {
  if (piece.starts_with('/')) return std::string(piece);
  if (is_system_file(including_file)) return join_path({"/etc/ssh", piece});
  if (!home.starts_with('/')) return std::nullopt;
  return join_path({home, ".ssh", piece});
}

}  // namespace

MaybeError included_files(std::string_view value, std::string_view including_file, std::string_view home,
                          DirectoryListings& listings, IncludedFiles& out) {
  out.clear();
  std::vector<std::string_view> pieces;
  for (size_t pos = 0; pos <= value.size();) {
    const size_t end = std::min(value.find(' ', pos), value.size());
    if (end > pos) pieces.push_back(value.substr(pos, end - pos));
    pos = end + 1;
  }
  // Each path once. One pattern never names a path twice, so only a line
  // of two pieces or more needs the set, which holds places in out.paths:
  // a path may be as large as the value.
  const auto hash = [&](size_t i) { return std::hash<std::string_view>{}(out.paths[i]); };
  const auto same = [&](size_t a, size_t b) { return out.paths[a] == out.paths[b]; };
  std::unordered_set<size_t, decltype(hash), decltype(same)> seen(0, hash, same);
  for (const std::string_view piece : pieces) {
    std::optional<std::string> named = include_pattern(piece, including_file, home);
    if (!named) continue;
    const size_t from = out.paths.size();
    const bool found = is_file_name_pattern(*named);
    if (!found)
      out.paths.push_back(std::move(*named));
    else if (MaybeError err = expand_include_pattern(*named, listings, out.paths))
      return operation_error("", including_file, "Include: " + err->text);
    size_t kept = from;
    for (size_t i = from; i < out.paths.size(); ++i) {
      if (i != kept) out.paths[kept] = std::move(out.paths[i]);
      if (pieces.size() == 1 || seen.insert(kept).second) ++kept;
    }
    out.paths.resize(kept);
    out.found.resize(kept, found);
  }
  return std::nullopt;
}
