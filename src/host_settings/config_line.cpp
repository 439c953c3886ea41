#include "host_settings/config_line.h"

#include <string.h>

#include <array>

#include "common/utf8.h"

namespace {

// Byte classes of a keyword: part of it (ASCII), part of it (not ASCII),
// or its end.
enum : unsigned char { kAscii, kOther, kEnd };

constexpr auto kClass = [] {
  std::array<unsigned char, 256> classes{};
  for (size_t c = 0x80; c < 256; ++c) classes[c] = kOther;
  for (const unsigned char c : {' ', '\t', '=', '\r', '\n'}) classes[c] = kEnd;
  return classes;
}();

constexpr auto kLower = [] {
  std::array<char, 256> lower{};
  for (size_t c = 0; c < 256; ++c)
    lower[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return lower;
}();

bool is_blank(char c) { return c == ' ' || c == '\t'; }

size_t skip_blanks(std::string_view t, size_t i) {
  while (i < t.size() && is_blank(t[i])) ++i;
  return i;
}

// Keywords are short: folded in a local array and copied once.
constexpr size_t kShortKeyword = 32;

}  // namespace

ConfigLine scan_config_line(std::string_view t, size_t pos, bool at_end, std::string& key) {
  ConfigLine line;
  const size_t n = t.size();
  const size_t i = skip_blanks(t, pos);
  line.keyword = line.keyword_end = line.value = i;
  line.comment = i < n && t[i] == '#';
  size_t search = i;  // where the line feed is looked for
  if (!line.comment) {
    char folded[kShortKeyword];
    bool ascii = true;
    size_t k = i;
    for (; k < n; ++k) {
      const auto c = static_cast<unsigned char>(t[k]);
      if (kClass[c] != kAscii) {
        if (kClass[c] == kEnd) break;
        ascii = false;
      }
      if (k - i < kShortKeyword) folded[k - i] = kLower[c];
    }
    line.keyword_end = k;
    if (k < n || at_end) {
      if (ascii && k - i <= kShortKeyword)
        key.assign(folded, k - i);
      else
        key = fold_keyword(t.substr(i, k - i));
    }
    size_t v = skip_blanks(t, k);
    if (v < n && t[v] == '=') v = skip_blanks(t, v + 1);
    line.value = search = v;
  }

  const void* lf = search < n ? ::memchr(t.data() + search, '\n', n - search) : nullptr;
  if (lf == nullptr) {
    if (!at_end) return line;
    line.end = line.next = n;
  } else {
    line.end = static_cast<size_t>(static_cast<const char*>(lf) - t.data());
    line.next = line.end + 1;
    if (line.end > pos && t[line.end - 1] == '\r') --line.end;
  }
  line.complete = true;
  line.entry = i < line.end && !line.comment;
  if (!line.entry) line.keyword_end = line.value = i;
  return line;
}

std::string fold_keyword(std::string_view keyword) {
  std::string out;
  out.reserve(keyword.size());
  for (size_t pos = 0; pos < keyword.size();) {
    const auto b = static_cast<unsigned char>(keyword[pos]);
    if (b < 0x80) {
      out += kLower[b];
      ++pos;
      continue;
    }
    const Utf8Char c = decode_utf8(keyword, pos);
    if (c.code_point == 0x130)
      out += 'i';
    else if (c.code_point == 0x212A)
      out += 'k';
    else if (c.valid)
      out.append(keyword.substr(pos, c.length));
    else
      append_utf8(out, kReplacementChar);
    pos += c.length;
  }
  return out;
}

ConfigValue config_value(std::string_view t, const ConfigLine& line) {
  ConfigValue v;
  v.begin = line.value;
  const void* hash = ::memchr(t.data() + v.begin, '#', line.end - v.begin);
  v.comment = hash ? static_cast<size_t>(static_cast<const char*>(hash) - t.data()) : line.end;
  v.end = v.begin + size_without_trailing_white_space(t.substr(v.begin, v.comment - v.begin));
  return v;
}
