// The home directory below which the user's configuration is found.
#pragma once

#include <string>

// The home field of the real user's entry in the user database, even when
// it is empty; HOME (its last entry, or "") only when there is no entry or
// the lookup fails. Found at the first call and kept for the run.
const std::string& config_home();
