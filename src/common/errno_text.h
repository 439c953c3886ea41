// Descriptions of system error numbers and signals, in the program's fixed
// wording (English, lower case), whatever the user's locale.
#pragma once

#include <string>

// "no such file or directory" for ENOENT; "errno N" for a number without one.
std::string errno_description(int err);

// "killed" for SIGKILL; "signal N" for a number without a description.
std::string signal_description(int sig);
