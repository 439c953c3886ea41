// Whether a Host line takes in an alias.
#pragma once

#include <string_view>

#include "host_settings/host_pattern.h"

// The line's patterns are separated by space characters; it takes in the
// alias when at least one plain pattern matches and no negated one ("!"
// before the pattern) does.
bool host_patterns_apply(std::string_view patterns, const PreparedAlias& alias);
