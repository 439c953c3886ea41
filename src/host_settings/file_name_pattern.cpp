/*
 * Compiles one element of a file name pattern into a flat list of items and matches names against
 * it, a decoded character at a time. The sets keep their ranges in one shared vector, and an item
 * holds only where its own begin and how many there are. A pattern has to compile before it is
 * matched, since a failed compile leaves its items half built.
 */
#include "host_settings/file_name_pattern.h"

#include <algorithm>

#include "common/utf8.h"

namespace {

using Kind = ElementPattern::Kind;
using Item = ElementPattern::Item;

// Reads one character of a set at pos: "-" and "]" cannot stand there
// unescaped.
bool range_char(std::string_view p, size_t& pos, char32_t& c) {
  if (pos == p.size() || p[pos] == '-' || p[pos] == ']') return false;
  if (p[pos] == '\\' && ++pos == p.size()) return false;
  const Utf8Char u = decode_utf8(p, pos);
  c = u.code_point;
  pos += u.length;
  return true;
}

bool item_matches(const ElementPattern& e, const Item& item, char32_t c) {
  switch (item.kind) {
    case Kind::literal: return c == item.c;
    case Kind::any_char: return true;
    case Kind::set: {
      const auto first = e.ranges.begin() + static_cast<ptrdiff_t>(item.first_range);
      const auto holds = [c](const ElementPattern::Range& r) { return r.lo <= c && c <= r.hi; };
      // The comparison flips the result for a negated set: with "[^a-c]", "b" lies in a range and
      // fails, "d" lies in none and matches.
      return std::any_of(first, first + static_cast<ptrdiff_t>(item.ranges), holds) != item.negated;
    }
    case Kind::any_run: break;
  }
  return false;
}

}  // namespace

bool is_file_name_pattern(std::string_view path) { return path.find_first_of("*?[\\") != std::string_view::npos; }

// Appends to `out` without clearing it, so `out` must come in with no items or ranges. False means
// a malformed pattern: a trailing backslash, or a set that is empty or unclosed.
bool compile_element(std::string_view p, ElementPattern& out) {
  out.text = p;
  out.plain = !is_file_name_pattern(p);
  for (size_t pos = 0; pos < p.size();) {
    if (p[pos] == '*') {
      ++pos;
      // Adjacent stars become one run: "a**b" gives three items.
      if (out.items.empty() || out.items.back().kind != Kind::any_run) out.items.push_back({Kind::any_run});
      continue;
    }
    if (p[pos] == '?') {
      ++pos;
      out.items.push_back({Kind::any_char});
    } else if (p[pos] == '[') {
      Item set{Kind::set};
      set.first_range = out.ranges.size();
      if (++pos < p.size() && p[pos] == '^') {
        set.negated = true;
        ++pos;
      }
      for (;;) {
        if (pos < p.size() && p[pos] == ']' && set.ranges > 0) {
          ++pos;
          break;
        }
        ElementPattern::Range r;
        if (!range_char(p, pos, r.lo)) return false;
        r.hi = r.lo;
        // A reversed range such as "[z-a]" compiles but holds no character.
        if (pos < p.size() && p[pos] == '-' && !range_char(p, ++pos, r.hi)) return false;
        out.ranges.push_back(r);
        ++set.ranges;
      }
      out.items.push_back(set);
    } else {
      if (p[pos] == '\\' && ++pos == p.size()) return false;
      const Utf8Char u = decode_utf8(p, pos);
      pos += u.length;
      out.items.push_back({Kind::literal, u.code_point});
    }
  }
  return true;
}

// Every item but a run takes one character, so going back to the last run
// and letting it take one more is enough: no deeper backtracking is needed.
// Positions are byte offsets of the name, one character decoded at a time.
bool element_matches(const ElementPattern& e, std::string_view name) {
  // One past the last index, so it stands for no run seen yet.
  const size_t none = e.items.size();
  size_t i = 0, j = 0, run = none, run_j = 0;
  while (j < name.size()) {
    const Utf8Char c = decode_utf8(name, j);
    if (i < e.items.size() && e.items[i].kind == Kind::any_run) {
      run = i++;
      run_j = j;
    } else if (i < e.items.size() && item_matches(e, e.items[i], c.code_point)) {
      ++i;
      j += c.length;
    } else if (run != none) {
      // For "*ab" and "aab", "b" fails at offset 1, so the run takes the first "a" and matching
      // restarts there.
      i = run + 1;
      run_j += decode_utf8(name, run_j).length;
      j = run_j;
    } else {
      return false;
    }
  }
  while (i < e.items.size() && e.items[i].kind == Kind::any_run) ++i;
  // Items left over once the name ends mean that it was too short.
  return i == e.items.size();
}
