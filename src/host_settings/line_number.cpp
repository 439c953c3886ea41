#include "host_settings/line_number.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>

uint64_t line_number_at(int fd, uint64_t offset) {
  // Off the stack, which may be as small as a program that does nothing
  // needs; one search runs at a time.
  static char chunk[16 * 1024];
  uint64_t line = 1;
  uint64_t done = 0;
  while (done < offset) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, offset - done));
    const ssize_t got = ::pread(fd, chunk, want, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 0;
    line += static_cast<uint64_t>(std::count(chunk, chunk + got, '\n'));
    done += static_cast<uint64_t>(got);
  }
  return line;
}
