#include "host_settings/config_pass.h"

#include <algorithm>
#include <climits>

#include "common/utf8.h"
#include "host_settings/config_line.h"
#include "host_settings/config_walk.h"
#include "host_settings/host_pattern.h"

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

// The consumer of the walk for one alias.
struct Pass {
  // What the pass keeps for the file open at one level of Include.
  struct Level {
    // Searched: the Include lines that led here stood in sections that
    // apply. A file is read whether or not it is searched.
    bool searched = true;
    bool applies = true;  // the current section applies to the alias
    // For AliasNotes alone: whether the current section takes in the alias
    // (`applies` stops telling once nothing is searched for), and the
    // nearest file whose Include, in a section that does not, led here.
    bool takes_alias = true;
    std::string hidden_by;
  };
  using Frame = WalkFrame<Level>;

  Pass(std::string_view a, const PassNotes& n) : notes(n), alias(prepare_alias(a)) {}

  // The lines that count in the frame now: the settings still searched for
  // there, if its section applies, and the Host lines that change whether a
  // section applies. Once nothing is searched for in the frame, no section
  // applies, and no Host line is tested.
  LinesWanted wanted(Frame& frame) const {
    unsigned searched = 0;
    if (frame.data.searched)
      for (size_t s = 0; s < kSettings; ++s)
        if (searches[s].ended > frame.level) searched |= 1u << s;
    if (searched == 0) frame.data.applies = false;
    return {.settings = frame.data.applies ? searched : 0,
            .alias = searched != 0 ? &alias : nullptr,
            .applies = frame.data.applies,
            .every_host_line = notes.host_lines != nullptr || notes.alias != nullptr};
  }

  void opened(Frame& frame, const Frame* including) const {
    Level& l = frame.data;
    l.searched = including == nullptr || (including->data.searched && including->data.applies);
    l.applies = true;
    if (!notes.alias) return;
    if (!including) notes.alias->any_file = true;
    l.takes_alias = true;
    l.hidden_by = !including                    ? std::string()
                  : including->data.takes_alias ? including->data.hidden_by
                                                : including->reader.path();
  }

  void closed(const Frame& frame) {
    for (Search& s : searches)
      if (s.ended == frame.level) s.ended = kOpen;
  }

  void host(Frame& frame, const LineOfInterest& line) const {
    // The patterns keep their trailing white space: only spaces separate.
    if (notes.host_lines) notes.host_lines->emplace_back(raw_value(line.value));
    if (notes.alias) note_host(frame, raw_value(line.value));
    frame.data.applies = line.applies;  // tested by the reader
  }

  void setting(const Frame& frame, Setting s, std::string_view value) {
    const std::string_view v = config_value(value);
    if (v.empty()) {
      searches[s].ended = frame.level;
      return;
    }
    searches[s].value = sanitize_utf8(v);
    searches[s].ended = 0;
    if (notes.alias)
      (system ? notes.alias->system : notes.alias->user)[s] = {frame.reader.path(), frame.reader.line_number()};
  }

  // The values found in the file just read; the searches of the settings
  // it gave nothing for start again in the next.
  void collect(HostSettings& answers) {
    for (size_t i = 0; i < kSettings; ++i) {
      answers[i] = std::move(searches[i].value);  // a value may be as large as the files
      searches[i].value.clear();
      searches[i].ended = answers[i].empty() ? kOpen : 0;
    }
    system = true;
  }

 private:
  void note_host(Frame& frame, std::string_view patterns) const {
    frame.data.takes_alias = host_patterns_apply(patterns, alias);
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
    if (n.hidden_in.empty() && !frame.data.hidden_by.empty()) {
      n.hidden_in = frame.reader.path();
      n.included_by = frame.data.hidden_by;
    }
  }

  const PassNotes& notes;
  const PreparedAlias alias;
  std::array<Search, kSettings> searches;
  bool system = false;  // reading the system file
};

}  // namespace

Result<FoundSettings> find_settings(const ConfigPaths& paths, std::string_view alias, const LoadLimits& limits,
                                    const PassNotes& notes) {
  FoundSettings found;
  Pass pass(alias, notes);
  ConfigWalk<Pass> walk(pass, paths, limits, notes.failure);
  if (MaybeError err = walk.read_file(paths.user_file)) return *err;
  pass.collect(found.user);
  if (MaybeError err = walk.read_file(paths.system_file)) return *err;
  pass.collect(found.system);
  return found;
}
