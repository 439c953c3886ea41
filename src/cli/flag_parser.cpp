/*
 * Reads the arguments from left to right, setting each option's bool as soon as it is parsed, and
 * returns the rest as operands. Options set before an error or a help request therefore keep their
 * new values, while args stays empty.
 */
#include "cli/flag_parser.h"

#include <unistd.h>

#include <optional>

#include "cli/quote.h"
#include "common/output.h"

namespace {

std::optional<bool> parse_bool(std::string_view text) {
  for (std::string_view yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == yes) return true;
  }
  for (std::string_view no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == no) return false;
  }
  return std::nullopt;
}

}  // namespace

ParsedCommandLine parse_flags(std::span<const BoolOption> options, const std::vector<std::string>& arguments) {
  ParsedCommandLine result;
  size_t i = 0;
  const auto fail = [&](std::string message) {
    result.outcome = ParsedCommandLine::Outcome::error;
    result.message = std::move(message);
    return result;
  };
  for (; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // An empty argument, "-" or a word without a dash is itself the first operand and stays in
    // args; "--" is dropped.
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--") {
      ++i;
      break;
    }
    std::string_view name = std::string_view(arg).substr(arg[1] == '-' ? 2 : 1);
    // name has at least one character, since "-" and "--" are dealt with above. "---x" and "-=x"
    // end here.
    if (name[0] == '-' || name[0] == '=') return fail("bad flag syntax: " + arg);

    bool has_value = false;
    std::string_view value;
    // "-e=false" splits into "e" and "false"; "-e=" has an empty value, which parse_bool refuses.
    if (size_t eq = name.find('=', 1); eq != std::string_view::npos) {
      has_value = true;
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }

    const BoolOption* option = nullptr;
    for (const BoolOption& candidate : options) {
      if (candidate.name == name) option = &candidate;
    }
    // Help is considered only when no option matches, so an option named "h" would take
    // precedence.
    if (option == nullptr) {
      if (name == "h" || name == "help") {
        result.outcome = ParsedCommandLine::Outcome::help;
        return result;
      }
      return fail("flag provided but not defined: -" + std::string(name));
    }
    // The next argument is never taken as a value: in "-e false" the option is true and "false" is
    // the first operand.
    const std::optional<bool> set = has_value ? parse_bool(value) : true;
    if (!set) return fail("invalid boolean value " + quote(value) + " for -" + std::string(name) + ": parse error");
    *option->value = *set;
  }
  result.args.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
  return result;
}

void print_usage(std::string_view program, std::span<const BoolOption> options) {
  write_line(STDERR_FILENO, {"Usage of " + std::string(program) + ":"});
  for (const BoolOption& option : options) {
    std::string line = "  -" + std::string(option.name);
    // Short names keep the usage on the same line, after a tab.
    line += line.size() <= 4 ? "\t" : "\n    \t";
    line += option.usage;
    write_line(STDERR_FILENO, {line});
  }
}
