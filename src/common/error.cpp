#include "common/error.h"

#include "common/errno_text.h"

Error operation_error(std::string_view op, std::string_view path, std::string_view what) {
  // One allocation of the exact size: a path may be as large as a value.
  std::string text;
  text.reserve(op.size() + 1 + path.size() + 2 + what.size());
  text += op;
  if (!text.empty() && !path.empty()) text += ' ';
  text += path;
  if (!text.empty()) text += ": ";
  text += what;
  return Error{std::move(text)};
}

Error system_error(std::string_view op, std::string_view path, int err) {
  return operation_error(op, path, errno_description(err));
}
