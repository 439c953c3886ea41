// The scanner of configuration lines that every step of the reader uses:
// where a line's keyword and value begin, the keyword folded, and where the
// next line starts.
//
// It works on the bytes as read. Decoding UTF-8 never makes or removes a
// line feed, a carriage return, "#", a blank or "=", so the structure of a
// line is found without decoding; only keywords and values that are not
// ASCII are decoded, by fold_keyword and the value's users. Most lines are
// read eight bytes at a time: it runs once for every line of every file.
#pragma once

#include <string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host_settings/byte_search.h"

struct ConfigLine {
  // The text holds the whole line: its line feed, or the end of the file.
  // Otherwise the fields below describe as much as the text holds.
  bool complete = false;
  bool entry = false;    // a keyword line, neither blank nor a comment
  bool comment = false;  // "#" after the blanks at the start
  size_t keyword = 0;    // after the blanks at the start of the line
  size_t keyword_end = 0;
  size_t value = 0;  // after the keyword: blanks, at most one "=", blanks
  size_t end = 0;    // before the line feed and a carriage return right before it
  size_t next = 0;   // where the next line begins
};

// A keyword lower-cased where that can make it equal a keyword asked for.
// Those are ASCII, so that is ASCII letters and the only two characters
// outside ASCII whose simple lowercase form is ASCII, U+0130 (to "i") and
// U+212A KELVIN SIGN (to "k"); every other character stays, and an invalid
// byte becomes U+FFFD.
std::string fold_keyword(std::string_view keyword);

inline constexpr size_t kShortKeyword = 32;

// A line's keyword as the scanner leaves it. An ASCII keyword of up to
// kShortKeyword bytes stays as written, in `words` with zeros after it, and
// is folded while compared (see KeywordTarget); any other is folded into
// `other`.
struct Keyword {
  uint64_t words[kShortKeyword / 8] = {};
  size_t size = 0;  // of the folded form
  bool short_form = true;
  std::string other;

  std::string folded() const;
};

// A folded keyword to compare keywords with. Its ASCII letters match
// either case: a letter's byte ORed with 0x20 is the lower-case letter, and
// only the two cases of that letter give it.
struct KeywordTarget {
  explicit KeywordTarget(std::string_view folded);
  std::string text;
  uint64_t words[kShortKeyword / 8] = {};
  uint64_t letters[kShortKeyword / 8] = {};  // 0x20 in the bytes that are letters
  bool short_form = true;

  bool is(const Keyword& k) const {
    if (k.size != text.size()) return false;
    if (!k.short_form || !short_form) return !k.short_form && k.other == text;
    bool same = (k.words[0] | letters[0]) == words[0] && (k.words[1] | letters[1]) == words[1];
    if (k.size > 16) same = same && (k.words[2] | letters[2]) == words[2] && (k.words[3] | letters[3]) == words[3];
    return same;
  }
};

// Scans the line that begins at text[pos]. at_end: nothing follows the
// text, so a line without a line feed ends there. For an entry whose
// keyword ends inside the text, `key` receives the keyword folded; else its
// content is unspecified.
inline ConfigLine scan_config_line(std::string_view text, size_t pos, bool at_end, Keyword& key);

// Passes over the whole lines from text[pos] on that can change nothing
// unless some keyword is searched for in their section: blank lines,
// comments, and lines whose keyword cannot be Host, Include or Match. Gives
// where the first other line begins, or the first line that the text does
// not hold whole. The same rules as scan_config_line, from the first eight
// bytes of the keyword.
inline size_t skip_plain_lines(std::string_view text, size_t pos);

// A line's value up to the first "#" or the end of the line, as Host lines
// take it (trailing white space included).
inline std::string_view raw_value(std::string_view text, const ConfigLine& line);

// The raw value without the white space at its end, as every other keyword
// takes it.
std::string_view config_value(std::string_view text, const ConfigLine& line);

// ---------------------------------------------------------------------------
// The scanner itself, inline for the reader's loop.

namespace config_line_detail {

using namespace byte_search;

// Byte classes of a keyword: part of it (ASCII), part of it (not ASCII),
// or its end.
enum : unsigned char { kAscii, kOther, kEnd };
inline constexpr auto kClass = [] {
  std::array<unsigned char, 256> classes{};
  for (size_t c = 0x80; c < 256; ++c) classes[c] = kOther;
  for (const unsigned char c : {' ', '\t', '=', '\r', '\n'}) classes[c] = kEnd;
  return classes;
}();

// The keyword that begins at p, into key; gives its end. Eight bytes at a
// time while they are ASCII and none ends it (find_keyword_stop), then one
// by one from the first byte below "!", "=" or above 0x7F.
inline const char* read_keyword(const char* p, const char* end, bool at_end, Keyword& key) {
  const char* k = find_keyword_stop(p, end);
  bool ascii = true;
  for (; k < end; ++k) {
    const auto c = static_cast<unsigned char>(*k);
    if (kClass[c] == kEnd) break;
    ascii &= kClass[c] == kAscii;
  }
  if (k == end && !at_end) return k;  // the keyword may go on
  const auto size = static_cast<size_t>(k - p);
  key.size = size;
  key.short_form = ascii && size <= kShortKeyword;
  if (!key.short_form) {
    key.other = fold_keyword(std::string_view(p, size));
    key.size = key.other.size();
  } else if (size <= 16 && p + 16 <= end) {
    key.words[0] = load8(p) & first_bytes(size < 8 ? size : 8);
    key.words[1] = size > 8 ? load8(p + 8) & first_bytes(size - 8) : 0;
  } else {
    for (uint64_t& w : key.words) w = 0;
    ::memcpy(key.words, p, size);
  }
  return k;
}

// Whether the keyword at p may fold to "host", "include" or "match": it
// begins with one of them, in any case, followed by a byte that ends a
// keyword, or it begins with the first byte of U+0130 (İnclude). ORing 0x20
// lowers letters (and changes other bytes, which only lets more through).
// No other character outside ASCII folds to a letter of these.
inline bool may_be_special(const char* p, const char* end) {
  if (p + 8 > end) return true;
  const auto first = static_cast<unsigned char>(*p);
  if (first >= 0x80) return first == 0xC4;
  static constexpr char kHost[] = "host", kMatc[] = "matc", kIncl[] = "incl";
  const uint32_t lower = load4(p) | (0x01010101u * 0x20);
  const auto is = [&](size_t i, char c) { return (p[i] | 0x20) == c; };
  const auto ends = [&](size_t i) { return kClass[static_cast<unsigned char>(p[i])] == kEnd; };
  if (lower == load4(kHost)) return ends(4);
  if (lower == load4(kMatc)) return is(4, 'h') && ends(5);
  if (lower == load4(kIncl)) return is(4, 'u') && is(5, 'd') && is(6, 'e') && ends(7);
  return false;
}

}  // namespace config_line_detail

inline size_t skip_plain_lines(std::string_view t, size_t pos) {
  using namespace config_line_detail;
  const char* p = t.data() + pos;
  const char* const end = t.data() + t.size();
  while (p < end) {
    const char* const k = skip_blanks(p, end);
    if (k < end && *k != '#' && may_be_special(k, end)) break;
    const char* const lf = find_line_feed(k, end);
    if (lf == nullptr) break;
    p = lf + 1;
  }
  return static_cast<size_t>(p - t.data());
}

inline std::string_view raw_value(std::string_view t, const ConfigLine& line) {
  const char* const begin = t.data() + line.value;
  const char* const end = t.data() + line.end;
  const char* const hash = byte_search::find_byte(begin, end, t.data() + t.size(), '#');
  return std::string_view(begin, static_cast<size_t>((hash ? hash : end) - begin));
}

inline ConfigLine scan_config_line(std::string_view t, size_t pos, bool at_end, Keyword& key) {
  using namespace config_line_detail;
  const char* const base = t.data();
  const char* const end = base + t.size();
  ConfigLine line;
  const char* const i = skip_blanks(base + pos, end);
  const char* search = i;  // where the line feed is looked for
  line.keyword = line.keyword_end = line.value = static_cast<size_t>(i - base);
  line.comment = i < end && *i == '#';
  if (!line.comment) {
    const char* v = read_keyword(i, end, at_end, key);
    line.keyword_end = static_cast<size_t>(v - base);
    while (v < end && (*v == ' ' || *v == '\t')) ++v;
    if (v < end && *v == '=') {
      ++v;
      while (v < end && (*v == ' ' || *v == '\t')) ++v;
    }
    line.value = static_cast<size_t>(v - base);
    search = v;
  }
  const char* lf = find_line_feed(search, end);
  if (lf == nullptr) {
    if (!at_end) return line;
    line.end = line.next = t.size();
  } else {
    line.next = static_cast<size_t>(lf - base) + 1;
    if (lf > base + pos && lf[-1] == '\r') --lf;
    line.end = static_cast<size_t>(lf - base);
  }
  line.complete = true;
  line.entry = i < base + line.end && !line.comment;
  if (!line.entry) line.keyword_end = line.value = line.keyword;
  return line;
}
