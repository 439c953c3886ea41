// Resolving an SSH host alias into its settings through the user's and the
// system's OpenSSH client configuration.
#pragma once

#include <string>

// The value of `keyword` for `alias`, or "" when there is no usable value.
// The first call for an alias finds the four settings the program asks
// for (HostName, User, Port, IdentityFile) in one pass over the files and
// keeps them; any other keyword or alias takes a pass of its own. A load
// failure holds for the rest of the process.
std::string lookup_setting(const std::string& alias, const std::string& keyword);
