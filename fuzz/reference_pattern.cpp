/*
 * Matches a pattern against an alias with a table filled from the ends of both, keeping only two
 * rows. A Host value is split into pieces that are each matched this way, with the results
 * combined.
 */
#include "reference_pattern.h"

#include <string>
#include <vector>

#include "reference_unicode.h"

bool reference_match(std::string_view pattern, std::string_view alias) {
  const std::u32string p = reference_code_points(pattern), a = reference_code_points(alias);
  const size_t m = p.size(), n = a.size();
  // next[j]: p[i+1:] matches a[j:]; here[j]: p[i:] matches a[j:].
  std::vector<bool> next(n + 1, false), here(n + 1, false);
  next[n] = true;
  for (size_t i = m; i-- > 0;) {
    for (size_t j = n + 1; j-- > 0;) {
      // A "*" or "?" may take nothing, which is next[j]; only taking a character needs this test.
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
      // A negated match decides at once, wherever it stands, so "a* !ab" and "!ab a*" both refuse
      // "ab". Negated patterns alone never apply.
      if (negated) return false;
      plain = true;
    }
  }
  return plain;
}
