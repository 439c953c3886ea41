/*
 * Looks up one setting by walking the sections of a parsed file in order and descending into
 * included files where their Include line stands. find_setting returns views into
 * ConfigFile::text, so the files must outlive them; resolve_setting copies the result.
 */
#include "host_settings/config_search.h"

#include "host_settings/setting_rules.h"

std::optional<std::string_view> find_setting(const ConfigFile& file, std::string_view key, const PreparedAlias& alias) {
  for (size_t s = 0; s < file.sections.size(); ++s) {
    // Section 0 has no Host line to match.
    if (s > 0 && !host_patterns_apply(file.view(file.sections[s].hosts), alias)) continue;
    EntryReader reader(file, s);
    for (ConfigEntry entry; reader.next(entry);) {
      if (entry.inclusion == kNoInclusion) {
        if (file.view(entry.keyword) == key) return file.view(entry.value);
        continue;
      }
      for (const ConfigFile& included : file.inclusions[entry.inclusion].files) {
        const std::optional<std::string_view> value = find_setting(included, key, alias);
        // An empty value found in an included file is dropped, and the search goes on after it.
        if (value && !value->empty()) return value;
      }
    }
  }
  return std::nullopt;
}

std::string resolve_setting(const ConfigSet& config, std::string_view alias, std::string_view keyword) {
  if (config.failure) return "";
  const std::string key = fold_keyword(keyword);
  const PreparedAlias prepared = prepare_alias(alias);
  for (const std::optional<ConfigFile>* file : {&config.user, &config.system}) {
    if (!*file) continue;
    const std::optional<std::string_view> value = find_setting(**file, key, prepared);
    // An invalid value from the user file ends the lookup with "": neither the system file nor the
    // default replaces it.
    if (value && !value->empty()) return setting_value_valid(key, *value) ? std::string(*value) : "";
  }
  return std::string(setting_default(key).value_or(""));
}
