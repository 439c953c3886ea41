// Resolving an SSH host alias into its settings through the user's and the
// system's OpenSSH client configuration.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "host_settings/config_pass.h"

// The value of `keyword` for `alias`, or "" when there is no usable value.
// The first call for an alias finds the four settings the program asks
// for (HostName, User, Port, IdentityFile) in one pass over the files and
// keeps them; any other keyword or alias takes a pass of its own. A load
// failure holds for the rest of the process.
//
// The value is the one kept, not a copy, since a value may be as large as
// the files: for those four it stays for the rest of the process, for any
// other until the next call.
const std::string& lookup_setting(const std::string& alias, const std::string& keyword);

// The search behind lookup_setting, with the files given (lookup_setting
// gives <home>/.ssh/config and /etc/ssh/ssh_config), in one pass for all
// the keywords: the user file's value if it gives one, else the system
// file's, validated ("" when invalid); else the built-in default. A load
// failure gives its error instead.
// The files lookup_setting reads: <home>/.ssh/config and
// /etc/ssh/ssh_config, the home as config_home gives it.
ConfigPaths config_paths();

// What resolve_settings makes of a pass's findings for `keys`, folded.
std::vector<std::string> settled_values(const std::vector<std::string>& keys, FoundSettings found);

Result<std::vector<std::string>> resolve_settings(const ConfigPaths& paths, std::string_view alias,
                                                  const std::vector<std::string>& keywords,
                                                  const LoadLimits& limits = {});
