// The environment handed to a child.
#pragma once

#include <string>
#include <vector>

// env where a name occurs only once: its last entry, at that entry's place.
std::vector<std::string> dedup_environment(const std::vector<std::string>& env);
