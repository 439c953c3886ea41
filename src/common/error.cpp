#include "common/error.h"

#include "common/errno_text.h"

Error system_error(std::string_view op, std::string_view path, int err) {
  std::string text(op);
  if (!text.empty() && !path.empty()) text += ' ';
  text += path;
  if (!text.empty()) text += ": ";
  return Error{text + errno_description(err)};
}
