// Host pattern matching. The input is a Host line's value and an alias,
// separated by the first NUL byte.
//
// Checked against a plain dynamic-programming matcher written from the
// rules: "*" any run of characters and "?" zero or one, neither across a
// line feed; everything else only itself; one character per UTF-8 code
// point or invalid byte. Both entry points of the matcher agree, and so
// does the Host line rule (a plain pattern matches, no negated one does).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "host_settings/host_pattern.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

std::u32string characters(std::string_view s) {
  std::u32string out;
  for (size_t pos = 0; pos < s.size();) {
    const Utf8Char c = decode_utf8(s, pos);
    out += c.code_point;
    pos += c.length;
  }
  return out;
}

bool reference_match(std::string_view pattern, std::string_view alias) {
  const std::u32string p = characters(pattern), a = characters(alias);
  const size_t m = p.size(), n = a.size();
  // next[j]: p[i+1:] matches a[j:]; here[j]: p[i:] matches a[j:].
  std::vector<bool> next(n + 1, false), here(n + 1, false);
  next[n] = true;
  for (size_t i = m; i-- > 0;) {
    for (size_t j = n + 1; j-- > 0;) {
      const bool one = j < n && a[j] != U'\n';
      if (p[i] == U'*')
        here[j] = next[j] || (one && here[j + 1]);
      else if (p[i] == U'?')
        here[j] = next[j] || (one && next[j + 1]);
      else
        here[j] = j < n && a[j] == p[i] && next[j + 1];
    }
    next.swap(here);
  }
  return next[0];
}

bool reference_apply(std::string_view patterns, std::string_view alias) {
  bool plain = false;
  for (size_t pos = 0; pos <= patterns.size();) {
    const size_t end = std::min(patterns.find(' ', pos), patterns.size());
    std::string_view piece = patterns.substr(pos, end - pos);
    pos = end + 1;
    if (piece.empty()) continue;
    const bool negated = piece[0] == '!';
    if (negated) piece.remove_prefix(1);
    if (reference_match(piece, alias)) {
      if (negated) return false;
      plain = true;
    }
  }
  return plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view patterns = input.substr(0, nul);
  const std::string_view alias = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  const PreparedAlias prepared = prepare_alias(alias);

  const bool whole = host_pattern_matches(patterns, alias);
  check(whole == host_pattern_matches(patterns, prepared));
  const bool small = patterns.size() * (alias.size() + 1) <= (size_t{1} << 20);
  if (small) check(whole == reference_match(patterns, alias));

  const bool applies = host_patterns_apply(patterns, prepared);
  if (small) check(applies == reference_apply(patterns, alias));
  return 0;
}
