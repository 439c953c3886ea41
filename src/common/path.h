// Lexical path handling: no file system access.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The shortest lexically equivalent path: runs of "/" become one, "."
// elements go, ".." removes the element before it (and is dropped right
// after the root), and no trailing "/" is left except for "/" itself.
// An empty path cleans to ".".
std::string clean_path(std::string_view path);

// Whether path is absolute and clean_path would leave it as it is.
bool is_clean_absolute(std::string_view path);

// The non-empty parts joined by "/" and cleaned; "" when all are empty.
std::string join_path(std::initializer_list<std::string_view> parts);

// The directory that holds the last element of path, as a prefix of path:
// trailing slashes, the last element and the slashes before it go. "/" for
// an element right below the root and for "/" itself; "" for a relative path
// of one element. Nothing is cleaned: "a/./b" gives "a/.".
std::string_view parent_dir(std::string_view path);
