// hostmount-check: which SSH host aliases hostmount resolves, and why it
// stops for one. The shell completions list the aliases with it.
//
//   hostmount-check               the aliases, one per line
//   hostmount-check -list PREFIX  those of them that begin with PREFIX
//   hostmount-check -list -plain PREFIX
//                                 the same, with status 4 when one of them
//                                 needs quoting as a shell word
//   hostmount-check ALIAS         the settings found for ALIAS, where each
//                                 comes from, and what the tool does with them

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "check/aliases.h"
#include "check/explain.h"
#include "cli/flag_parser.h"
#include "cli/quote.h"
#include "common/out_of_memory.h"
#include "common/output.h"
#include "host_settings/lookup.h"
#include "mounting/run_plan.h"

namespace {

// Exit statuses.
constexpr int kOk = 0;  // listed; or the alias resolves
constexpr int kBadCommandLine = 2;
// kStopStatus (3): the tool stops with it (for every alias, if listing).
constexpr int kNeedsQuoting = 4;  // -plain: an alias listed needs quoting

void usage(int fd, std::string_view program) {
  write_line(fd, {"usage:", program, "[ALIAS | -list [PREFIX]]"});
  write_line(fd, {"Without ALIAS, lists the SSH host aliases that hostmount resolves, one per line."});
  write_line(fd, {"With ALIAS, shows the settings hostmount finds for it, and why it stops if it does."});
  write_line(fd, {"With -list, lists those of the aliases that begin with PREFIX."});
}

// The bytes that bash's printf %q leaves as they are: ASCII letters,
// digits and "-%+./:=@_".
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (const unsigned char c : std::string_view("-%+./:=@_0123456789")) plain[c] = true;
  for (unsigned char c = 'a'; c <= 'z'; ++c) plain[c] = plain[c - 'a' + 'A'] = true;
  return plain;
}();

// Whether printf %q leaves each alias of the text, one a line, as it is
// and none reads as an option. Byte by byte, so that a byte that is no
// character counts as one to quote.
bool plain_words(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') continue;
    if (!kPlainBytes[c] || (c == '-' && (i == 0 || text[i - 1] == '\n'))) return false;
  }
  return true;
}

// The bash completion asks for the aliases that begin with the word typed,
// so that it quotes only those; with -plain, the status tells it whether
// any needs quoting at all, so that it starts no second program to read the
// list for that.
int list_aliases(std::string_view program, std::string_view prefix, bool plain) {
  const ConfigPaths paths = config_paths();
  LoadFailure where;
  Result<AliasListing> listing = resolving_aliases(paths, &where);
  if (listing.err) {
    std::string place;
    if (where.line > 0) place = ", at line " + std::to_string(where.line) + " of " + shown(where.file);
    write_line(STDERR_FILENO,
               {std::string(program) + ":", "the configuration does not load:", shown(listing.err->text) + place});
    return kStopStatus;
  }
  if (listing.value.no_files) {
    write_line(STDERR_FILENO, {std::string(program) + ":", "no configuration file: neither", shown(paths.user_file),
                               "nor", paths.system_file, "exists"});
    return kStopStatus;
  }
  // The completions read the aliases byte for byte; a person at a
  // terminal sees them escaped where they would not print as themselves.
  const std::string_view all = listing.value.aliases;
  const bool terminal = ::isatty(STDOUT_FILENO) == 1;
  if (prefix.empty() && !terminal) {
    // Every alias: the text as it is, its last line feed the one appended.
    if (!all.empty()) write_pieces(STDOUT_FILENO, {all.substr(0, all.size() - 1)});
    return plain && !plain_words(all) ? kNeedsQuoting : kOk;
  }
  const std::vector<std::string_view> listed = alias_lines(all, prefix);
  if (terminal) {
    std::vector<std::string> escaped;
    escaped.reserve(listed.size());
    for (const std::string_view alias : listed) escaped.push_back(shown(alias));
    write_lines(STDOUT_FILENO, {escaped.begin(), escaped.end()});
  } else {
    write_lines(STDOUT_FILENO, listed);
  }
  if (plain && !std::ranges::all_of(listed, plain_words)) return kNeedsQuoting;
  return kOk;
}

int explain_alias(std::string_view alias) {
  AliasCheck check = check_alias(config_paths(), alias);
  explain(check, alias, STDOUT_FILENO);
  return check.plan.step == RunStep::go_on ? kOk : kStopStatus;
}

}  // namespace

int main(int argc, char** argv) {
  end_run_when_out_of_memory();
  const std::string_view program = argc > 0 ? argv[0] : "hostmount-check";
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The option parser of hostmount: -h and -help, "--" before an alias
  // that begins with "-", and its messages.
  bool list = false;
  bool plain = false;
  const BoolOption options[] = {{"list", &list, "list the aliases that begin with PREFIX"},
                                {"plain", &plain, "with -list, status 4 when an alias needs quoting"}};
  const ParsedCommandLine parsed = parse_flags(options, arguments);
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::help: usage(STDOUT_FILENO, program); return kOk;
    case ParsedCommandLine::Outcome::error:
      write_line(STDERR_FILENO, {parsed.message});
      usage(STDERR_FILENO, program);
      return kBadCommandLine;
    case ParsedCommandLine::Outcome::ok: break;
  }
  if (parsed.args.size() > 1) {
    write_line(STDERR_FILENO,
               {list ? "one prefix at most; also given:" : "one alias at most; also given:", quote(parsed.args[1])});
    usage(STDERR_FILENO, program);
    return kBadCommandLine;
  }
  if (list) return list_aliases(program, parsed.args.empty() ? "" : parsed.args.front(), plain);
  return parsed.args.empty() ? list_aliases(program, "", plain) : explain_alias(parsed.args.front());
}
