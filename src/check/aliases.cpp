#include "check/aliases.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "host_settings/lookup.h"
#include "mounting/run_plan.h"

// The settings a run stops without: those required that have no built-in
// default. Every required one takes any value, so only no value stops it.
constexpr unsigned kStopping = [] {
  unsigned mask = 0;
  for (const SettingInfo& row : kSettingTable)
    if (row.required && row.fallback.empty()) mask |= 1u << row.setting;
  return mask;
}();
static_assert(std::all_of(std::begin(kSettingTable), std::end(kSettingTable),
                          [](const SettingInfo& row) { return !row.required || row.rule == ValueRule::any; }));

// The listing keeps of the settings only those, HostName and User, and of
// their values only whether they are empty, but those that may make the
// run refuse them: IdentityFile always settles, to its default at least,
// and plan_run looks only at whether it holds a NUL byte, which never stops
// a run; tokens in HostName are kept, as a value with "%".
static_assert(kStopping == ((1u << kHostName) | (1u << kUser)));
constexpr TreeWanted kListed{kStopping, value_may_refuse};

bool alias_resolves(const ConfigTree& tree, std::string_view alias, const AliasOrigins& origins) {
  // An origin is a value that is not empty, which a setting of any value
  // takes.
  if (origins.entry[kHostName] < 0 || origins.entry[kUser] < 0) return false;
  if (tree.kept.empty()) return true;  // every value is a plain name
  // A value that is not kept is a plain name, for which the plan is that
  // of "x".
  bool plain = true;
  FoundSettings values;
  for (const Setting s : {kHostName, kUser}) {
    const auto it = tree.kept.find(static_cast<uint32_t>(origins.entry[s]));
    plain = plain && it == tree.kept.end();
    ((origins.system & (1u << s)) != 0 ? values.system : values.user)[s] = it == tree.kept.end() ? "x" : it->second;
  }
  return plain || plan_run(alias, alias_settings(std::move(values), alias)).step == RunStep::go_on;
}

Result<AliasListing> resolving_aliases(const ConfigPaths& paths, LoadFailure* where, const LoadLimits& limits) {
  // One reading of the files, whatever the number of aliases.
  Result<ConfigTree> tree = read_config_tree(paths, limits, where, kListed);
  if (tree.err) return *tree.err;
  return AliasListing{kept_literal_aliases(tree.value, alias_resolves), tree.value.files.empty()};
}

std::vector<std::string_view> alias_lines(std::string_view aliases, std::string_view prefix) {
  std::vector<std::string_view> lines;
  for (size_t begin = 0, end = 0; begin < aliases.size(); begin = end + 1) {
    end = std::min(aliases.find('\n', begin), aliases.size());
    const std::string_view alias = aliases.substr(begin, end - begin);
    if (alias.starts_with(prefix)) lines.push_back(alias);
  }
  return lines;
}
