// Host patterns matched by a plain dynamic program written from the rules:
// "*" any run of characters and "?" zero or one, neither across a line
// feed; everything else only itself; one character per UTF-8 code point or
// invalid byte. Quadratic, for fuzz inputs only.
#pragma once

#include <string_view>

bool reference_match(std::string_view pattern, std::string_view alias);

// A Host value's patterns, split at spaces: a plain one matches and no
// negated one ("!" first) does.
bool reference_apply(std::string_view patterns, std::string_view alias);
