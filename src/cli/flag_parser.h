// The command-line parser: boolean options written -name, --name or
// -name=value, ending at the first argument that is not an option, at "--",
// or at "-" alone.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct BoolOption {
  std::string_view name;
  bool* value;
  std::string_view usage;
};

// More than a value or an error: help is an outcome of its own, and the
// arguments left over matter only for ok.
struct ParsedCommandLine {
  enum class Outcome { ok, help, error };
  Outcome outcome = Outcome::ok;
  std::string message;            // set for Outcome::error, without a line feed
  std::vector<std::string> args;  // what is left after the options
};

// Parses the arguments (without the program name) and sets the options'
// values. Stops at the first error or help request.
ParsedCommandLine parse_flags(std::span<const BoolOption> options, const std::vector<std::string>& arguments);

// Writes the usage text to standard error, one write per line.
void print_usage(std::string_view program, std::span<const BoolOption> options);
