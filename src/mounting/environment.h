// The environment handed to a child.
#pragma once

#include <vector>

// The null-terminated environment env where a name occurs only once: its
// last entry, at that entry's place, followed by a null pointer, ready for
// execve. The entries are env's own; nothing is copied.
std::vector<char*> dedup_environment(char* const* env);
