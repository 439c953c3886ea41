#include "cli/quote.h"

#include <gtest/gtest.h>

TEST(Quote, EscapesAsDescribed) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"yes", R"("yes")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\0\x01\x1b\x7f", 4), R"("\x00\x01\x1b\x7f")"},
      {"\xff\xc3", R"("\xff\xc3")"},                   // invalid UTF-8
      {"\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\""},  // été stays
      {"\xC2\x85", R"("\u0085")"},                     // C1 control
      {"\xC2\xA0", R"("\u00a0")"},                     // no-break space
      {"\xC2\xAD", R"("\u00ad")"},                     // soft hyphen (format)
      {"\xE2\x80\xA8", R"("\u2028")"},                 // line separator
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},            // U+FFFD prints
      {"\xF3\xA0\x80\x81", R"("\U000e0001")"},         // language tag
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},    // emoji prints
      {"\xF0\x90\x80\x80", "\"\xF0\x90\x80\x80\""},    // U+10000, a letter
      {"\xF4\x8F\xBF\xBF", R"("\U0010ffff")"},         // noncharacter
      {" ", R"(" ")"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(quote(in), want) << want;
}

// What prints stands as itself; the rest is escaped.
TEST(Quote, PrintableCategories) {
  const std::pair<std::string, std::string> cases[] = {
      {"a", "\"a\""},
      {" ", "\" \""},
      {"\xE3\x80\x80", R"("\u3000")"},       // ideographic space
      {"\xCC\x81", "\"\xCC\x81\""},          // combining mark
      {"\xE4\xB8\x80", "\"\xE4\xB8\x80\""},  // CJK ideograph inside a range
      {"\xEE\x80\x80", R"("\ue000")"},       // private use
      {"\xCD\xB8", R"("\u0378")"},           // unassigned
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(quote(in), want) << want;
}
