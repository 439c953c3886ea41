/*
 * Walks a value one UTF-8 character at a time and either copies it or replaces it with an escape.
 * The test and the escaping share one table of printable ranges, so they differ only on the double
 * quote and backslash, which the test lets pass. A value such as a"b therefore comes back from
 * shown bare, but from quote as "a\"b".
 */
#include "cli/quote.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "common/utf8.h"

namespace {

struct Range {
  std::uint32_t lo, hi;
};

// Must be ascending and without overlaps, as the lookup is a binary search; both ends of a range
// belong to it.
constexpr Range kPrintable[] = {
#include "cli/printable_ranges.inc"
};

constexpr char kHex[] = "0123456789abcdef";

void append_hex(std::string& out, std::uint32_t value, int digits) {
  // Highest digit first, zero-padded: 0x1b with 2 digits takes shift 4 for "1", then shift 0 for
  // "b".
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// True for letters, marks, numbers, punctuation, symbols and the ASCII space.
bool is_printable(char32_t cp) {
  if (cp < 0x80) return cp >= 0x20 && cp < 0x7F;
  const auto* it = std::upper_bound(std::begin(kPrintable), std::end(kPrintable), static_cast<std::uint32_t>(cp),
                                    [](std::uint32_t c, const Range& r) { return c < r.lo; });
  // The range before the first one that starts above cp is the only one that can hold it; at begin
  // there is none.
  return it != std::begin(kPrintable) && cp <= std::prev(it)->hi;
}

}  // namespace

std::string quote(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  append_escaped(out, value);
  out += '"';
  return out;
}

bool prints_as_itself(std::string_view value) {
  for (size_t pos = 0; pos < value.size();) {
    const unsigned char byte = static_cast<unsigned char>(value[pos]);
    if (byte >= 0x20 && byte < 0x7F) {
      ++pos;
      continue;
    }
    const Utf8Char c = decode_utf8(value, pos);
    if (!c.valid || !is_printable(c.code_point)) return false;
    pos += c.length;
  }
  return true;
}

std::string shown(std::string_view value) { return prints_as_itself(value) ? std::string(value) : quote(value); }

void append_escaped(std::string& out, std::string_view value) {
  size_t pos = 0;
  while (pos < value.size()) {
    const Utf8Char c = decode_utf8(value, pos);
    if (!c.valid) {
      out += "\\x";
      // The byte itself is shown, since code_point is only U+FFFD here.
      append_hex(out, static_cast<unsigned char>(value[pos]), 2);
      pos += 1;
      continue;
    }
    const char32_t cp = c.code_point;
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (is_printable(cp)) {
      out.append(value.substr(pos, c.length));
    } else {
      switch (cp) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          // Valid characters from U+0080 up never take this form, so \x80 and above always mean an
          // invalid byte.
          if (cp < 0x20 || cp == 0x7F) {
            out += "\\x";
            append_hex(out, cp, 2);
          } else if (cp < 0x10000) {
            out += "\\u";
            append_hex(out, cp, 4);
          } else {
            out += "\\U";
            append_hex(out, cp, 8);
          }
      }
    }
    pos += c.length;
  }
}
