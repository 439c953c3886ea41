// The tokens that ssh expands in a HostName value.
#pragma once

#include <string>
#include <string_view>

// hostname with "%h" replaced by the alias in ASCII lower case (ssh lowers
// the name it was given before it expands) and "%%" by "%", read from left
// to right. Any other "%" sequence stays as written: ssh refuses it, so no
// meaning of ours could be the right one.
std::string expand_hostname_tokens(std::string_view hostname, std::string_view alias);
