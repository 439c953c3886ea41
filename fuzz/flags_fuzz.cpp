// The command-line parser and the quoted form of values. The input is the
// argument vector, arguments separated by NUL bytes.
//
// Checked: the parser never fails abnormally, what it leaves over is a tail
// of the arguments after options only, its messages have one of the three
// forms, and quoting any argument gives a literal of printable characters
// that unquotes to the very same bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/flag_parser.h"
#include "cli/quote.h"
#include "common/utf8.h"
#include "fuzz_util.h"
#include "go_unquote.h"

namespace {

// Outside escapes, the literal holds only printable, valid UTF-8 characters.
bool only_printable_outside_escapes(std::string_view literal) {
  for (size_t pos = 1; pos + 1 < literal.size();) {
    if (literal[pos] == '\\') {
      pos += 2;
      continue;
    }
    const Utf8Char c = decode_utf8(literal, pos);
    if (!c.valid || !is_printable(c.code_point)) return false;
    pos += c.length;
  }
  return true;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments;
  for (size_t start = 0; start <= input.size();) {
    const size_t end = std::min(input.find('\0', start), input.size());
    arguments.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }

  for (const std::string& argument : arguments) {
    const std::string quoted = quote(argument);
    check(go_unquote(quoted) == argument);
    check(only_printable_outside_escapes(quoted));
  }

  bool e = false;
  const BoolOption options[] = {{"e", &e, "open mountpoint in your editor"}};
  const ParsedCommandLine parsed = parse_flags(options, arguments);
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::ok: {
      check(parsed.args.size() <= arguments.size());
      const size_t consumed = arguments.size() - parsed.args.size();
      for (size_t i = 0; i < parsed.args.size(); ++i) check(parsed.args[i] == arguments[consumed + i]);
      for (size_t i = 0; i < consumed; ++i) check(arguments[i].size() >= 2 && arguments[i][0] == '-');
      check(parsed.message.empty());
      break;
    }
    case ParsedCommandLine::Outcome::error:
      check(starts_with(parsed.message, "bad flag syntax: ") ||
            starts_with(parsed.message, "flag provided but not defined: -") ||
            (starts_with(parsed.message, "invalid boolean value \"") &&
             parsed.message.ends_with("\" for -e: parse error")));
      break;
    case ParsedCommandLine::Outcome::help:
      break;
  }
  return 0;
}
