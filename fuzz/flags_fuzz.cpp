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
#include "fuzz_util.h"
#include "go_unquote.h"
#include "reference_unicode.h"

namespace {

// The literal is valid UTF-8 and, outside escapes, holds only printable
// characters. Only this way round: what the C library counts printable (of
// a Unicode newer than the quoting's 15.0, say) need not come unescaped.
bool only_printable_outside_escapes(std::string_view literal) {
  if (reference_sanitize(literal) != literal) return false;
  const std::u32string chars = reference_code_points(literal);
  for (size_t i = 1; i + 1 < chars.size(); ++i) {
    if (chars[i] == U'\\')
      ++i;
    else if (!reference_printable(chars[i]))
      return false;
  }
  return true;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

extern "C" int LLVMFuzzerInitialize([[maybe_unused]] int* argc, [[maybe_unused]] char*** argv) {
  reference_use_utf8_locale();
  return 0;
}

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
    case ParsedCommandLine::Outcome::help: break;
  }
  return 0;
}
