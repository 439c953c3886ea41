// Resolving an SSH host alias into its settings through the user's and the
// system's OpenSSH client configuration.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host_settings/config_pass.h"

// The value of `keyword` for `alias`, or "" when there is no usable value.
// The first call for an alias finds the four settings the program asks
// for (HostName, User, Port, IdentityFile) in one pass over the files and
// keeps them; any other keyword or alias takes a pass of its own. A load
// failure holds for the rest of the process.
std::string lookup_setting(const std::string& alias, const std::string& keyword);

// The results of one pass for the keywords: the user file's value if it
// gives one, else the system file's, validated ("" when invalid); else the
// built-in default. All "" after a load failure.
std::vector<std::string> resolve_settings(const ConfigPaths& paths, std::string_view alias,
                                          const std::vector<std::string>& keywords, bool& failed,
                                          const LoadLimits& limits = {});
