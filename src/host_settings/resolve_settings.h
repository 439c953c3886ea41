// The settings of an alias from given configuration files: what
// lookup_setting gives for the files of the account.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "host_settings/config_pass.h"

// The results of one pass for the keywords: the user file's value if it
// gives one, else the system file's, validated ("" when invalid); else the
// built-in default. A load failure gives its error instead.
Result<std::vector<std::string>> resolve_settings(const ConfigPaths& paths, std::string_view alias,
                                                  const std::vector<std::string>& keywords,
                                                  const LoadLimits& limits = {});
