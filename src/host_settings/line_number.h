// The line number of a byte in a file, for reports of where a load failed:
// the reader itself counts no lines, so the file is read again up to it.
#pragma once

#include <cstdint>

// The number, from 1, of the line of the open file fd that holds the byte at
// `offset`: one more than the line feeds before it. 0 when the file cannot
// be read that far.
uint64_t line_number_at(int fd, uint64_t offset);
