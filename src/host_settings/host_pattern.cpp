#include "host_settings/host_pattern.h"

#include <string.h>

#include <algorithm>
#include <bit>
#include <numeric>
#include <optional>

#include "common/utf8.h"

// A pattern becomes a list of tokens: literal characters, "any run" for a
// "*", and "up to k characters" for k "?" in a row; a "*" swallows the "?"
// next to it. Matching follows the set of alias positions that the pattern
// read so far can end at, as a bit set, one token at a time. A quick reject
// when the pattern has more literals than the alias has characters bounds
// the tokens by about twice the alias length, and each step only touches
// the positions still able to lead to a match, so the worst case is
// quadratic in the alias length divided by the word size.

namespace {

enum class Kind { literal, any_run, up_to };

struct Token {
  Kind kind;
  char32_t c = 0;    // literal
  size_t count = 0;  // up_to
};

PreparedAlias prepare_chars(std::u32string chars) {
  PreparedAlias a;
  a.chars = std::move(chars);
  a.line_feeds = static_cast<size_t>(std::count(a.chars.begin(), a.chars.end(), U'\n'));
  const size_t n = a.chars.size();
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return a.chars[x] < a.chars[y]; });
  const size_t words = a.mask_words();
  for (size_t run = 0; run < n;) {
    const char32_t c = a.chars[order[run]];
    size_t end = run;
    while (end < n && a.chars[order[end]] == c) ++end;
    // More than n/64 occurrences: the mask is cheaper than the list.
    if ((end - run) * 64 > n) {
      a.frequent_chars.push_back(c);
      a.frequent_masks.resize(a.frequent_masks.size() + words);
      uint64_t* mask = &a.frequent_masks[a.frequent_masks.size() - words];
      for (size_t i = run; i < end; ++i) mask[order[i] / 64] |= uint64_t{1} << (order[i] % 64);
    } else {
      a.rare_positions.insert(a.rare_positions.end(), order.begin() + static_cast<ptrdiff_t>(run),
                              order.begin() + static_cast<ptrdiff_t>(end));
    }
    run = end;
  }
  return a;
}

// The bit set of alias positions 0..n, with every set bit inside [lo, hi].
struct Positions {
  std::vector<uint64_t> words;
  size_t lo = 0, hi = 0;

  bool test(size_t p) const { return ((words[p / 64] >> (p % 64)) & 1) != 0; }
  void set(size_t p) { words[p / 64] |= uint64_t{1} << (p % 64); }
};

// Clears the bits above cap, then narrows [lo, hi] to the set bits.
// Gives false when none is left.
bool settle(Positions& s, size_t cap) {
  if (s.hi > cap) {
    const size_t top = std::min(s.hi / 64, s.words.size() - 1);
    for (size_t w = cap / 64 + 1; w <= top; ++w) s.words[w] = 0;
    if (cap % 64 != 63) s.words[cap / 64] &= (uint64_t{1} << (cap % 64 + 1)) - 1;
    s.hi = cap;
  }
  if (s.lo > s.hi) return false;
  size_t lw = s.lo / 64, hw = s.hi / 64;
  while (lw <= hw && s.words[lw] == 0) ++lw;
  if (lw > hw) return false;
  while (s.words[hw] == 0) --hw;
  s.lo = lw * 64 + static_cast<size_t>(std::countr_zero(s.words[lw]));
  s.hi = hw * 64 + 63 - static_cast<size_t>(std::countl_zero(s.words[hw]));
  return true;
}

// Positions after one more character c: {p + 1 : p in s, chars[p] == c}.
bool step_literal(Positions& s, char32_t c, const PreparedAlias& a, std::vector<uint32_t>& scratch) {
  const size_t lw = s.lo / 64, hw = s.hi / 64;
  const auto frequent = std::lower_bound(a.frequent_chars.begin(), a.frequent_chars.end(), c);
  if (frequent != a.frequent_chars.end() && *frequent == c) {
    const uint64_t* mask = &a.frequent_masks[static_cast<size_t>(frequent - a.frequent_chars.begin()) * a.mask_words()];
    for (size_t w = lw; w <= hw; ++w) s.words[w] &= mask[w];
    // Bit n is clear in every mask, so the shift stays inside the set.
    for (size_t w = std::min(hw + 1, s.words.size() - 1) + 1; w-- > lw;)
      s.words[w] = (s.words[w] << 1) | (w > lw ? s.words[w - 1] >> 63 : 0);
  } else {
    const auto by_char = [&](uint32_t p, char32_t x) { return a.chars[p] < x; };
    const auto first = std::lower_bound(a.rare_positions.begin(), a.rare_positions.end(), c, by_char);
    if (first == a.rare_positions.end() || a.chars[*first] != c) return false;
    scratch.clear();
    for (auto p = first; p != a.rare_positions.end() && a.chars[*p] == c && *p <= s.hi; ++p)
      if (*p >= s.lo && s.test(*p)) scratch.push_back(*p + 1);
    for (size_t w = lw; w <= hw; ++w) s.words[w] = 0;
    for (uint32_t p : scratch) s.set(p);
  }
  ++s.lo;
  ++s.hi;
  return true;
}

// Positions after any run of characters: everything from the first one on.
void step_any_run(Positions& s, size_t cap) {
  const size_t lw = s.lo / 64, hw = cap / 64;
  s.words[lw] |= ~uint64_t{0} << (s.lo % 64);
  for (size_t w = lw + 1; w <= hw; ++w) s.words[w] = ~uint64_t{0};
  s.hi = s.words.size() * 64 - 1;  // settle clears what lies above cap
}

// Positions after at most k characters: each set bit spread over the k
// bits above it, by doubling the spread covered.
void step_up_to(Positions& s, size_t k, size_t cap) {
  const size_t lw = s.lo / 64;
  const size_t hw = std::min(s.hi + k, cap) / 64;
  for (size_t covered = 1; covered <= k;) {
    const size_t shift = std::min(covered, k + 1 - covered);
    const size_t q = shift / 64, r = shift % 64;
    for (size_t w = hw + 1; w-- > lw;) {
      uint64_t moved = 0;
      if (w >= q) moved = s.words[w - q] << r;
      if (r != 0 && w >= q + 1) moved |= s.words[w - q - 1] >> (64 - r);
      s.words[w] |= moved;
    }
    covered += shift;
  }
  s.hi = hw * 64 + 63;  // settle clears what lies above cap
}

bool match_tokens(const std::vector<Token>& tokens, size_t literals, const PreparedAlias& a) {
  const size_t n = a.chars.size();
  Positions s;
  s.words.assign(a.mask_words(), 0);
  s.words[0] = 1;
  std::vector<uint32_t> scratch;
  size_t literals_left = literals;
  for (const Token& t : tokens) {
    if (t.kind == Kind::literal) --literals_left;
    // The literals still to come need that many characters after this.
    const size_t cap = n - literals_left;
    switch (t.kind) {
      case Kind::literal:
        if (!step_literal(s, t.c, a, scratch)) return false;
        break;
      case Kind::any_run: step_any_run(s, cap); break;
      case Kind::up_to: step_up_to(s, t.count, cap); break;
    }
    if (!settle(s, cap)) return false;
  }
  return s.hi == n && s.test(n);
}

// Matching when neither the pattern nor the alias holds a line feed.
bool match_line(std::string_view pattern, const PreparedAlias& a) {
  const size_t n = a.chars.size();
  std::vector<Token> tokens;
  size_t literals = 0;
  for (size_t pos = 0; pos < pattern.size();) {
    const Utf8Char c = decode_utf8(pattern, pos);
    pos += c.length;
    Token* last = tokens.empty() ? nullptr : &tokens.back();
    if (c.code_point == '*') {
      if (last && last->kind == Kind::up_to)
        last->kind = Kind::any_run;
      else if (!last || last->kind != Kind::any_run)
        tokens.push_back({Kind::any_run});
    } else if (c.code_point == '?') {
      // More than n is as good as n.
      if (last && last->kind == Kind::up_to)
        last->count = std::min(last->count + 1, n);
      else if (!last || last->kind != Kind::any_run)
        tokens.push_back({Kind::up_to, 0, std::min<size_t>(1, n)});
    } else {
      if (++literals > n) return false;
      tokens.push_back({Kind::literal, c.code_point});
    }
  }
  return match_tokens(tokens, literals, a);
}

bool is_wildcard(char c) { return c == '*' || c == '?'; }

// The answer for an ASCII alias where bytes tell it, nullopt where the
// matcher must. The characters before the first wildcard and after the
// last are literals that meet the alias's first and last characters one
// for one: a byte of the pattern above 0x7F is a character outside ASCII
// (or an invalid byte, U+FFFD) and meets none. Between them, "*" alone
// takes any run without a line feed.
std::optional<bool> match_ascii(std::string_view pattern, std::string_view alias) {
  size_t head = 0;
  for (; head < pattern.size() && !is_wildcard(pattern[head]); ++head)
    if (head == alias.size() || pattern[head] != alias[head]) return false;
  if (head == pattern.size()) return head == alias.size();
  size_t p = pattern.size(), a = alias.size();
  for (; !is_wildcard(pattern[p - 1]); --p, --a)
    if (a == head || pattern[p - 1] != alias[a - 1]) return false;
  if (pattern.substr(head, p - head).find_first_not_of('*') != std::string_view::npos) return std::nullopt;
  return alias.substr(head, a - head).find('\n') == std::string_view::npos;
}

}  // namespace

PreparedAlias prepare_alias(std::string_view alias) {
  PreparedAlias a = prepare_chars(decode_utf8_all(alias));
  a.bytes = alias;
  a.ascii = is_ascii(alias);
  return a;
}

bool host_pattern_matches(std::string_view pattern, const PreparedAlias& alias) {
  // A pattern that ends in a literal byte matches an ASCII alias only if
  // the alias ends in it: that byte is the alias's last character, and
  // above 0x7F it is none of an ASCII alias's. This settles most patterns.
  if (alias.ascii && !pattern.empty() && !is_wildcard(pattern.back()) &&
      (alias.bytes.empty() || pattern.back() != alias.bytes.back()))
    return false;
  // The same bytes decode the same, and each wildcard can match itself.
  if (pattern == std::string_view(alias.bytes)) return true;
  if (alias.ascii) {
    if (const std::optional<bool> answer = match_ascii(pattern, alias.bytes)) return *answer;
  }
  // Up to the first wildcard the characters must agree one for one, which
  // settles most patterns of a large file at their first few bytes.
  size_t i = 0, pos = 0;
  while (pos < pattern.size() && pattern[pos] != '*' && pattern[pos] != '?') {
    const Utf8Char c = decode_utf8(pattern, pos);
    if (i == alias.chars.size() || alias.chars[i] != c.code_point) return false;
    pos += c.length;
    ++i;
  }
  if (pos == pattern.size()) return i == alias.chars.size();

  const auto pattern_line_feeds = static_cast<size_t>(std::count(pattern.begin(), pattern.end(), '\n'));
  if (pattern_line_feeds != alias.line_feeds) return false;
  if (pattern_line_feeds == 0) return match_line(pattern, alias);
  // No wildcard matches a line feed, so the k-th line feed of the pattern
  // meets the k-th of the alias, and the pieces between match on their own.
  size_t p = 0, a = 0;
  for (;;) {
    const size_t p_end = std::min(pattern.find('\n', p), pattern.size());
    const size_t a_end = std::min(alias.chars.find(U'\n', a), alias.chars.size());
    if (!match_line(pattern.substr(p, p_end - p), prepare_chars(alias.chars.substr(a, a_end - a)))) return false;
    if (p_end == pattern.size()) return true;
    p = p_end + 1;
    a = a_end + 1;
  }
}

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
