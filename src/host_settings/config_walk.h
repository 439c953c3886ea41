// The walk over one top-level configuration file and the files it
// includes, in order, each through the reader of its level of Include,
// handing a consumer the lines that it asks for. The walk owns what every
// reading of the configuration shares: the readers and their buffers, the
// read budget, the directory listings, the bounds on files and nesting,
// the errors of Include and Match, and where a load failed. A consumer has
// per-level data `Level` and these, called with the file's frame:
//   LinesWanted wanted(Frame&)                  before each line
//   void opened(Frame&, const Frame* including) a file is open
//   void closed(Frame&)                         a file has ended
//   void host(Frame&, const LineOfInterest&)    a Host line
//   void setting(Frame&, Setting, std::string_view value)
// A template, so that the calls for each line are inlined.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/utf8.h"
#include "host_settings/config_line.h"
#include "host_settings/config_pass.h"
#include "host_settings/include_files.h"
#include "host_settings/line_reader.h"

// The file open at one level of Include, and its reader, whose buffer the
// next file at that level reads through.
template <typename Level>
struct WalkFrame {
  WalkFrame(size_t buffer_size, LineWalk walk) : reader(buffer_size, walk) {}
  LineReader reader;
  int level = 0;
  IncludedFiles includes;  // of the Include line being read
  size_t next_include = 0;
  Level data;
};

template <typename Consumer>
class ConfigWalk {
 public:
  using Frame = WalkFrame<typename Consumer::Level>;

  ConfigWalk(Consumer& c, const ConfigPaths& p, const LoadLimits& l, LoadFailure* f)
      : consumer_(c), paths_(p), limits_(l), failure_(f), budget_{l.max_bytes} {}

  // Reads a top-level file, which may be missing, and what it includes.
  [[nodiscard]] MaybeError read_file(const std::string& path);

 private:
  MaybeError open(const std::string& path, const Frame* including, Absent absent);
  MaybeError include(Frame& frame, std::string_view value);
  MaybeError line(Frame& frame, const LineOfInterest& line);
  // Notes where the load failed: in a top-level file that cannot be
  // opened, or at the frame's current line.
  Error failed(const std::string& file, Error err) const {
    if (failure_) *failure_ = {file, 0};
    return err;
  }
  Error failed(const Frame& frame, Error err) const {
    if (failure_) *failure_ = {frame.reader.path(), frame.reader.line_number()};
    return err;
  }

  Consumer& consumer_;
  const ConfigPaths& paths_;
  const LoadLimits& limits_;
  LoadFailure* const failure_;
  ReadBudget budget_;
  DirectoryListings listings_;
  std::vector<std::unique_ptr<Frame>> frames_;  // by level; kept for their buffers
  size_t depth_ = 0;                            // the open ones
  uint32_t files_ = 0;                          // opened
};

template <typename Consumer>
MaybeError ConfigWalk<Consumer>::open(const std::string& path, const Frame* including, Absent absent) {
  const int level = including ? including->level + 1 : 0;
  if (frames_.size() <= static_cast<size_t>(level))
    frames_.push_back(std::make_unique<Frame>(limits_.buffer_size, limits_.walk));
  Frame& frame = *frames_[static_cast<size_t>(level)];
  if (MaybeError err = frame.reader.open(path, absent, budget_)) return err;
  if (!frame.reader.is_open()) return std::nullopt;  // absent, and that is allowed
  if (++files_ > limits_.max_files) {
    frame.reader.close();
    return Error{"more than " + std::to_string(limits_.max_files) + " configuration files"};
  }
  frame.level = level;
  frame.includes.clear();
  frame.next_include = 0;
  depth_ = static_cast<size_t>(level) + 1;
  consumer_.opened(frame, including);
  return std::nullopt;
}

template <typename Consumer>
MaybeError ConfigWalk<Consumer>::include(Frame& frame, std::string_view value) {
  if (frame.level >= kMaxIncludeLevel) return operation_error("", frame.reader.path(), "Include nested too deeply");
  // Decoded: a path named without wildcards is taken as it reads.
  const std::string paths_named = sanitize_utf8(config_value(value));
  frame.next_include = 0;
  return included_files(paths_named, frame.reader.path(), paths_.home, listings_, frame.includes);
}

template <typename Consumer>
MaybeError ConfigWalk<Consumer>::line(Frame& frame, const LineOfInterest& line) {
  switch (line.keyword) {
    case Keyword::host: consumer_.host(frame, line); break;
    case Keyword::include: return include(frame, line.value);
    case Keyword::match: return operation_error("", frame.reader.path(), "Match is not supported");
    case Keyword::other: break;
    default: consumer_.setting(frame, static_cast<Setting>(line.keyword), line.value);
  }
  return std::nullopt;
}

template <typename Consumer>
MaybeError ConfigWalk<Consumer>::read_file(const std::string& path) {
  // A top-level file may be missing; a file an Include line names without
  // wildcards may be missing too, or lie below something that is no
  // directory; a file a wildcard found exists, so failing to open it fails.
  if (MaybeError err = open(path, nullptr, Absent::no_such_file)) return failed(path, std::move(*err));
  LineOfInterest next;
  while (depth_ > 0) {
    Frame& frame = *frames_[depth_ - 1];
    if (frame.next_include < frame.includes.size()) {
      const size_t i = frame.next_include++;
      // A failure is the Include line's, the frame's current line.
      if (MaybeError err =
              open(frame.includes.paths[i], &frame, frame.includes.found[i] ? Absent::fails : Absent::nothing_there))
        return failed(frame, std::move(*err));
      continue;
    }
    switch (frame.reader.next(consumer_.wanted(frame), next)) {
      case LineReader::failed: return failed(frame, frame.reader.take_failure());
      case LineReader::end_of_file:
        frame.reader.close();
        --depth_;
        consumer_.closed(frame);
        continue;
      case LineReader::line: break;
    }
    if (MaybeError err = line(frame, next)) return failed(frame, std::move(*err));
  }
  return std::nullopt;
}
