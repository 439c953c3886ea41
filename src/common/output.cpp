#include "common/output.h"

#include <unistd.h>

std::string format_line(std::initializer_list<std::string_view> operands) {
  std::string line;
  bool first = true;
  for (std::string_view operand : operands) {
    if (!first) line += ' ';
    line += operand;
    first = false;
  }
  line += '\n';
  return line;
}

void write_line(int fd, std::initializer_list<std::string_view> operands) {
  std::string line = format_line(operands);
  [[maybe_unused]] ssize_t written = ::write(fd, line.data(), line.size());
}
