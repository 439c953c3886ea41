#include "common/error.h"

#include "common/errno_text.h"

Error operation_error(std::string_view op, std::string_view path, std::string_view what) {
  std::string text(op);
  if (!text.empty() && !path.empty()) text += ' ';
  text += path;
  if (!text.empty()) text += ": ";
  text += what;
  return Error{text};
}

Error system_error(std::string_view op, std::string_view path, int err) {
  return operation_error(op, path, errno_description(err));
}
