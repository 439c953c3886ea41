/*
 * Gathers the literal names from the Host lines in one load of the configuration, then resolves
 * each name separately and keeps those with the required settings. A load error ends the listing
 * before a name is tried, while a name whose own lookup fails is just left out.
 */
#include "check/aliases.h"

#include <unordered_set>

#include "host_settings/lookup.h"

std::vector<std::string> literal_patterns(const std::vector<std::string>& host_lines) {
  std::vector<std::string> out;
  std::unordered_set<std::string_view> seen;
  for (const std::string& line : host_lines) {
    const std::string_view value = line;
    // Two spaces in a row give an empty piece, skipped below. After the last piece pos is size +
    // 1, which ends the loop.
    for (size_t pos = 0; pos < value.size();) {
      size_t end = value.find(' ', pos);
      if (end == std::string_view::npos) end = value.size();
      const std::string_view piece = value.substr(pos, end - pos);
      pos = end + 1;
      if (piece.empty() || piece.front() == '!' || piece.find_first_of("*?") != std::string_view::npos) continue;
      // The views point into host_lines, which outlives the set.
      if (seen.insert(piece).second) out.emplace_back(piece);
    }
  }
  return out;
}

Result<std::vector<std::string>> resolving_aliases(const ConfigPaths& paths, LoadFailure* where) {
  std::vector<std::string> host_lines;
  // One pass reads every file and every Host line, whatever the alias.
  Result<FoundSettings> all = find_settings(paths, "", {}, {.host_lines = &host_lines, .failure = where});
  if (all.err) return *all.err;
  std::vector<std::string> out;
  for (std::string& alias : literal_patterns(host_lines)) {
    const Result<HostSettings> found = resolve_settings(paths, alias);
    if (!found.err && has_required_settings(found.value)) out.push_back(std::move(alias));
  }
  return out;
}
