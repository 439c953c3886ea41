/*
 * Checks the handling of UTF-8 text, valid and malformed. A malformed sequence is taken one byte
 * at a time: decode_utf8 reports length 1 for it, and sanitize_utf8 writes one U+FFFD per byte.
 */
#include "common/utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, EachInvalidByteBecomesOneReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},                  // é
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // U+1F600
      {"a\xFFz", "a" + r + "z"},
      {"\xC3", r},                          // truncated
      {"\xE2\x82", r + r},                  // truncated three-byte form
      {"\xC0\xAF", r + r},                  // overlong "/"
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(sanitize_utf8(in), want);
}

TEST(Utf8, DecodeReportsLength) {
  // The "!" after the three bytes of U+20AC shows that the length stops at the character's end.
  Utf8Char c = decode_utf8("\xE2\x82\xAC!", 0);
  EXPECT_TRUE(c.valid);
  EXPECT_EQ(c.code_point, U'\u20AC');
  EXPECT_EQ(c.length, 3u);
  c = decode_utf8("\x80", 0);
  EXPECT_FALSE(c.valid);
  EXPECT_EQ(c.length, 1u);
}

TEST(Utf8, AsciiAndTrailingWhiteSpace) {
  EXPECT_TRUE(is_ascii("plain text, longer than eight bytes"));
  // The two non-ASCII bytes sit at offsets 35 and 36, past the last full group of eight, which
  // ends at 32.
  EXPECT_FALSE(is_ascii("plain text, longer than eight bytes\xC3\xA9"));
  // Sizes count the bytes kept: U+3000 and U+0085 after "a" both go, leaving 1, while a lone \xA0
  // is not U+00A0 and stays, giving 2.
  const std::pair<std::string, size_t> trims[] = {
      {"a \t\r\x0B\x0C", 1},
      {"a\xC2\xA0", 1},
      {"a\xE3\x80\x80\xC2\x85", 1},
      {"a\xE2\x80\x8B", 4},      // U+200B is no white space
      {"a\x80\x80\x80\x80", 5},  // lone continuation bytes
      {"a\xA0", 2},
      {"\xC2", 1},
      {" \xC2\xA0 ", 0},
  };
  for (const auto& [text, size] : trims) EXPECT_EQ(size_without_trailing_white_space(text), size) << text;
}
