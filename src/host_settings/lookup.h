// Resolving an SSH host alias into its settings through the user's and the
// system's OpenSSH client configuration.
#pragma once

#include <string>

// The value of `keyword` for `alias`, or "" when there is no usable value.
// The configuration is loaded at the first call and kept for the process.
std::string lookup_setting(const std::string& alias, const std::string& keyword);
