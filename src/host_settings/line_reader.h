// Reading one configuration file a line at a time, through a buffer of its
// own, and giving only the lines that can change what a pass finds: Host,
// Include and Match lines, and settings of the keywords asked for. Every
// other line (blank lines, comments, other keywords) is passed over where
// it lies in the buffer. A file is read once, in order, and never held
// whole; only a line longer than the buffer that can matter is copied out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "host_settings/config_line.h"
#include "host_settings/config_pass.h"
#include "host_settings/host_pattern.h"

// When a file that cannot be opened counts as no file rather than a
// failure: never; when open finds nothing by that name (ENOENT); or when
// nothing at all is there, not even a dangling link (lstat fails too).
enum class Absent { fails, no_such_file, nothing_there };

// What all the files of a load may read together.
struct ReadBudget {
  uint64_t max_bytes;
  uint64_t read = 0;
};

struct LineOfInterest {
  Keyword keyword;
  std::string_view value;  // after the keyword and its separator, to the end of the line (comment included)
  bool applies = false;    // for a Host line: whether it takes in the alias
};

// Which lines a call of LineReader::next gives.
struct LinesWanted {
  // Settings count only where this has bit (1 << s) for Setting s; Include
  // and Match lines always do.
  unsigned settings = 0;
  // Host lines are tested against the alias (none applies without one).
  // Only a Host line whose verdict differs from `applies`, the verdict of
  // the section being read, is given, unless every one is asked for.
  const PreparedAlias* alias = nullptr;
  bool applies = false;
  bool every_host_line = false;
};

class LineReader {
 public:
  explicit LineReader(size_t buffer_size, LineWalk walk = LineWalk::bits);
  ~LineReader() { close(); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens a configuration file: it must be a regular file that fits in what
  // the budget has left. A file that `absent` lets be missing leaves the
  // reader closed, with no error. The buffer, made with the reader, is kept
  // from file to file.
  [[nodiscard]] MaybeError open(const std::string& path, Absent absent, ReadBudget& budget);
  void close();
  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  uint64_t size() const { return size_; }  // of the open file, as fstat gave it

  enum Status { line, end_of_file, failed };
  // The next line that can matter, of those `wanted` names. `failed`
  // leaves the error for take_failure. The line's text lasts until the
  // next call.
  [[nodiscard]] Status next(const LinesWanted& wanted, LineOfInterest& out);
  Error take_failure() { return std::move(failure_).value_or(Error{}); }
  // The number, from 1, of the last line given, or of the line being read
  // when reading failed; 0 when the file cannot be read again to count.
  uint64_t line_number() const;

 private:
  bool fill();
  bool skip_rest_of_line();
  bool append_to_line_feed();
  template <LineWalk walk>
  bool scan(const LinesWanted& wanted, LineOfInterest& out);
  bool counts_line(const LinesWanted& wanted, Keyword guess, size_t k, size_t lf, LineOfInterest& out) const;
  std::optional<Status> long_line(const LinesWanted& wanted, LineOfInterest& out);
  uint64_t offset_of(size_t at) const { return read_ - (end_ - at); }

  const size_t capacity_;
  const LineWalk walk_;
  std::unique_ptr<char[]> bytes_;                  // not zero-filled: only what a read wrote is used
  std::vector<uint64_t> line_feeds_, non_blanks_;  // over [0, end_), see byte_search.h
  size_t pos_ = 0, end_ = 0;                       // the bytes not scanned yet
  std::string long_line_;

  int fd_ = -1;
  std::string path_;
  uint64_t size_ = 0;  // from fstat
  uint64_t read_ = 0;
  bool at_end_ = false;
  ReadBudget* budget_ = nullptr;
  MaybeError failure_;
  uint64_t line_offset_ = 0;  // where that line begins in the file
};
