// Built-in defaults and value checks, keyed by the lower-case keyword.
#pragma once

#include <optional>
#include <string_view>

// The built-in default of a keyword, if it has one.
std::optional<std::string_view> setting_default(std::string_view key);

// Unsigned-integer keywords take decimal digits that fit in 64 bits, yes/no
// keywords exactly "yes" or "no"; any value of another keyword is valid.
bool setting_value_valid(std::string_view key, std::string_view value);
