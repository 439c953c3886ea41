/*
 * Cuts a configuration line into keyword and value. line_keyword finds where the keyword ends and
 * confirms the caller's guess, turning to the slower keyword_of only when a byte is outside ASCII.
 * The rest of the line then goes through value_start, and what follows that offset through
 * raw_value or config_value, whose results are views into the caller's text.
 */
#include "host_settings/config_line.h"

#include <string.h>

#include "common/utf8.h"

using config_line_detail::kNames;

Keyword keyword_of(std::string_view keyword) {
  std::string folded;
  for (size_t pos = 0; pos < keyword.size();) {
    const Utf8Char c = decode_utf8(keyword, pos);
    pos += c.length;
    if (c.code_point < 0x80)
      folded += ascii_lower(static_cast<char>(c.code_point));
    else if (c.code_point == 0x130)
      folded += 'i';
    else if (c.code_point == 0x212A)
      folded += 'k';
    else
      return Keyword::other;
  }
  // kNames is ordered by Keyword, so the index found is the enum's value.
  for (size_t i = 0; i < std::size(kNames); ++i)
    if (folded == kNames[i]) return static_cast<Keyword>(i);
  return Keyword::other;
}

LineKeyword line_keyword(std::string_view line, Keyword guess) {
  size_t end = 0;
  bool ascii = true;
  for (; end < line.size() && !ends_keyword(line[end]); ++end) ascii &= static_cast<unsigned char>(line[end]) < 0x80;
  const std::string_view keyword = line.substr(0, end);
  // The guess is ignored here: a folded character changes the length, as U+212A takes three bytes
  // and "k" one.
  if (!ascii) return {keyword_of(keyword), end};
  // An ASCII keyword can only be the one guessed. Folding it keeps its
  // length, and 0x20 ORed into a byte gives a lower-case letter only from
  // that letter's two cases.
  if (guess == Keyword::other) return {Keyword::other, end};
  // kNames has no element for Keyword::other, so the return above must come first.
  const std::string_view name = kNames[static_cast<size_t>(guess)];
  // Equal sizes also keep keyword[i] in range in the loop below.
  if (name.size() != keyword.size()) return {Keyword::other, end};
  for (size_t i = 0; i < name.size(); ++i)
    if (static_cast<char>(keyword[i] | 0x20) != name[i]) return {Keyword::other, end};
  return {guess, end};
}

// Only one "=" is skipped: for " = = x" the result is 3, and the value begins with the second "=".
size_t value_start(std::string_view rest) {
  size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
  if (i < rest.size() && rest[i] == '=') {
    ++i;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
  }
  return i;
}

// A "#" cuts the value even inside a word: "a#b" gives "a".
std::string_view raw_value(std::string_view value) {
  const void* hash = ::memchr(value.data(), '#', value.size());
  return hash ? value.substr(0, static_cast<size_t>(static_cast<const char*>(hash) - value.data())) : value;
}

std::string_view config_value(std::string_view value) {
  const std::string_view raw = raw_value(value);
  return raw.substr(0, size_without_trailing_white_space(raw));
}
