// Host pattern matching. The input is a Host line's value and an alias,
// separated by the first NUL byte.
//
// Checked against a plain dynamic-programming matcher written from the
// rules: "*" any run of characters and "?" zero or one, neither across a
// line feed; everything else only itself; one character per UTF-8 code
// point or invalid byte. Both entry points of the matcher agree, with and
// without its byte comparison for ASCII aliases, and so does the Host line
// rule (a plain pattern matches, no negated one does).
#include <cstdint>
#include <string_view>

#include "fuzz_util.h"
#include "host_settings/host_pattern.h"
#include "reference_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view patterns = input.substr(0, nul);
  const std::string_view alias = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  const PreparedAlias prepared = prepare_alias(alias);

  const bool whole = host_pattern_matches(patterns, prepared);
  // Without the comparison of bytes that ASCII aliases take first.
  PreparedAlias general = prepared;
  general.ascii = false;
  check(whole == host_pattern_matches(patterns, general));
  const bool small = patterns.size() * (alias.size() + 1) <= (size_t{1} << 20);
  if (small) check(whole == reference_match(patterns, alias));

  const bool applies = host_patterns_apply(patterns, prepared);
  if (small) check(applies == reference_apply(patterns, alias));
  return 0;
}
