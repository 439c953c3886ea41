// Matching an alias against the patterns of Host lines. "*" matches any run
// of characters, none included, and "?" zero or one character; neither
// matches a line feed, and every other character matches only itself. A
// character is a UTF-8 code point; a byte that is not valid UTF-8 is one
// character, read as U+FFFD. The whole alias must match, case-sensitively.
// The matcher runs in polynomial time whatever the input: a many-megabyte
// pattern or a 128 KiB alias cannot make it hang.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An alias decoded once, for matching against many patterns.
struct PreparedAlias {
  std::string bytes;   // as given
  bool ascii = false;  // then patterns are compared as bytes where they can be
  std::u32string chars;
  size_t line_feeds = 0;
  // Where each character occurs: a bit mask of positions for the characters
  // that occur often (at most 64 of them), a sorted list for the others.
  std::vector<char32_t> frequent_chars;  // ascending
  std::vector<uint64_t> frequent_masks;  // mask_words() words per character
  std::vector<uint32_t> rare_positions;  // ascending by character, then position
  size_t mask_words() const { return chars.size() / 64 + 1; }
};

PreparedAlias prepare_alias(std::string_view alias);

bool host_pattern_matches(std::string_view pattern, const PreparedAlias& alias);

// A Host line's patterns are separated by space characters; it takes in the
// alias when at least one plain pattern matches and no negated one ("!"
// before the pattern) does.
bool host_patterns_apply(std::string_view patterns, const PreparedAlias& alias);
