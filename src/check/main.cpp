// hostmount-check: which SSH host aliases hostmount resolves, and why it
// stops for one. The shell completions list the aliases with it.
//
//   hostmount-check          the aliases, one per line
//   hostmount-check ALIAS    the settings found for ALIAS, and what the
//                            tool does with them

#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "check/aliases.h"
#include "check/explain.h"
#include "common/output.h"
#include "host_settings/lookup.h"

namespace {

// Exit statuses.
constexpr int kOk = 0;              // listed; or the alias resolves
constexpr int kBadCommandLine = 2;  //
constexpr int kStops = 3;           // the tool stops with its status 3 (for every alias, if listing)

void usage(int fd, std::string_view program) {
  write_line(fd, {"usage:", program, "[ALIAS]"});
  write_line(fd, {"Without ALIAS, lists the SSH host aliases that hostmount resolves, one per line."});
  write_line(fd, {"With ALIAS, shows the settings hostmount finds for it, and why it stops if it does."});
}

int list_aliases(std::string_view program) {
  LoadFailure where;
  const Result<std::vector<std::string>> aliases = resolving_aliases(config_paths(), &where);
  if (aliases.err) {
    std::string place;
    if (where.line > 0) place = ", at line " + std::to_string(where.line) + " of " + where.file;
    write_line(STDERR_FILENO,
               {std::string(program) + ":", "the configuration does not load:", aliases.err->text + place});
    return kStops;
  }
  for (const std::string& alias : aliases.value) print_line({alias});
  return kOk;
}

int explain_alias(std::string_view alias) {
  const AliasCheck check = check_alias(config_paths(), alias);
  for (const std::string& line : explain(check, alias)) print_line({line});
  return check_passes(check) ? kOk : kStops;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view program = argc > 0 ? argv[0] : "hostmount-check";
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!args.empty() && (args.front() == "-h" || args.front() == "-help" || args.front() == "--help")) {
    usage(STDOUT_FILENO, program);
    return kOk;
  }
  // "--" ends the options, so that an alias may begin with "-".
  const bool ended = !args.empty() && args.front() == "--";
  if (ended) args.erase(args.begin());
  if (args.size() > 1 || (!ended && !args.empty() && args.front().size() > 1 && args.front().front() == '-')) {
    usage(STDERR_FILENO, program);
    return kBadCommandLine;
  }
  return args.empty() ? list_aliases(program) : explain_alias(args.front());
}
