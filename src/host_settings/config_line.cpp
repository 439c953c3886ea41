#include "host_settings/config_line.h"

#include <string.h>

#include "common/utf8.h"

namespace {

char ascii_lower(unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); }

}  // namespace

KeywordTarget::KeywordTarget(std::string_view folded) : text(folded) {
  short_form = folded.size() <= kShortKeyword && is_ascii(folded);
  if (!short_form) return;
  ::memcpy(words, folded.data(), folded.size());
  std::string letters_of(folded.size(), '\0');
  for (size_t i = 0; i < folded.size(); ++i)
    if (folded[i] >= 'a' && folded[i] <= 'z') letters_of[i] = 0x20;
  ::memcpy(letters, letters_of.data(), letters_of.size());
}

std::string Keyword::folded() const {
  if (!short_form) return other;
  std::string out(reinterpret_cast<const char*>(words), size);
  for (char& c : out) c = ascii_lower(static_cast<unsigned char>(c));
  return out;
}

std::string fold_keyword(std::string_view keyword) {
  std::string out;
  out.reserve(keyword.size());
  for (size_t pos = 0; pos < keyword.size();) {
    const auto b = static_cast<unsigned char>(keyword[pos]);
    if (b < 0x80) {
      out += ascii_lower(b);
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

std::string_view config_value(std::string_view t, const ConfigLine& line) {
  const std::string_view raw = raw_value(t, line);
  return raw.substr(0, size_without_trailing_white_space(raw));
}
