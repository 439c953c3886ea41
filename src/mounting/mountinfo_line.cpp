#include "mounting/mountinfo_line.h"

namespace {

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// Decodes the escapes of one field; nullopt for a malformed escape.
std::optional<std::string> unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    // The length is tested first, so that the three digits are read only when they lie within the
    // field.
    if (field.size() - i < 4 || !is_octal(field[i + 1]) || !is_octal(field[i + 2]) || !is_octal(field[i + 3]))
      return std::nullopt;
    // \040 gives 0 * 64 + 4 * 8 + 0 = 32, a space; \400 would give 256, which no byte holds.
    const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
    if (value > 0xff) return std::nullopt;
    out += static_cast<char>(value);
    i += 3;
  }
  return out;
}

}  // namespace

std::optional<std::string> decode_mount_point(std::string_view line) {
  size_t start = 0;
  for (int field = 1; field < 5; ++field) {
    const size_t space = line.find(' ', start);
    if (space == std::string_view::npos) return std::nullopt;
    start = space + 1;
  }
  const size_t end = line.find(' ', start);
  return unescape(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::optional<std::string> decode_mount_source(std::string_view line) {
  // The optional fields before the separator hold no " - ": each is
  // "tag[:value]", and the escapes leave no space in a field.
  const size_t separator = line.find(" - ");
  if (separator == std::string_view::npos) return std::nullopt;
  const size_t type_end = line.find(' ', separator + 3);
  if (type_end == std::string_view::npos) return std::nullopt;
  const size_t end = line.find(' ', type_end + 1);
  return unescape(
      line.substr(type_end + 1, end == std::string_view::npos ? std::string_view::npos : end - type_end - 1));
}
