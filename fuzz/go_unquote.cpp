/*
 * Turns a double-quoted Go string literal back into its bytes, or gives nullopt when it is
 * malformed. One pass over the text between the quotes copies ordinary bytes and picks a decoder
 * by the character after each backslash. The helpers report failure in-band, so their results are
 * tested before use.
 */
#include "go_unquote.h"

#include "reference_unicode.h"

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at s[pos]; -1 when they are not all there.
long read_hex(std::string_view s, size_t pos, size_t digits) {
  // Callers keep pos within s.size(), so the subtraction cannot wrap.
  if (s.size() - pos < digits) return -1;
  long value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int d = hex_digit(s[pos + i]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

char simple_escape(char c) {
  switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case '\\': return '\\';
    case '"': return '"';
    // Zero is free to mean "not a simple escape", since none of these yields NUL.
    default: return 0;
  }
}

}  // namespace

std::optional<std::string> go_unquote(std::string_view literal) {
  // The size test keeps a lone quote from counting as both ends.
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::nullopt;
  const std::string_view body = literal.substr(1, literal.size() - 2);
  std::string out;
  size_t pos = 0;
  while (pos < body.size()) {
    const char c = body[pos];
    if (c == '"' || c == '\n') return std::nullopt;
    if (c != '\\') {
      out += c;
      ++pos;
      continue;
    }
    // A backslash at the end of the body has nothing left to escape.
    if (++pos == body.size()) return std::nullopt;
    const char kind = body[pos++];
    if (const char plain = simple_escape(kind)) {
      out += plain;
    } else if (kind == 'x') {
      const long byte = read_hex(body, pos, 2);
      if (byte < 0) return std::nullopt;
      out += static_cast<char>(byte);
      pos += 2;
    } else if (kind == 'u' || kind == 'U') {
      const size_t digits = kind == 'u' ? 4 : 8;
      const long cp = read_hex(body, pos, digits);
      if (cp < 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
      reference_append_utf8(out, static_cast<char32_t>(cp));
      pos += digits;
    } else if (kind >= '0' && kind <= '7') {
      if (body.size() - pos < 2) return std::nullopt;
      int value = kind - '0';
      for (int i = 0; i < 2; ++i) {
        const char d = body[pos++];
        if (d < '0' || d > '7') return std::nullopt;
        value = value * 8 + (d - '0');
      }
      // Three octal digits can exceed a byte: \377 is 255, \400 is 256 and refused.
      if (value > 255) return std::nullopt;
      out += static_cast<char>(value);
    } else {
      return std::nullopt;
    }
  }
  return out;
}
