// The configuration read once into what a listing of many aliases needs:
// the literal names of the Host lines, the sections that name each, and
// the settings asked for, with the section and the file each stands in.
// The same walk as a pass for one alias (config_walk.h) reads it, so it
// fails as find_settings fails.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/out_of_memory.h"
#include "host_settings/config_pass.h"

// Calls f with each piece of a Host line's value, split at spaces.
template <typename F>
void for_each_piece(std::string_view patterns, F f) {
  for (size_t pos = 0; pos < patterns.size();) {
    size_t end = patterns.find(' ', pos);
    if (end == std::string_view::npos) end = patterns.size();
    if (end > pos) f(patterns.substr(pos, end - pos));
    pos = end + 1;
  }
}

inline bool is_wildcard(std::string_view piece) {
  return std::any_of(piece.begin(), piece.end(), [](char c) { return c == '*' || c == '?'; });
}

// Names, each once, in order, in one text where each is followed by a line
// feed (no name holds one): a name ends where the next begins, so that it
// takes 4 bytes beside its text, and a listing is that text.
struct NameList {
  std::string text;
  std::vector<uint32_t> ends;  // of each name, its line feed included

  size_t size() const { return ends.size(); }
  std::string_view operator[](size_t id) const {
    const uint32_t begin = id == 0 ? 0 : ends[id - 1];
    return {text.data() + begin, ends[id] - begin - 1};
  }
  void add(std::string_view name) {
    // The read budget keeps the text far below 4 GiB; past that there is no
    // room to index it.
    if (text.size() + name.size() >= UINT32_MAX) out_of_memory();
    text.append(name);
    text += '\n';
    ends.push_back(static_cast<uint32_t>(text.size()));
  }
};

struct ConfigTree {
  static constexpr uint32_t kNone = UINT32_MAX;
  struct File {
    int32_t include_section = -1;  // the section whose Include line named it; -1 for the user and the system file
    uint32_t entries_end = 0;      // entries of the file and of those it includes end here
    bool system = false;           // read below the system file
  };
  // The sections are in the order of their entries: where a section goes on
  // after a file it includes, the rest is a section of its own, of the same
  // Host line.
  struct Section {
    // Before a file's first Host line; a Host line with a negation, with a
    // wildcard.
    enum : uint8_t { implicit = 1, negated = 2, wildcard = 4 };
    uint32_t file = 0;
    uint32_t first_entry = 0;   // its entries end where the next section's begin
    uint32_t patterns = kNone;  // in `patterns`, for a Host line with a negation or a wildcard
    uint8_t flags = 0;
  };
  struct Entry {
    uint8_t setting = 0;
    bool empty = false;
  };

  uint32_t entries_end(uint32_t section) const {
    return section + 1 < sections.size() ? sections[section + 1].first_entry : static_cast<uint32_t>(entries.size());
  }

  unsigned settings = (1u << kSettings) - 1;  // those kept, as TreeWanted::settings
  // Each literal pattern of the Host lines once, in order: a piece without
  // "*", "?" or a leading "!". Names that host patterns compare alike (an
  // invalid byte reads as U+FFFD) are of one class, whose id is that of the
  // first of them.
  NameList names;
  std::unordered_map<uint32_t, uint32_t> classes;          // the names of a class but the first
  std::unordered_map<uint32_t, std::string_view> decoded;  // a class's text as patterns compare it, where not its name
  // The sections whose Host lines name a class: the first by class id (kNone
  // for the other names), the others as (class, section), sorted.
  std::vector<uint32_t> first_section;
  std::vector<std::pair<uint32_t, uint32_t>> more_sections;
  std::vector<std::string_view> patterns;  // the Host lines that need the matcher
  std::vector<File> files;
  std::vector<Section> sections;
  std::vector<Entry> entries;
  std::unordered_map<uint32_t, std::string> kept;  // by entry: the values TreeWanted::kept takes, decoded
  // The texts of the patterns and of the names decoded, which are views
  // into it.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> text;

  uint32_t name_class(uint32_t name) const {
    if (classes.empty()) return name;
    const auto it = classes.find(name);
    return it == classes.end() ? name : it->second;
  }
};

// What a reading keeps of the settings.
struct TreeWanted {
  unsigned settings = (1u << kSettings) - 1;  // bit (1 << s) for each Setting s kept
  // Of the values only whether they are empty, all a listing needs, but for
  // those that `kept` (when not null) takes.
  bool (*kept)(std::string_view value) = nullptr;
};

// Reads the user file, then the system file, with their includes, failing
// as find_settings fails.
Result<ConfigTree> read_config_tree(const ConfigPaths& paths, const LoadLimits& limits, LoadFailure* failure,
                                    const TreeWanted& wanted);
