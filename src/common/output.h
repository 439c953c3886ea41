// Writing the program's own lines: the operands are joined by one space, a
// line feed is appended, and the whole line goes out in a single write(2)
// call, unbuffered, so that it never interleaves with a child's output.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

std::string format_line(std::initializer_list<std::string_view> operands);

// The result of the write is deliberately not examined.
void write_line(int fd, std::initializer_list<std::string_view> operands);

inline void print_line(std::initializer_list<std::string_view> operands) {
  write_line(1, operands);
}
