// Looking a program up in PATH.
#pragma once

#include <string>

#include "common/error.h"

// Looks name (no "/") up in path_list, a PATH value; nullptr and "" name no
// directory, an empty entry means ".". The value is the file to execute.
// Only an absolute result is usable: one found through a relative entry is
// refused.
Result<std::string> find_program(const std::string& name, const char* path_list);
