// UTF-8 and the Unicode properties the reference implementations read text
// by, written apart from the program's own (src/common/utf8, src/cli/quote)
// so that a fault there cannot hide in a reference as well.
#pragma once

#include <string>
#include <string_view>

// The code points of s. A byte that starts no well-formed sequence (in
// Unicode's table of them) is one U+FFFD.
std::u32string reference_code_points(std::string_view s);

// s with every such byte replaced by U+FFFD.
std::string reference_sanitize(std::string_view s);

void reference_append_utf8(std::string& out, char32_t c);

// Unicode's White_Space property.
bool reference_white_space(char32_t c);

// Letters, marks, numbers, punctuation and symbols, and the ASCII space:
// what may stand in a quoted value unescaped. Taken from the C library's
// print class, so with a C library newer than Unicode 15.0 it also holds
// what came later. Needs a UTF-8 LC_CTYPE (reference_use_utf8_locale).
bool reference_printable(char32_t c);

// Sets LC_CTYPE to C.UTF-8; ends the run when the locale is missing.
void reference_use_utf8_locale();
