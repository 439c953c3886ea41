// File-name patterns of Include lines, matched by a plain dynamic program
// written from the rules and expanded over the file system by listing each
// directory: "*" any run of characters, "?" one, "[...]" one of a set of
// ranges (negated by a leading "^"), "\" quoting the next character, also
// in a set; one character per UTF-8 code point or invalid byte. Names that
// begin with "." match like any other.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether s holds "*", "?", "[" or "\".
bool reference_is_pattern(std::string_view s);

// Whether one path element's pattern matches a name; nullopt when it is
// malformed: a trailing "\", a set that is empty or unclosed, or a "-" or
// "]" unquoted where a set character must stand.
std::optional<bool> reference_name_matches(std::string_view pattern, std::string_view name);

// An element with no special character names itself, byte for byte; a
// malformed one matches nothing.
bool reference_element_matches(std::string_view element, std::string_view name);

// Appends the matching paths, within each directory in byte order, and
// gives false when an element is malformed. A pattern without special
// characters is taken when something exists there; a trailing "/" takes
// directories only.
bool reference_expand(std::string_view pattern, std::vector<std::string>& matches);
