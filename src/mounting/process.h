// Running an outside program: PATH search for a bare name, start without a
// shell (standard input /dev/null, standard output and error the program's
// own), and a wait for its end.
#pragma once

#include <string>
#include <vector>

#include "common/error.h"

// Finds name in PATH, runs it with args (argv[0] is name itself) and waits
// for it. None when it exited with status 0; otherwise how it failed to
// start or how it ended ("exit status 3", "signal: killed").
MaybeError run_program(const std::string& name, const std::vector<std::string>& args);
