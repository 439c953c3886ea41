#include "check/aliases.h"

#include <string_view>
#include <unordered_set>

#include "host_settings/lookup.h"
#include "host_settings/setting_rules.h"

std::vector<std::string> literal_patterns(const std::vector<std::string>& host_lines) {
  std::vector<std::string> out;
  std::unordered_set<std::string_view> seen;
  for (const std::string& line : host_lines) {
    const std::string_view value = line;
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

bool alias_resolves(const ConfigTree& tree, const AliasOrigins& origins) {
  // As has_required_settings of the settled values, without copying them.
  for (const Setting s : {kHostName, kUser, kIdentityFile}) {
    const auto value = [&](int32_t at) {
      return at >= 0 ? tree.value(tree.entries[static_cast<size_t>(at)]) : std::string_view();
    };
    const SettledFrom from = settled_from(s, value(origins.user[s]), value(origins.system[s]));
    if (from == SettledFrom::nothing) return false;
  }
  return true;
}

Result<AliasListing> resolving_aliases(const ConfigPaths& paths, LoadFailure* where, const LoadLimits& limits) {
  // One reading of the files, whatever the number of aliases.
  Result<ConfigTree> tree = read_config_tree(paths, limits, where);
  if (tree.err) return *tree.err;
  AliasListing listing{std::move(tree.value), {}, false};
  listing.no_files = listing.tree.files.empty();
  const LiteralAliases all = resolve_literal_aliases(listing.tree);
  for (size_t i = 0; i < all.names.size(); ++i)
    if (alias_resolves(listing.tree, all.origins[i])) listing.aliases.push_back(all.names[i]);
  return listing;
}
