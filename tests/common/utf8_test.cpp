#include "common/utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, EachInvalidByteBecomesOneReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},                  // é
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // U+1F600
      {"a\xFFz", "a" + r + "z"},
      {"\xC3", r},                              // truncated
      {"\xE2\x82", r + r},                      // truncated three-byte form
      {"\xC0\xAF", r + r},                      // overlong "/"
      {"\xED\xA0\x80", r + r + r},              // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},      // above U+10FFFF
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(sanitize_utf8(in), want);
}

TEST(Utf8, DecodeReportsLength) {
  Utf8Char c = decode_utf8("\xE2\x82\xAC!", 0);
  EXPECT_TRUE(c.valid);
  EXPECT_EQ(c.code_point, U'\u20AC');
  EXPECT_EQ(c.length, 3u);
  c = decode_utf8("\x80", 0);
  EXPECT_FALSE(c.valid);
  EXPECT_EQ(c.length, 1u);
}
