// Strict UTF-8 decoding, one code point at a time. Overlong forms, surrogates
// and values above U+10FFFF are invalid; an invalid or truncated sequence
// decodes as one invalid byte, so that callers can treat each such byte as a
// character of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct Utf8Char {
  char32_t code_point;  // U+FFFD when !valid
  size_t length;        // bytes consumed, at least 1
  bool valid;
};

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the character that starts at s[pos]; pos must be < s.size().
Utf8Char decode_utf8(std::string_view s, size_t pos);

void append_utf8(std::string& out, char32_t cp);

// The code points of s; each invalid byte is one U+FFFD.
std::u32string decode_utf8_all(std::string_view s);

// Replaces every byte that is not part of a valid sequence by U+FFFD.
std::string sanitize_utf8(std::string_view s);
