/*
 * Folds the keywords into keys, has a single find_settings pass gather values for them, then
 * settles each on its own; keys, found values and results share one index.
 */
#include "host_settings/resolve_settings.h"

#include "host_settings/config_line.h"
#include "host_settings/setting_rules.h"

Result<std::vector<std::string>> resolve_settings(const ConfigPaths& paths, std::string_view alias,
                                                  const std::vector<std::string>& keywords, const LoadLimits& limits) {
  std::vector<std::string> keys;
  keys.reserve(keywords.size());
  for (const std::string& keyword : keywords) keys.push_back(fold_keyword(keyword));
  Result<FoundSettings> pass = find_settings(paths, alias, keys, limits);
  if (pass.err) return *pass.err;
  const FoundSettings& found = pass.value;
  std::vector<std::string> values(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    // An empty user value counts as not given. A user value that is present but invalid ends as
    // "", without falling back to the system file or the default.
    const std::string& value = !found.user[i].empty() ? found.user[i] : found.system[i];
    if (!value.empty())
      values[i] = setting_value_valid(keys[i], value) ? value : "";
    else
      values[i] = setting_default(keys[i]).value_or("");
  }
  return values;
}
