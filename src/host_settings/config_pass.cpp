#include "host_settings/config_pass.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "common/utf8.h"
#include "host_settings/config_line.h"
#include "host_settings/host_line.h"
#include "host_settings/include_files.h"
#include "host_settings/line_reader.h"

namespace {

constexpr int kOpen = INT_MAX;

// The search for one setting. `ended` is the level of the outermost open
// file whose search has ended, kOpen while none has: a setting counts only
// in a file deeper than none that has ended. A value that is not empty ends
// the search at level 0, the file being searched; an empty one only in its
// own file, since an including file searches on after it.
struct Search {
  std::string value;
  int ended = kOpen;
};

// The file open at one level of Include, and its reader, whose buffer the
// next file at that level reads through.
struct Frame {
  Frame(size_t buffer_size, LineWalk walk) : reader(buffer_size, walk) {}
  LineReader reader;
  int level = 0;
  // Searched: the Include lines that led here stood in sections that apply.
  // A file is read whether or not it is searched.
  bool searched = true;
  bool applies = true;     // the current section applies to the alias
  IncludedFiles includes;  // of the Include line being read
  size_t next_include = 0;
  // For AliasNotes alone: whether the current section takes in the alias
  // (`applies` stops telling once nothing is searched for), and the
  // nearest file whose Include, in a section that does not, led here.
  bool takes_alias = true;
  std::string hidden_by;
};

struct Pass {
  Pass(const ConfigPaths& p, std::string_view a, const LoadLimits& l, const PassNotes& n)
      : paths(p), limits(l), notes(n), alias(prepare_alias(a)), budget{l.max_bytes} {}

  MaybeError read_file(const std::string& path);
  // The values found in the file just read; the searches of the settings
  // it gave nothing for start again in the next.
  void collect(HostSettings& answers);

 private:
  MaybeError open(const std::string& path, const Frame* including, Absent absent);
  MaybeError include(Frame& frame, std::string_view value);
  void host(Frame& frame, const LineOfInterest& line) const;
  void setting(const Frame& frame, Setting s, std::string_view value);
  void note_host(Frame& frame, std::string_view patterns) const;
  LinesWanted wanted(Frame& frame) const;
  Error failed(const std::string& file, Error err) const;
  Error failed(const Frame& frame, Error err) const;

  const ConfigPaths& paths;
  const LoadLimits& limits;
  const PassNotes& notes;
  const PreparedAlias alias;
  std::array<Search, kSettings> searches;
  ReadBudget budget;
  DirectoryListings listings;
  std::vector<std::unique_ptr<Frame>> frames;  // by level; kept for their buffers
  size_t depth = 0;                            // the open ones
  uint32_t files = 0;                          // opened
  bool system = false;                         // reading the system file
};

Error match_error(const Frame& frame) { return operation_error("", frame.reader.path(), "Match is not supported"); }

// Notes where the load failed, for a caller that asked: in a top-level file
// that cannot be opened, or at the frame's current line.
Error Pass::failed(const std::string& file, Error err) const {
  if (notes.failure) *notes.failure = {file, 0};
  return err;
}

Error Pass::failed(const Frame& frame, Error err) const {
  if (notes.failure) *notes.failure = {frame.reader.path(), frame.reader.line_number()};
  return err;
}

// The lines that count in the frame now: the settings still searched for
// there, if its section applies, and the Host lines that change whether a
// section applies. Once nothing is searched for in the frame, no section
// applies, and no Host line is tested.
LinesWanted Pass::wanted(Frame& frame) const {
  unsigned searched = 0;
  if (frame.searched)
    for (size_t s = 0; s < kSettings; ++s)
      if (searches[s].ended > frame.level) searched |= 1u << s;
  if (searched == 0) frame.applies = false;
  return {.settings = frame.applies ? searched : 0,
          .alias = searched != 0 ? &alias : nullptr,
          .applies = frame.applies,
          .every_host_line = notes.host_lines != nullptr || notes.alias != nullptr};
}

MaybeError Pass::open(const std::string& path, const Frame* including, Absent absent) {
  const int level = including ? including->level + 1 : 0;
  if (frames.size() <= static_cast<size_t>(level))
    frames.push_back(std::make_unique<Frame>(limits.buffer_size, limits.walk));
  Frame& frame = *frames[static_cast<size_t>(level)];
  if (MaybeError err = frame.reader.open(path, absent, budget)) return err;
  if (!frame.reader.is_open()) return std::nullopt;  // absent, and that is allowed
  if (++files > limits.max_files) {
    frame.reader.close();
    return Error{"more than " + std::to_string(limits.max_files) + " configuration files"};
  }
  frame.level = level;
  frame.searched = including == nullptr || (including->searched && including->applies);
  frame.applies = true;
  frame.includes.clear();
  frame.next_include = 0;
  if (notes.alias) {
    if (!including) notes.alias->any_file = true;
    frame.takes_alias = true;
    frame.hidden_by = !including               ? std::string()
                      : including->takes_alias ? including->hidden_by
                                               : including->reader.path();
  }
  depth = static_cast<size_t>(level) + 1;
  return std::nullopt;
}

MaybeError Pass::include(Frame& frame, std::string_view value) {
  if (frame.level >= kMaxIncludeLevel) return operation_error("", frame.reader.path(), "Include nested too deeply");
  // Decoded: a path named without wildcards is taken as it reads.
  const std::string paths_named = sanitize_utf8(config_value(value));
  frame.next_include = 0;
  return included_files(paths_named, frame.reader.path(), paths.home, listings, frame.includes);
}

void Pass::host(Frame& frame, const LineOfInterest& line) const {
  // The patterns keep their trailing white space: only spaces separate.
  if (notes.host_lines) notes.host_lines->emplace_back(raw_value(line.value));
  if (notes.alias) note_host(frame, raw_value(line.value));
  frame.applies = line.applies;  // tested by the reader
}

void Pass::note_host(Frame& frame, std::string_view patterns) const {
  frame.takes_alias = host_patterns_apply(patterns, alias);
  // Named as it is: a piece between spaces that is the alias, which is no
  // negation and holds no wildcard.
  const std::string_view name = alias.bytes;
  if (name.empty() || name.front() == '!' || name.find_first_of("*?") != std::string_view::npos) return;
  bool named = false;
  for (size_t pos = 0; pos <= patterns.size() && !named;) {
    const size_t end = std::min(patterns.find(' ', pos), patterns.size());
    named = patterns.substr(pos, end - pos) == name;
    pos = end + 1;
  }
  if (!named) return;
  AliasNotes& n = *notes.alias;
  n.named = true;
  if (n.hidden_in.empty() && !frame.hidden_by.empty()) {
    n.hidden_in = frame.reader.path();
    n.included_by = frame.hidden_by;
  }
}

void Pass::setting(const Frame& frame, Setting s, std::string_view value) {
  const std::string_view v = config_value(value);
  if (v.empty()) {
    searches[s].ended = frame.level;
  } else {
    searches[s].value = sanitize_utf8(v);
    searches[s].ended = 0;
    if (notes.alias)
      (system ? notes.alias->system : notes.alias->user)[s] = {frame.reader.path(), frame.reader.line_number()};
  }
}

MaybeError Pass::read_file(const std::string& path) {
  // A top-level file may be missing; a file an Include line names without
  // wildcards may be missing too, or lie below something that is no
  // directory; a file a wildcard found exists, so failing to open it fails.
  if (MaybeError err = open(path, nullptr, Absent::no_such_file)) return failed(path, std::move(*err));
  LineOfInterest line;
  while (depth > 0) {
    Frame& frame = *frames[depth - 1];
    if (frame.next_include < frame.includes.size()) {
      const size_t next = frame.next_include++;
      // A failure is the Include line's, the frame's current line.
      if (MaybeError err = open(frame.includes.paths[next], &frame,
                                frame.includes.found[next] ? Absent::fails : Absent::nothing_there))
        return failed(frame, std::move(*err));
      continue;
    }
    switch (frame.reader.next(wanted(frame), line)) {
      case LineReader::failed: return failed(frame, frame.reader.take_failure());
      case LineReader::end_of_file:
        frame.reader.close();
        for (Search& s : searches)
          if (s.ended == frame.level) s.ended = kOpen;
        --depth;
        continue;
      case LineReader::line: break;
    }
    switch (line.keyword) {
      case Keyword::host: host(frame, line); break;
      case Keyword::include:
        if (MaybeError err = include(frame, line.value)) return failed(frame, std::move(*err));
        break;
      case Keyword::match: return failed(frame, match_error(frame));
      case Keyword::other: break;
      default: setting(frame, static_cast<Setting>(line.keyword), line.value);
    }
  }
  return std::nullopt;
}

void Pass::collect(HostSettings& answers) {
  for (size_t i = 0; i < kSettings; ++i) {
    answers[i] = std::move(searches[i].value);  // a value may be as large as the files
    searches[i].value.clear();
    searches[i].ended = answers[i].empty() ? kOpen : 0;
  }
  system = true;
}

}  // namespace

Result<FoundSettings> find_settings(const ConfigPaths& paths, std::string_view alias, const LoadLimits& limits,
                                    const PassNotes& notes) {
  FoundSettings found;
  Pass pass(paths, alias, limits, notes);
  if (MaybeError err = pass.read_file(paths.user_file)) return *err;
  pass.collect(found.user);
  if (MaybeError err = pass.read_file(paths.system_file)) return *err;
  pass.collect(found.system);
  return found;
}
