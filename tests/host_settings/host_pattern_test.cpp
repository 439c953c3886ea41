// Host patterns: "*", "?" as zero or one character, literals, a matcher
// that stays fast on hostile inputs, and the pattern lists of Host lines.
#include "host_settings/host_pattern.h"

#include <random>

#include <gtest/gtest.h>

#include "common/utf8.h"

namespace {

struct Row {
  std::string pattern, alias;
  bool matches;
};

// The matcher with the alias prepared for this pattern alone.
bool pattern_matches(std::string_view pattern, std::string_view alias) {
  return host_pattern_matches(pattern, prepare_alias(alias));
}

// The alias prepared so that no pattern is settled by comparing bytes.
PreparedAlias general(const std::string& alias) {
  PreparedAlias a = prepare_alias(alias);
  a.ascii = false;
  return a;
}

TEST(HostPattern, Table) {
  const Row rows[] = {
      {"web", "web", true},
      {"web", "web1", false},
      {"Prod", "prod", false},
      {"*", "anything", true},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"web?", "web", true},
      {"web?", "web1", true},
      {"web?", "web12", false},
      {"?", "", true},
      {"??", "a", true},
      {"a?c", "ac", true},
      {"a?c", "abc", true},
      {"a?c", "abbc", false},
      {"*.example.com", "db.example.com", true},
      {"*.example.com", "example.com", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "acb", false},
      {"*?*", "xyz", true},
      {"?*", "", true},
      {".", "x", false},     // no regular-expression meaning
      {"[ab]", "a", false},  // brackets are literal
      {"[ab]", "[ab]", true},
      {"\\*", "\\x", true},  // the backslash is literal too
      {"h\xC3\xA9", "h\xC3\xA9", true},
      {"h?", "h\xC3\xA9", true},  // one character, two bytes
      {"?", "\xC3\xA9\xC3\xA9", false},
      {"\xEF\xBF\xBD", "\xFF", true},  // an invalid byte is U+FFFD
      {"?", "\xFF", true},
      {"?", "\xFF\xFE", false},  // two invalid bytes, two characters
      {"*", "a\nb", false},      // no wildcard matches a line feed
      {"?", "\n", false},
      {"a?b", "a\nb", false},
      {"a\n*", "a\nbc", true},  // a literal line feed matches itself
      {"a*\nb", "aX\nb", true},
      {"a\nb", "a\n\nb", false},
      {"a*b*c", "abc", true},  // literals between the runs
      {"a*b*c", "ac", false},
      {"ab*ba", "aba", false},  // the two ends may not overlap
      {"ab*ba", "abba", true},
      {"*\xC3\xA9", "x\xC3\xA9", true},
      {"*\xC3\xA9", "xe", false},
      {"\xFF*", "\xFEx", true},  // both U+FFFD
      {"\xC3\xA9", "e", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(pattern_matches(row.pattern, row.alias), row.matches)
        << "pattern \"" << row.pattern << "\" alias \"" << row.alias << "\"";
    EXPECT_EQ(host_pattern_matches(row.pattern, general(row.alias)), row.matches)
        << "matcher alone: pattern \"" << row.pattern << "\" alias \"" << row.alias << "\"";
  }
}

// The rules written as a plain dynamic program over characters.
bool reference_match(const std::string& pattern, const std::string& alias) {
  std::u32string p, a;
  for (size_t i = 0; i < pattern.size();) {
    Utf8Char c = decode_utf8(pattern, i);
    p += c.code_point;
    i += c.length;
  }
  for (size_t i = 0; i < alias.size();) {
    Utf8Char c = decode_utf8(alias, i);
    a += c.code_point;
    i += c.length;
  }
  // dp[j]: the pattern read so far matches a[0..j).
  std::vector<char> dp(a.size() + 1, 0), next(a.size() + 1);
  dp[0] = 1;
  for (char32_t pc : p) {
    std::fill(next.begin(), next.end(), 0);
    for (size_t j = 0; j <= a.size(); ++j) {
      if (!dp[j]) continue;
      if (pc == '*') {
        for (size_t k = j; k <= a.size(); ++k) {
          next[k] = 1;
          if (k < a.size() && a[k] == '\n') break;
        }
      } else if (pc == '?') {
        next[j] = 1;
        if (j < a.size() && a[j] != '\n') next[j + 1] = 1;
      } else if (j < a.size() && a[j] == pc) {
        next[j + 1] = 1;
      }
    }
    dp.swap(next);
  }
  return dp[a.size()];
}

// Random patterns and aliases, short and long enough to span several bit
// set words and both kinds of character index, against the reference.
TEST(HostPattern, AgreesWithReference) {
  std::mt19937 rng(20240601);
  const std::vector<std::string> alias_chars = {"a", "a", "a", "b", "b", "c", "\xC3\xA9", "\xFF", "\n"};
  const std::vector<std::string> pattern_chars = {"a", "a", "b", "c", "*", "*", "?", "?", "\xC3\xA9", "\xEF\xBF\xBD",
                                                  "\n"};
  for (int round = 0; round < 4000; ++round) {
    const size_t alias_length = rng() % (round % 4 == 0 ? 300 : 12);
    std::string alias;
    for (size_t i = 0; i < alias_length; ++i) {
      // Long aliases mostly repeat one character, so that patterns match.
      alias += alias_length > 12 && rng() % 8 ? "a" : alias_chars[rng() % alias_chars.size()];
    }
    std::string pattern;
    const size_t pattern_length = rng() % (alias_length > 12 ? 40 : 10);
    for (size_t i = 0; i < pattern_length; ++i) pattern += pattern_chars[rng() % pattern_chars.size()];
    if (alias_length > 12 && rng() % 2) pattern = "*" + pattern + std::string(rng() % 100, '?');
    const bool expected = reference_match(pattern, alias);
    ASSERT_EQ(pattern_matches(pattern, alias), expected) << "pattern \"" << pattern << "\" alias \"" << alias << "\"";
    ASSERT_EQ(host_pattern_matches(pattern, general(alias)), expected)
        << "matcher alone: pattern \"" << pattern << "\" alias \"" << alias << "\"";
  }
}

// Inputs that make a backtracking matcher run for ages.
TEST(HostPattern, HostileInputs) {
  const std::string alias(128 * 1024 - 1, 'a');
  std::string stars;
  for (int i = 0; i < 40000; ++i) stars += "*a";
  EXPECT_TRUE(pattern_matches(stars, alias));
  EXPECT_FALSE(pattern_matches(stars + "b", alias));
  EXPECT_TRUE(pattern_matches(std::string(8 << 20, '*'), alias));
  EXPECT_TRUE(pattern_matches(std::string(8 << 20, '?'), alias));
  EXPECT_FALSE(pattern_matches(std::string(8 << 20, 'a'), alias));  // more literals than characters
  // 60,000 literals and as many optional characters: 60,000 to 120,000.
  std::string optional;
  for (int i = 0; i < 60000; ++i) optional += "a?";
  EXPECT_TRUE(pattern_matches(optional, std::string(100000, 'a')));
  EXPECT_FALSE(pattern_matches(optional, alias));
  EXPECT_FALSE(pattern_matches(optional + "b", std::string(100000, 'a')));
}

// The pattern list of a Host line: spaces, negation, and what takes in none.
struct ListRow {
  std::string patterns, alias;
  bool applies;
};

TEST(HostLine, PatternLists) {
  const ListRow rows[] = {
      {"web db", "db", true},   {"  web   db ", "web", true},
      {"* !db", "db", false},   {"* !db", "web", true},
      {"!db", "web", false},                             // only negated patterns: applies to none
      {"!db !web", "x", false}, {"!db *", "db", false},  // order does not matter
      {"", "web", false},                                // no patterns at all
      {"   ", "", false},       {"!", "", false},        // negated empty pattern matches the empty alias
      {"* !", "", false},       {"* !", "a", true},
      {"!!x *", "!x", false},   // a second "!" is literal
      {"web\t", "web", false},  // the tab belongs to the pattern
      {"web\t", "web\t", true}, {"a\tb", "a", false},
  };
  for (const ListRow& row : rows)
    EXPECT_EQ(host_patterns_apply(row.patterns, prepare_alias(row.alias)), row.applies)
        << "patterns \"" << row.patterns << "\" alias \"" << row.alias << "\"";
}

}  // namespace
