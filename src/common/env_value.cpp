/*
 * Scans the environment to its end so that later entries override earlier ones; for "PATH",
 * "PATH=x" matches but "PATHEXT=x" does not, as "E" follows the name.
 */
#include "common/env_value.h"

#include <unistd.h>

const char* env_value(char* const* env, std::string_view name) {
  const char* found = nullptr;
  for (; *env != nullptr; ++env) {
    const std::string_view entry(*env);
    if (!entry.starts_with(name)) continue;
    if (entry.size() == name.size())
      found = nullptr;  // an entry of the name alone, without a value
    else if (entry[name.size()] == '=')
      found = *env + name.size() + 1;
  }
  return found;
}

const char* env_value(std::string_view name) { return env_value(environ, name); }
