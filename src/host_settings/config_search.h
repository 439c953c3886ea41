// Finding a setting's value for an alias in loaded configuration files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host_settings/config_file.h"
#include "host_settings/config_loader.h"
#include "host_settings/host_pattern.h"

// The value the file gives for the folded keyword (see fold_keyword), or
// nullopt when it has no setting for it. Sections that apply are searched in
// order; the first setting wins even when empty, but an included file ends
// the search only with a non-empty value.
std::optional<std::string_view> find_setting(const ConfigFile& file, std::string_view key, const PreparedAlias& alias);

// The result of one lookup: the user file's non-empty value, else the system
// file's, validated; else the built-in default. "" after a load failure,
// for an invalid value, and when there is no value at all.
std::string resolve_setting(const ConfigSet& config, std::string_view alias, std::string_view keyword);
