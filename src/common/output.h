// Writing the program's own lines: the operands are joined by one space, a
// line feed is appended, and the whole line goes out in a single write(2)
// call whenever the kernel takes it whole, unbuffered, so that it never
// interleaves with a child's output.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

std::string format_line(std::initializer_list<std::string_view> operands);

// Writes all of data: the rest after a short write, again after EINTR, and
// after waiting with poll where a non-blocking descriptor is full (EAGAIN).
// Any other failure ends it silently.
void write_all(int fd, std::string_view data);

// Failures of the write are deliberately passed over.
void write_line(int fd, std::initializer_list<std::string_view> operands);

inline void print_line(std::initializer_list<std::string_view> operands) {
  write_line(1, operands);
}
