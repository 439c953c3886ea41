// Running out of memory ends the run, wherever it happens, with the line
// "out of memory" on standard output and exit status 1: never with an
// exception, an abort or a signal.
#pragma once

inline constexpr int kOutOfMemoryStatus = 1;

// From here on, an allocation that fails calls out_of_memory instead of
// throwing. Call it first thing in main.
void end_run_when_out_of_memory();

// Prints the line and ends the process at once, allocating nothing: no
// destructor or exit handler runs, and the program's output is unbuffered.
[[noreturn]] void out_of_memory();
