// The pattern of one element of a path, as Include lines write them: "*"
// matches any run of characters, "?" any one character, "[...]" one
// character of a set (ranges like "a-z", negated by a leading "^"), and a
// backslash makes the next character ordinary, inside a set too. Names that
// begin with "." match like any other. A character is a UTF-8 code point;
// an invalid byte is one character of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Whether the text holds a special character ("*", "?", "[" or "\").
bool is_file_name_pattern(std::string_view path);

struct ElementPattern {
  struct Range {
    char32_t lo, hi;
  };
  enum class Kind { literal, any_char, any_run, set };
  // Every kind but any_run stands for exactly one character.
  struct Item {
    Kind kind;
    char32_t c = 0;  // literal
    bool negated = false;
    size_t first_range = 0, ranges = 0;  // set: into `ranges`
  };

  std::string text;
  bool plain = false;  // no special character: the text is the name itself
  std::vector<Item> items;
  std::vector<Range> ranges;
};

// False when the pattern is malformed: a set that is empty or not closed,
// a "-" or "]" in a set where a character must stand, or a backslash at
// the end.
bool compile_element(std::string_view pattern, ElementPattern& out);

bool element_matches(const ElementPattern& e, std::string_view name);
