/*
 * Decodes, encodes, repairs and trims text that may hold malformed bytes. Characters above ASCII
 * are read through decode_utf8, whose length tells the caller how far to move, so the loops built
 * on it advance by at least one byte and end. skip_ascii jumps over the plain runs between those
 * calls. sanitize_utf8 sizes its result with decoded_size, then builds it in a second pass that
 * has to make the same decisions.
 */
#include "common/utf8.h"

#include <string.h>

#include <cstdint>

namespace {

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Where the first byte above 0x7F is at or after pos, eight bytes at a time:
// nearly all configuration text is ASCII.
size_t skip_ascii(std::string_view s, size_t pos) {
  for (uint64_t eight; pos + 8 <= s.size(); pos += 8) {
    ::memcpy(&eight, s.data() + pos, 8);
    // A high bit anywhere in the word means one of the eight bytes is above 0x7F, whatever the
    // byte order; the loop below then finds which.
    if ((eight & 0x8080808080808080) != 0) break;
  }
  while (pos < s.size() && static_cast<unsigned char>(s[pos]) < 0x80) ++pos;
  return pos;
}

}  // namespace

Utf8Char decode_utf8(std::string_view s, size_t pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const Utf8Char invalid{kReplacementChar, 1, false};
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1, true};
  size_t length;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // 0xC0 and 0xC1 could only start overlong forms of values below 0x80, so they end up invalid,
  // like lone continuation bytes and 0xF5 upward.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return invalid;
  }
  // Tested before the loop, so that byte() never reads past the end of s.
  if (pos + length > s.size()) return invalid;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if (i == 1 ? (b < lo || b > hi) : !is_continuation(b)) return invalid;
    // Six more bits join per byte: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, length, true};
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+FFFD takes this branch and becomes EF BF BD, the three bytes decoded_size allows for.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::u32string decode_utf8_all(std::string_view s) {
  std::u32string chars;
  // A character takes at least one byte, so there are never more code points than this.
  chars.reserve(s.size());
  for (size_t pos = 0; pos < s.size();) {
    const Utf8Char c = decode_utf8(s, pos);
    chars += c.code_point;
    pos += c.length;
  }
  return chars;
}

bool is_ascii(std::string_view s) { return skip_ascii(s, 0) == s.size(); }

namespace {

// The size of s once every invalid byte is replaced by U+FFFD (three bytes).
size_t decoded_size(std::string_view s) {
  size_t size = s.size();
  for (size_t pos = skip_ascii(s, 0); pos < s.size(); pos = skip_ascii(s, pos)) {
    const Utf8Char c = decode_utf8(s, pos);
    if (!c.valid) size += 2;
    pos += c.length;
  }
  return size;
}

}  // namespace

std::string sanitize_utf8(std::string_view s) {
  size_t pos = skip_ascii(s, 0);
  if (pos == s.size()) return std::string(s);
  std::string out;
  out.reserve(decoded_size(s));
  out.append(s.substr(0, pos));
  while (pos < s.size()) {
    const Utf8Char c = decode_utf8(s, pos);
    if (c.valid)
      out.append(s.substr(pos, c.length));
    else
      append_utf8(out, kReplacementChar);
    pos += c.length;
    // Copies the whole ASCII run up to the next high byte with one append instead of decoding it
    // byte by byte.
    const size_t ascii_end = skip_ascii(s, pos);
    out.append(s.substr(pos, ascii_end - pos));
    pos = ascii_end;
  }
  return out;
}

namespace {

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

size_t size_without_trailing_white_space(std::string_view s) {
  size_t end = s.size();
  while (end > 0) {
    const auto last = static_cast<unsigned char>(s[end - 1]);
    if (last < 0x80) {
      if (last != ' ' && (last < 0x09 || last > 0x0D)) break;
      --end;
      continue;
    }
    // The last character starts at the last byte that is no continuation
    // byte (see utf8.h); it is white space only when valid and ending here.
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && is_continuation(static_cast<unsigned char>(s[start]))) --start;
    const Utf8Char c = decode_utf8(s, start);
    // The length test catches a stray continuation byte: for a space followed by 0x80, start backs
    // up to the space, whose length of 1 falls short of end, so nothing is trimmed. U+3000 (E3 80
    // 80) passes, and end drops by three.
    if (!c.valid || start + c.length != end || !is_white_space(c.code_point)) break;
    end = start;
  }
  return end;
}
