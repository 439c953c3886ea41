// Strict UTF-8 decoding, one code point at a time. Overlong forms, surrogates
// and values above U+10FFFF are invalid; an invalid or truncated sequence
// decodes as one invalid byte, so that callers can treat each such byte as a
// character of its own.
//
// A byte below 0x80 is always a character of its own, and a byte that is no
// continuation byte (10xxxxxx) always starts one, so text can be cut at an
// ASCII byte without changing how either side decodes.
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

// Whether every byte of s is below 0x80.
bool is_ascii(std::string_view s);

// Replaces every byte that is not part of a valid sequence by U+FFFD.
std::string sanitize_utf8(std::string_view s);

// The size of s without the white-space characters (Unicode's White_Space
// property) at its end; an invalid byte reads as U+FFFD, which is none.
// Decodes only a last byte above 0x7F.
size_t size_without_trailing_white_space(std::string_view s);
