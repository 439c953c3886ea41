#include "host_settings/include_files.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "common/path.h"
#include "host_settings/file_name_pattern.h"

namespace {

// A system file's path, cleaned, begins with "/etc/ssh" (a plain prefix).
bool is_system_file(std::string_view path) { return clean_path(path).starts_with("/etc/ssh"); }

// The pattern an Include piece names: unchanged when it begins with "/",
// else below /etc/ssh for a system file and below <home>/.ssh otherwise.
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
                          DirectoryListings& listings, std::vector<IncludedFile>& out) {
  out.clear();
  std::vector<std::string> matches;
  // Each path once. The set holds places in out, so that no path is held
  // twice: a path may be as large as the value.
  const auto hash = [&](size_t i) { return std::hash<std::string_view>{}(out[i].path); };
  const auto same = [&](size_t a, size_t b) { return out[a].path == out[b].path; };
  std::unordered_set<size_t, decltype(hash), decltype(same)> seen(0, hash, same);
  const auto add = [&](std::string path, bool found) {
    out.push_back({std::move(path), found});
    if (!seen.insert(out.size() - 1).second) out.pop_back();
  };
  for (size_t pos = 0; pos <= value.size();) {
    const size_t end = std::min(value.find(' ', pos), value.size());
    const std::string_view piece = value.substr(pos, end - pos);
    pos = end + 1;
    if (piece.empty()) continue;
    std::optional<std::string> named = include_pattern(piece, including_file, home);
    if (!named) continue;
    std::string pattern = std::move(*named);
    if (!is_file_name_pattern(pattern)) {
      add(std::move(pattern), false);
      continue;
    }
    matches.clear();
    if (MaybeError err = expand_include_pattern(pattern, listings, matches))
      return operation_error("", including_file, "Include: " + err->text);
    for (std::string& path : matches) add(std::move(path), true);
  }
  return std::nullopt;
}
