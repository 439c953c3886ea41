// Reading a variable of the environment as the program's children see it.
#pragma once

#include <string_view>

// The value of the last entry of env (null-terminated, as environ) named
// name; nullptr when there is none, or when that entry has no "=". Where a
// name occurs more than once, the children get only its last entry (see
// dedup_environment), and getenv would give the first: reading the last
// keeps the program and its children in agreement.
const char* env_value(char* const* env, std::string_view name);

// env_value of the process's own environment.
const char* env_value(std::string_view name);
