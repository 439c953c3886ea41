// Running an outside program: PATH search for a bare name, start without a
// shell (standard input /dev/null, standard output and error the program's
// own), and a wait for its end.
#pragma once

#include <string>
#include <vector>

#include "common/error.h"

struct ProgramPath {
  std::string path;  // the file to execute; empty when err is set
  MaybeError err;
};

// Looks name (no "/") up in path_list, a PATH value; nullptr and "" name no
// directory, an empty entry means ".". Only an absolute result is usable:
// one found through a relative entry is refused.
ProgramPath find_program(const std::string& name, const char* path_list);

// env where a name occurs only once: its last entry, at that entry's place.
std::vector<std::string> dedup_environment(const std::vector<std::string>& env);

// The error for a raw wait status; none for an exit with status 0.
MaybeError wait_status_error(int status);

// Finds name in PATH, runs it with args (argv[0] is name itself) and waits
// for it. None when it exited with status 0.
MaybeError run_program(const std::string& name, const std::vector<std::string>& args);
