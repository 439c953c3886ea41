#include "host_settings/config_pass.h"

#include <algorithm>
#include <climits>

#include "common/utf8.h"
#include "host_settings/config_line.h"
#include "host_settings/host_line.h"
#include "host_settings/include_files.h"
#include "host_settings/line_number.h"
#include "host_settings/line_reader.h"

namespace {

constexpr int kOpen = INT_MAX;

// A key being searched for. `ended` is the level of the outermost open file
// whose search has ended, kOpen while none has: a setting counts only in a
// file deeper than none that has ended. A value that is not empty ends the
// search at level 0, the file being searched; an empty one only in its own
// file, since an including file searches on after it.
struct Search {
  KeywordTarget key;
  std::string value;
  int ended = kOpen;
};

struct Frame {
  ConfigFileHandle file;
  int level = 0;
  // Searched: the Include lines that led here stood in sections that apply.
  // A file is read whether or not it is searched.
  bool searched = true;
  bool applies = true;  // the current section applies to the alias
  std::vector<IncludedFile> includes;  // of the Include line being read
  size_t next_include = 0;
};

const KeywordTarget kHost("host"), kInclude("include"), kMatch("match");

struct Pass {
  Pass(const ConfigPaths& p, std::string_view a, const LoadLimits& l, const PassNotes& n)
      : paths(p), limits(l), notes(n), alias(prepare_alias(a)), buffer(l.buffer_size, l.max_bytes) {
    frames.reserve(kMaxIncludeLevel + 1);
  }
  ~Pass() {
    for (Frame& frame : frames) close_config_file(frame.file);
  }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

  MaybeError read_file(const std::string& path);

  const ConfigPaths& paths;
  const LoadLimits& limits;
  const PassNotes& notes;
  const PreparedAlias alias;
  std::vector<Search> searches;

 private:
  MaybeError open(const std::string& path, const Frame* including, Absent absent);
  // Out of line: inlined into read_file, its string costs the loop over the
  // lines 6% more instructions.
  [[gnu::noinline]] MaybeError include(Frame& frame, const LineRead& read);
  void host(Frame& frame, const LineRead& read) const;
  void setting(const Frame& frame, const LineRead& read);
  bool searching(const Frame& frame) const;
  bool collecting(const Frame& frame) const { return frame.applies && searching(frame); }
  bool wanted(const Frame& frame) const;
  bool needs_whole(Frame& frame, const LineRead& head) const;
  MaybeError read_failure() { return std::move(buffer.failure); }
  Error failed(const std::string& file, Error err) const;
  Error failed(const Frame& frame, uint64_t at, Error err) const;
  // Where in the frame's file the next line begins.
  uint64_t next_line_offset(const Frame& frame) const { return frame.file.read - (buffer.end - buffer.begin); }

  ReadBuffer buffer;
  DirectoryListings listings;
  std::vector<Frame> frames;
  uint32_t files = 0;  // opened
  Keyword key;   // the current line's keyword
};

Error match_error(const Frame& frame) { return operation_error("", frame.file.path, "Match is not supported"); }

// Notes where the load failed, for a caller that asked: in a top-level file
// that cannot be opened, or at the line of the frame's file that holds the
// byte at `at`.
Error Pass::failed(const std::string& file, Error err) const {
  if (notes.failure) *notes.failure = {file, 0};
  return err;
}

Error Pass::failed(const Frame& frame, uint64_t at, Error err) const {
  if (notes.failure) *notes.failure = {frame.file.path, line_number_at(frame.file.fd, at)};
  return err;
}

// Whether some key is still searched for in the frame.
bool Pass::searching(const Frame& frame) const {
  return frame.searched && std::ranges::any_of(searches, [&](const Search& s) { return s.ended > frame.level; });
}

// Whether the current setting line is one to take a value from.
bool Pass::wanted(const Frame& frame) const {
  return frame.searched && frame.applies &&
         std::ranges::any_of(searches, [&](const Search& s) { return s.ended > frame.level && s.key.is(key); });
}

MaybeError Pass::open(const std::string& path, const Frame* including, Absent absent) {
  Result<ConfigFileHandle> opened = open_config_file(path, buffer, absent);
  if (opened.err) return opened.err;
  if (opened.value.fd < 0) return std::nullopt;  // absent, and that is allowed
  Frame frame;
  frame.file = std::move(opened.value);
  if (including) {
    frame.level = including->level + 1;
    frame.searched = including->searched && including->applies;
  }
  if (++files > limits.max_files) {
    close_config_file(frame.file);
    return Error{"more than " + std::to_string(limits.max_files) + " configuration files"};
  }
  frames.push_back(std::move(frame));
  return std::nullopt;
}

MaybeError Pass::include(Frame& frame, const LineRead& read) {
  if (frame.level >= kMaxIncludeLevel) return operation_error("", frame.file.path, "Include nested too deeply");
  // Decoded: a path named without wildcards is taken as it reads.
  const std::string value = sanitize_utf8(config_value(read.text, read.line));
  if (MaybeError err = included_files(value, frame.file.path, paths.home, listings, frame.includes)) return err;
  frame.next_include = 0;
  if (!frame.includes.empty()) set_aside(buffer, frame.file);
  return std::nullopt;
}

void Pass::host(Frame& frame, const LineRead& read) const {
  if (notes.host_lines) notes.host_lines->emplace_back(raw_value(read.text, read.line));
  // Once nothing is searched for here, no section applies.
  frame.applies = searching(frame);
  if (!frame.applies) return;
  // The patterns keep their trailing white space: only spaces separate.
  frame.applies = host_patterns_apply(raw_value(read.text, read.line), alias);
}

void Pass::setting(const Frame& frame, const LineRead& read) {
  const std::string_view value = config_value(read.text, read.line);
  for (Search& s : searches) {
    if (s.ended <= frame.level || !s.key.is(key)) continue;
    if (value.empty()) {
      s.ended = frame.level;
    } else {
      s.value = sanitize_utf8(value);
      s.ended = 0;
    }
  }
}

// For a line longer than the buffer: whether it must be read whole, from
// as much of it as the buffer holds.
bool Pass::needs_whole(Frame& frame, const LineRead& head) const {
  const ConfigLine& line = head.line;
  if (line.comment) return false;
  if (line.keyword_end == head.text.size()) {
    // The keyword goes on past the buffer. Folding makes it at most three
    // times shorter, so beyond that it can be no keyword of interest.
    size_t longest = kInclude.text.size();
    for (const Search& s : searches) longest = std::max(longest, s.key.text.size());
    return line.keyword_end - line.keyword <= 3 * longest;
  }
  if (kHost.is(key)) {
    if (notes.host_lines || searching(frame)) return true;
    frame.applies = false;
    return false;
  }
  return kInclude.is(key) || kMatch.is(key) || wanted(frame);
}

MaybeError Pass::read_file(const std::string& path) {
  // A top-level file may be missing; a file an Include line names without
  // wildcards may be missing too, or lie below something that is no
  // directory; a file a wildcard found exists, so failing to open it fails.
  if (MaybeError err = open(path, nullptr, Absent::no_such_file)) return failed(path, std::move(*err));
  LineRead read;
  while (!frames.empty()) {
    Frame& frame = frames.back();
    if (frame.next_include < frame.includes.size()) {
      const IncludedFile& next = frame.includes[frame.next_include++];
      // May add a frame, so `frame` is not used after it.
      // A failure is the Include line's, the last line read before the
      // frame's bytes were set aside.
      if (MaybeError err = open(next.path, &frame, next.found ? Absent::fails : Absent::nothing_there))
        return failed(frame, frame.file.read - frame.file.set_aside - 1, std::move(*err));
      continue;
    }
    if (!frame.includes.empty()) {
      frame.includes.clear();
      take_back(buffer, frame.file);
    }
    // Where no keyword is searched for, only Host, Include and Match lines
    // do anything.
    if (!collecting(frame))
      buffer.begin = skip_plain_lines(std::string_view(buffer.bytes.get(), buffer.end), buffer.begin);
    LineRead::Status status = next_config_line(buffer, frame.file, key, read);
    if (status == LineRead::too_long)
      status = needs_whole(frame, read) ? take_long_line(buffer, frame.file, key, read)
                                        : skip_long_line(buffer, frame.file);
    if (status == LineRead::failed) return failed(frame, next_line_offset(frame), read_failure().value_or(Error{}));
    if (status == LineRead::end_of_file) {
      close_config_file(frame.file);
      for (Search& s : searches)
        if (s.ended == frame.level) s.ended = kOpen;
      frames.pop_back();
      continue;
    }
    if (!read.line.entry) continue;  // also a long line skipped
    // Most lines set some other keyword, whose length tells.
    if (key.size == 4 && kHost.is(key)) {
      host(frame, read);
    } else if (key.size == 7 && kInclude.is(key)) {
      if (MaybeError err = include(frame, read)) return failed(frame, next_line_offset(frame) - 1, std::move(*err));
    } else if (key.size == 5 && kMatch.is(key)) {
      return failed(frame, next_line_offset(frame) - 1, match_error(frame));
    } else if (wanted(frame)) {
      setting(frame, read);
    }
  }
  return std::nullopt;
}

// The answers of one top-level file; the searches of those it gave nothing
// for start again in the next.
void collect(Pass& pass, HostSettings& answers) {
  for (size_t i = 0; i < kSettings; ++i) {
    Search& s = pass.searches[i];
    answers[i] = std::move(s.value);  // a value may be as large as the files
    s.value.clear();
    s.ended = answers[i].empty() ? kOpen : 0;
  }
}

}  // namespace

Result<FoundSettings> find_settings(const ConfigPaths& paths, std::string_view alias, const LoadLimits& limits,
                                    const PassNotes& notes) {
  FoundSettings found;
  Pass pass(paths, alias, limits, notes);
  for (const std::string_view key : kSettingKeys) pass.searches.push_back({KeywordTarget(key), "", kOpen});
  if (MaybeError err = pass.read_file(paths.user_file)) return *err;
  collect(pass, found.user);
  if (MaybeError err = pass.read_file(paths.system_file)) return *err;
  collect(pass, found.system);
  return found;
}
