// Error values: an operation that can fail returns std::optional<Error>,
// empty on success. The text is all the program ever shows of an error.
#pragma once

#include <optional>
#include <string>

struct Error {
  std::string text;
};

using MaybeError = std::optional<Error>;
