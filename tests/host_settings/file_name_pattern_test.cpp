// The pattern of one path element.
#include "host_settings/file_name_pattern.h"

#include <optional>

#include <gtest/gtest.h>

namespace {

// Whether the pattern matches the name; nullopt when it is malformed.
std::optional<bool> element_match(std::string_view pattern, std::string_view name) {
  ElementPattern e;
  // A malformed pattern returns here, so e is matched against only after it compiled.
  if (!compile_element(pattern, e)) return std::nullopt;
  return element_matches(e, name);
}

struct NameRow {
  std::string pattern, name;
  bool matches;
};

// The rows also fix what is literal: a backslash takes away the next character's meaning, so
// [a\-z] holds a, - and z but not m, while ] and - outside brackets stand for themselves.
TEST(FileNamePattern, Matches) {
  const NameRow rows[] = {
      {"*", "a", true},
      {"*", ".hidden", true},
      {"*.conf", "x.conf", true},
      {"*.conf", "x.conf.bak", false},
      {"a*b*c", "abbbc", true},
      {"a*b*c", "acb", false},
      {"?", "a", true},
      {"?", "", false},
      {"?", "ab", false},
      {"?", "\xC3\xA9", true},
      {"[abc]", "b", true},
      {"[abc]", "d", false},
      {"[a-c]x", "bx", true},
      {"[^a-c]", "d", true},
      {"[^a-c]", "b", false},
      {"[\\]]", "]", true},
      {"[\\-]", "-", true},
      {"[a\\-z]", "m", false},
      {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"\\a", "a", true},
      {"a]", "a]", true},
      {"-", "-", true},
  };
  // The expected value is wrapped in an optional so that a pattern wrongly refused as malformed
  // fails even the rows expecting false.
  for (const NameRow& row : rows)
    EXPECT_EQ(element_match(row.pattern, row.name), std::optional<bool>(row.matches))
        << "pattern \"" << row.pattern << "\" name \"" << row.name << "\"";
}

TEST(FileNamePattern, Malformed) {
  for (const std::string_view pattern :
       {"[", "[a", "[]", "[]a]", "[^]", "[-a]", "[a-]", "[a-b-c]", "[\\", "a\\", "[a-\\"}) {
    // Comparing with nullopt tells a refused pattern from one that compiles and merely does not
    // match "a".
    EXPECT_EQ(element_match(pattern, "a"), std::nullopt) << pattern;
  }
}

}  // namespace
