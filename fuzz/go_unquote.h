// A strict reader of Go's double-quoted string literals, the form that the
// parser's messages use for values. It lets a fuzz target check that quoting
// loses nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The bytes that the literal stands for; nullopt when it is not a complete
// double-quoted literal or uses an escape Go would reject.
std::optional<std::string> go_unquote(std::string_view literal);
