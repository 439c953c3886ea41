// The error vocabulary. An operation that can fail returns MaybeError (empty
// on success) or, when it also makes a value, Result<T>. The text is all the
// program ever shows of an error; nothing throws.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

struct Error {
  std::string text;
};

using MaybeError = std::optional<Error>;

// A value, or the error that kept it from being made. value is T{} whenever
// err is set, so that a caller that reports the error may still read it.
template <typename T>
struct [[nodiscard]] Result {
  // Implicit, so that a function returns its value or an Error as it is.
  // cppcheck-suppress noExplicitConstructor
  Result(T v) : value(std::move(v)) {}
  // cppcheck-suppress noExplicitConstructor
  Result(Error e) : err(std::move(e)) {}

  T value{};
  MaybeError err;
};

// The failure of an operation on a path: "op path: what". An empty op or
// path is left out together with its separator, so ("getcwd", "", w) gives
// "getcwd: w" and ("", path, w) gives "path: w".
Error operation_error(std::string_view op, std::string_view path, std::string_view what);

// The failure of a system call: operation_error with the description of err.
Error system_error(std::string_view op, std::string_view path, int err);
