// Reading configuration files a line at a time through one buffer that a
// whole load shares. A file is read once, in order, and never held whole:
// lines are scanned where they lie in the buffer. A line longer than the
// buffer is either skipped or copied out whole, as its reader decides from
// its beginning. While a file reads the files it includes, the bytes it has
// read but not scanned wait in `set_aside`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"
#include "host_settings/config_line.h"

struct ReadBuffer {
  ReadBuffer(size_t capacity, uint64_t max_bytes);

  std::unique_ptr<char[]> bytes;  // not zero-filled: only what a read wrote is used
  size_t capacity;
  size_t begin = 0, end = 0;  // the current file's bytes not scanned yet
  std::string set_aside;      // those of the files that include it, outermost first
  std::string long_line;
  uint64_t bytes_read = 0;  // by the whole load
  uint64_t max_bytes;
  MaybeError failure;  // of the last read, when a step gives `failed`
};

struct ConfigFileHandle {
  int fd = -1;
  std::string path;
  uint64_t size = 0;  // from fstat
  uint64_t read = 0;
  bool at_end = false;
  size_t set_aside = 0;  // its bytes in ReadBuffer::set_aside
};

// When a file that cannot be opened counts as no file rather than a
// failure: never; when open finds nothing by that name (ENOENT); or when
// nothing at all is there, not even a dangling link (lstat fails too).
enum class Absent { fails, no_such_file, nothing_there };

// Opens a configuration file: it must be a regular file that fits in what
// the load may still read. A file that `absent` lets be missing gives a
// handle that is not open (fd -1).
Result<ConfigFileHandle> open_config_file(const std::string& path, const ReadBuffer& buffer, Absent absent);
void close_config_file(ConfigFileHandle& file);

struct LineRead {
  enum Status { whole, too_long, end_of_file, failed };
  // For `whole`, the line; for `too_long`, as much as fills the buffer, and
  // then skip_long_line or take_long_line must follow.
  ConfigLine line;
  std::string_view text;  // what the positions in `line` refer to
};

// Scans the next line of the file; `key` as scan_config_line gives it.
// `failed` leaves the error in buffer.failure.
inline LineRead::Status next_config_line(ReadBuffer& buffer, ConfigFileHandle& file, Keyword& key,
                                         LineRead& out);
// Passes over the rest of a line that was too long.
LineRead::Status skip_long_line(ReadBuffer& buffer, ConfigFileHandle& file);
// Reads the rest of a line that was too long into buffer.long_line, and
// scans it whole.
LineRead::Status take_long_line(ReadBuffer& buffer, ConfigFileHandle& file, Keyword& key, LineRead& out);

// Keeps the file's unscanned bytes aside while the buffer reads others.
void set_aside(ReadBuffer& buffer, ConfigFileHandle& file);
void take_back(ReadBuffer& buffer, ConfigFileHandle& file);

// Scans the line at the start of the unscanned bytes, and passes over it
// when they hold it whole.
inline bool scan_buffered_line(ReadBuffer& b, const ConfigFileHandle& f, Keyword& key, LineRead& out) {
  out.text = std::string_view(b.bytes.get(), b.end);
  out.line = scan_config_line(out.text, b.begin, f.at_end, key);
  if (out.line.complete) b.begin = out.line.next;
  return out.line.complete;
}

// next_config_line when the buffer does not hold the whole next line.
LineRead::Status next_config_line_after_reading(ReadBuffer& buffer, ConfigFileHandle& file, Keyword& key,
                                                LineRead& out);

inline LineRead::Status next_config_line(ReadBuffer& b, ConfigFileHandle& f, Keyword& key, LineRead& out) {
  if (b.begin < b.end && scan_buffered_line(b, f, key, out)) return LineRead::whole;
  return next_config_line_after_reading(b, f, key, out);
}
