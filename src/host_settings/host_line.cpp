/*
 * Walks the patterns once, from left to right. A negated match settles the answer at once, but a
 * plain match is only remembered, since a later negated one can still overrule it: "a* !ab"
 * refuses "ab".
 */
#include "host_settings/host_line.h"

#include <string.h>

bool host_patterns_apply(std::string_view patterns, const PreparedAlias& alias) {
  bool plain_match = false;
  const size_t n = patterns.size();
  for (size_t pos = 0; pos < n;) {
    const void* space = ::memchr(patterns.data() + pos, ' ', n - pos);
    const size_t end = space ? static_cast<size_t>(static_cast<const char*>(space) - patterns.data()) : n;
    std::string_view piece = patterns.substr(pos, end - pos);
    pos = end + 1;
    if (piece.empty()) continue;
    if (piece[0] == '!') {
      if (host_pattern_matches(piece.substr(1), alias)) return false;
    } else if (!plain_match && host_pattern_matches(piece, alias)) {
      plain_match = true;
    }
  }
  return plain_match;
}
