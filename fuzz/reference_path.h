// Lexical path handling for the reference implementations, written apart
// from the program's (src/common/path).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The path with empty and "." elements dropped and each ".." taking back
// the element before it (none above the root; kept at the front of a
// relative path); "/" or "." for nothing left.
std::string reference_clean_path(std::string_view path);

// The non-empty parts joined by "/", cleaned; "" when all are empty.
std::string reference_join_path(std::initializer_list<std::string_view> parts);
