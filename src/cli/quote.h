// The quoted form of a value, as shown in the parser's messages: in double
// quotes, with escapes for everything that would not print as itself.
#pragma once

#include <string>
#include <string_view>

// Letters, marks, numbers, punctuation, symbols and the ASCII space stand
// as themselves. `"` and `\` get a backslash; \a \b \f \n \r \t \v; other
// C0 controls, DEL and bytes that are not valid UTF-8 as \xhh; other
// characters as \uhhhh or \Uhhhhhhhh (lower-case hex).
std::string quote(std::string_view value);

// What quote puts between the double quotes, appended to out.
void append_escaped(std::string& out, std::string_view value);

// Whether every character of value stands as itself in quote's form, apart
// from `"` and `\`: nothing in it would reach a terminal as a control.
bool prints_as_itself(std::string_view value);

// The value as it is when it prints as itself, else quote(value): for
// showing a value of a configuration file on a terminal.
std::string shown(std::string_view value);
