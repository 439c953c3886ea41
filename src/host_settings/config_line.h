// The scanner of configuration lines that every step of the reader uses:
// where a line's keyword and value begin and where the next line starts.
//
// It works on the bytes as read. Decoding UTF-8 never makes or removes a
// line feed, a carriage return, "#", a blank or "=", so the structure of a
// line is found without decoding; only keywords and values that are not
// ASCII are decoded, by fold_keyword and the value's users.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct ConfigLine {
  // The text holds the whole line: its line feed, or the end of the file.
  // Otherwise the fields below describe as much as the text holds.
  bool complete = false;
  bool entry = false;    // a keyword line, neither blank nor a comment
  bool comment = false;  // "#" after the blanks at the start
  size_t keyword = 0;    // after the blanks at the start of the line
  size_t keyword_end = 0;
  size_t value = 0;      // after the keyword: blanks, at most one "=", blanks
  size_t end = 0;        // before the line feed and a carriage return right before it
  size_t next = 0;       // where the next line begins
};

// Scans the line that begins at text[pos]. at_end: nothing follows the
// text, so a line without a line feed ends there. For an entry whose
// keyword ends inside the text, `key` receives the keyword folded.
ConfigLine scan_config_line(std::string_view text, size_t pos, bool at_end, std::string& key);

// A keyword as compared with the keywords asked for: every character is
// lower-cased by its simple case mapping where that can make it equal one
// of them. They are ASCII, so that is ASCII letters and the only two
// characters outside ASCII whose simple lowercase form is ASCII, U+0130 (to
// "i") and U+212A KELVIN SIGN (to "k"); every other character stays, and an
// invalid byte becomes U+FFFD.
std::string fold_keyword(std::string_view keyword);

// Where a line's value ends: at the first "#" or the end of the line
// (`comment`, as Host lines take it), and without the white space before
// that (`end`).
struct ConfigValue {
  size_t begin = 0, comment = 0, end = 0;
};
ConfigValue config_value(std::string_view text, const ConfigLine& line);
