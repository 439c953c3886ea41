// Running an outside program: PATH search for a bare name, start without a
// shell (standard input /dev/null, standard output and error the program's
// own), and a wait for its end.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "common/error.h"

// An argument handed to a program as it lies in the caller's string: a
// std::string, or a literal, that outlives the run_program call (a
// temporary of the calling expression does). Nothing is copied, so that a
// huge value costs no more memory on the command line than it already does.
class ProgramArg {
 public:
  // Implicit, so that a braced list of strings and literals makes the args.
  // cppcheck-suppress noExplicitConstructor
  ProgramArg(const std::string& s) : text_(s) {}
  // cppcheck-suppress noExplicitConstructor
  ProgramArg(const char* literal) : text_(literal) {}

  // The text, which a NUL byte ends in its storage.
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
};

// Finds name in PATH, runs it with args (argv[0] is name itself) and waits
// for it. None when it exited with status 0; otherwise how it failed to
// start or how it ended ("exit status 3", "signal: killed").
[[nodiscard]] MaybeError run_program(const std::string& name, std::initializer_list<ProgramArg> args);
