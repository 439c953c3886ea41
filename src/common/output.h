// Writing the program's own lines: the operands are joined by one space, a
// line feed is appended, and the whole line goes out in a single writev(2)
// call whenever the kernel takes it whole, unbuffered, so that it never
// interleaves with a child's output. The line is gathered from the operands
// where they lie: writing copies and allocates nothing. The rest of a short
// write follows, also after EINTR, and after waiting with poll where a
// non-blocking descriptor is full (EAGAIN); any other failure of the write is
// deliberately passed over.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

void write_line(int fd, std::initializer_list<std::string_view> operands);

// Many lines, each with a line feed appended, copied into a buffer of 64 KiB
// that goes out whenever it is full: a listing of a hundred thousand lines
// costs about fifty calls, not one per line, and no array of pieces as long
// as the list. A line that does not fit the buffer goes out from where it
// lies.
void write_lines(int fd, const std::vector<std::string_view>& lines);

// One line gathered from pieces that are joined as they are, without
// spaces; the line feed is appended.
void write_pieces(int fd, const std::vector<std::string_view>& pieces);

// write_line to standard output.
void print_line(std::initializer_list<std::string_view> operands);
