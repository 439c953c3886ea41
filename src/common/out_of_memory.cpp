/*
 * Makes a failed operator new print one line and end the process at once.
 */
#include "common/out_of_memory.h"

#include <unistd.h>

#include <new>

#include "common/output.h"

void out_of_memory() {
  print_line({"out of memory"});
  ::_exit(kOutOfMemoryStatus);
}

void end_run_when_out_of_memory() { std::set_new_handler(out_of_memory); }
