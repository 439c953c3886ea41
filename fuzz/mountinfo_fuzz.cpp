// The mount-table line decoder. The input serves twice: as a raw line of
// the table, and as a mount point that is escaped the way the kernel writes
// it and put into an otherwise ordinary line.
//
// Checked: a raw line never makes the decoder fail abnormally, a fifth field
// without backslashes comes back unchanged, and an escaped mount point
// decodes to exactly the bytes it was made from.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_util.h"
#include "mounting/mountinfo_line.h"

namespace {

// The kernel's escaping of a mount point in mountinfo: space, tab, line feed
// and backslash as a backslash and three octal digits.
std::string escape(std::string_view path) {
  std::string out;
  for (const char c : path) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
      const auto byte = static_cast<unsigned char>(c);
      out += '\\';
      out += static_cast<char>('0' + (byte >> 6));
      out += static_cast<char>('0' + ((byte >> 3) & 7));
      out += static_cast<char>('0' + (byte & 7));
    } else {
      out += c;
    }
  }
  return out;
}

// The fifth space-separated field, or nullopt with fewer fields.
std::optional<std::string_view> fifth_field(std::string_view line) {
  size_t start = 0;
  for (int field = 1; field < 5; ++field) {
    const size_t space = line.find(' ', start);
    if (space == std::string_view::npos) return std::nullopt;
    start = space + 1;
  }
  return line.substr(start, line.find(' ', start) - start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::optional<std::string> raw = decode_mount_point(input);
  const std::optional<std::string_view> field = fifth_field(input);
  check(field.has_value() || !raw.has_value());
  if (field && field->find('\\') == std::string_view::npos) check(raw == std::string(*field));
  if (raw) check(raw->size() <= field->size());

  const std::string line =
      "36 35 98:0 " + escape(input) + " " + escape(input) + " rw,noatime master:1 - ext3 /dev/root rw";
  const std::optional<std::string> decoded = decode_mount_point(line);
  check(decoded.has_value() && *decoded == input);
  return 0;
}
