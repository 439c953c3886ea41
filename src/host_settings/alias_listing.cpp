#include "host_settings/alias_listing.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

#include "common/utf8.h"
#include "host_settings/config_line.h"
#include "host_settings/host_line.h"
#include "host_settings/include_files.h"
#include "host_settings/line_reader.h"

namespace {

constexpr unsigned kAllSettings = (1u << kSettings) - 1;

// --- Reading ----------------------------------------------------------------

// The file open at one level of Include, as in a pass: its reader's buffer
// serves the next file at that level.
struct Frame {
  explicit Frame(size_t buffer_size) : reader(buffer_size) {}
  LineReader reader;
  int level = 0;
  uint32_t file = 0;
  uint32_t section = 0;
  bool count_lines = false;  // the current section takes in the alias whose lines are counted
  std::vector<IncludedFile> includes;
  size_t next_include = 0;
};

struct Reading {
  Reading(const ConfigPaths& p, const LoadLimits& l, LoadFailure* f, std::string_view lines_for)
      : paths(p), limits(l), failure(f), budget{l.max_bytes} {
    if (!lines_for.empty()) counted_alias = prepare_alias(lines_for);
  }

  MaybeError read_file(const std::string& path, bool system);
  ConfigTree tree;

 private:
  MaybeError open(const std::string& path, Frame* including, Absent absent, bool system);
  void close(Frame& frame);
  MaybeError include(Frame& frame, std::string_view value);
  void host(Frame& frame, std::string_view value);
  void setting(const Frame& frame, Setting s, std::string_view value);
  void new_section(Frame& frame, int32_t host_line);
  Error failed(const std::string& file, Error err) const;
  Error failed(const Frame& frame, Error err) const;

  const ConfigPaths& paths;
  const LoadLimits& limits;
  LoadFailure* failure;
  std::optional<PreparedAlias> counted_alias;
  ReadBudget budget;
  DirectoryListings listings;
  std::vector<std::unique_ptr<Frame>> frames;  // by level
  size_t depth = 0;
  uint32_t files = 0;
};

Error Reading::failed(const std::string& file, Error err) const {
  if (failure) *failure = {file, 0};
  return err;
}

Error Reading::failed(const Frame& frame, Error err) const {
  if (failure) *failure = {frame.reader.path(), frame.reader.line_number()};
  return err;
}

void Reading::new_section(Frame& frame, int32_t host_line) {
  frame.section = static_cast<uint32_t>(tree.sections.size());
  tree.sections.push_back({frame.file, host_line});
}

MaybeError Reading::open(const std::string& path, Frame* including, Absent absent, bool system) {
  const int level = including ? including->level + 1 : 0;
  if (frames.size() <= static_cast<size_t>(level)) frames.push_back(std::make_unique<Frame>(limits.buffer_size));
  Frame& frame = *frames[static_cast<size_t>(level)];
  if (MaybeError err = frame.reader.open(path, absent, budget)) return err;
  if (!frame.reader.is_open()) return std::nullopt;
  if (++files > limits.max_files) {
    frame.reader.close();
    return Error{"more than " + std::to_string(limits.max_files) + " configuration files"};
  }
  frame.level = level;
  frame.file = static_cast<uint32_t>(tree.files.size());
  ConfigTree::File file{path, -1, -1, 0, system};
  if (including) {
    file.parent = static_cast<int32_t>(including->file);
    file.include_section = static_cast<int32_t>(including->section);
  }
  tree.files.push_back(std::move(file));
  frame.count_lines = counted_alias.has_value();
  frame.includes.clear();
  frame.next_include = 0;
  new_section(frame, -1);
  depth = static_cast<size_t>(level) + 1;
  return std::nullopt;
}

void Reading::close(Frame& frame) {
  frame.reader.close();
  tree.files[frame.file].entries_end = static_cast<uint32_t>(tree.entries.size());
  --depth;
}

MaybeError Reading::include(Frame& frame, std::string_view value) {
  if (frame.level >= kMaxIncludeLevel) return operation_error("", frame.reader.path(), "Include nested too deeply");
  const std::string paths_named = sanitize_utf8(config_value(value));
  frame.next_include = 0;
  return included_files(paths_named, frame.reader.path(), paths.home, listings, frame.includes);
}

void Reading::host(Frame& frame, std::string_view value) {
  const std::string_view patterns = raw_value(value);
  new_section(frame, static_cast<int32_t>(tree.host_lines.size()));
  tree.host_lines.emplace_back(patterns);
  frame.count_lines = counted_alias && host_patterns_apply(patterns, *counted_alias);
}

void Reading::setting(const Frame& frame, Setting s, std::string_view value) {
  const uint32_t at = static_cast<uint32_t>(tree.entries.size());
  // A segment goes on until an included file adds one of its own.
  if (tree.segments.empty() || tree.segments.back().section != frame.section || tree.segments.back().end != at)
    tree.segments.push_back({frame.section, at, at});
  ++tree.segments.back().end;
  tree.entries.push_back(
      {s, frame.file, frame.count_lines ? frame.reader.line_number() : 0, sanitize_utf8(config_value(value))});
}

MaybeError Reading::read_file(const std::string& path, bool system) {
  if (MaybeError err = open(path, nullptr, Absent::no_such_file, system)) return failed(path, std::move(*err));
  LineOfInterest line;
  while (depth > 0) {
    Frame& frame = *frames[depth - 1];
    if (frame.next_include < frame.includes.size()) {
      const IncludedFile& next = frame.includes[frame.next_include++];
      if (MaybeError err = open(next.path, &frame, next.found ? Absent::fails : Absent::nothing_there, system))
        return failed(frame, std::move(*err));
      continue;
    }
    switch (frame.reader.next(kAllSettings, line)) {
      case LineReader::failed: return failed(frame, frame.reader.take_failure());
      case LineReader::end_of_file: close(frame); continue;
      case LineReader::line: break;
    }
    switch (line.keyword) {
      case Keyword::host: host(frame, line.value); break;
      case Keyword::include:
        if (MaybeError err = include(frame, line.value)) return failed(frame, std::move(*err));
        break;
      case Keyword::match: return failed(frame, operation_error("", frame.reader.path(), "Match is not supported"));
      case Keyword::other: break;
      default: setting(frame, static_cast<Setting>(line.keyword), line.value);
    }
  }
  return std::nullopt;
}

// --- Resolving --------------------------------------------------------------

// A set of aliases, by index: all of them, or the ones listed (ascending).
struct AliasSet {
  bool all = false;
  std::vector<uint32_t> ids;

  bool contains(uint32_t id) const { return all || std::binary_search(ids.begin(), ids.end(), id); }
};

struct Resolver {
  Resolver(const ConfigTree& t, const std::vector<std::string>& a)
      : tree(t),
        aliases(a),
        prepared(a.size()),
        section_sets(t.sections.size()),
        file_sets(t.files.size()),
        section_done(t.sections.size()),
        file_done(t.files.size()) {
    for (uint32_t i = 0; i < aliases.size(); ++i) {
      std::string chars = sanitize_utf8(aliases[i]);
      by_chars[chars].push_back(i);
      by_head.push_back({chars, i});
      std::reverse(chars.begin(), chars.end());
      by_tail.push_back({std::move(chars), i});
    }
    const auto by_key = [](const Keyed& x, const Keyed& y) { return x.chars < y.chars; };
    std::sort(by_head.begin(), by_head.end(), by_key);
    std::sort(by_tail.begin(), by_tail.end(), by_key);
  }

  const AliasSet& section_set(uint32_t section);
  const AliasSet& file_set(uint32_t file);
  std::vector<AliasOrigins> origins();

 private:
  struct Keyed {
    std::string chars;
    uint32_t id;
  };
  const PreparedAlias& alias(uint32_t id);
  AliasSet matching(std::string_view patterns, const AliasSet& within);
  std::vector<uint32_t> beginning_with(const std::vector<Keyed>& index, const std::string& key) const;
  std::optional<std::vector<uint32_t>> candidates(std::string_view piece) const;

  const ConfigTree& tree;
  const std::vector<std::string>& aliases;
  // A literal pattern matches the aliases that decode to its characters: an
  // invalid byte reads as U+FFFD in both.
  std::unordered_map<std::string, std::vector<uint32_t>> by_chars;
  std::vector<Keyed> by_head, by_tail;                   // decoded, and decoded reversed, in byte order
  std::vector<std::unique_ptr<PreparedAlias>> prepared;  // made when a pattern needs testing
  std::vector<AliasSet> section_sets, file_sets;
  std::vector<bool> section_done, file_done;
};

const PreparedAlias& Resolver::alias(uint32_t id) {
  if (!prepared[id]) prepared[id] = std::make_unique<PreparedAlias>(prepare_alias(aliases[id]));
  return *prepared[id];
}

// The aliases whose characters begin (or, reversed, end) with the literal
// text before a pattern's first wildcard (after its last one): the ones a
// wildcard pattern can match at all. Byte order on the decoded forms, whose
// prefixes are prefixes of characters.
std::vector<uint32_t> Resolver::beginning_with(const std::vector<Keyed>& index, const std::string& key) const {
  std::vector<uint32_t> out;
  auto it = std::lower_bound(index.begin(), index.end(), key,
                             [](const Keyed& k, const std::string& v) { return k.chars < v; });
  for (; it != index.end() && it->chars.starts_with(key); ++it) out.push_back(it->id);
  return out;
}

// The aliases that a wildcard pattern may match, ascending; all when its
// literal ends are empty.
std::optional<std::vector<uint32_t>> Resolver::candidates(std::string_view piece) const {
  const size_t first = piece.find_first_of("*?"), last = piece.find_last_of("*?");
  const std::string head = sanitize_utf8(piece.substr(0, first));
  std::string tail = sanitize_utf8(piece.substr(last + 1));
  if (head.empty() && tail.empty()) return std::nullopt;
  std::reverse(tail.begin(), tail.end());
  std::vector<uint32_t> out =
      head.size() >= tail.size() ? beginning_with(by_head, head) : beginning_with(by_tail, tail);
  std::sort(out.begin(), out.end());
  return out;
}

// The aliases of `within` that a Host line's patterns take in.
AliasSet Resolver::matching(std::string_view patterns, const AliasSet& within) {
  bool negated = false, every = false;
  std::vector<uint32_t> named;
  for (size_t pos = 0; pos < patterns.size();) {
    size_t end = patterns.find(' ', pos);
    if (end == std::string_view::npos) end = patterns.size();
    const std::string_view piece = patterns.substr(pos, end - pos);
    pos = end + 1;
    if (piece.empty()) continue;
    if (piece.front() == '!') {
      negated = true;
    } else if (piece.find_first_of("*?") != std::string_view::npos) {
      negated = true;  // a wildcard's candidates need the test too
      if (every) continue;
      const std::optional<std::vector<uint32_t>> some = candidates(piece);
      if (!some) {
        every = true;
      } else {
        named.insert(named.end(), some->begin(), some->end());
      }
    } else if (!every) {
      const auto it = by_chars.find(sanitize_utf8(piece));
      if (it != by_chars.end()) named.insert(named.end(), it->second.begin(), it->second.end());
    }
  }
  AliasSet out;
  if (every) {
    // Every alias of the file's is tested.
    if (within.all) {
      for (uint32_t id = 0; id < aliases.size(); ++id)
        if (host_patterns_apply(patterns, alias(id))) out.ids.push_back(id);
    } else {
      for (const uint32_t id : within.ids)
        if (host_patterns_apply(patterns, alias(id))) out.ids.push_back(id);
    }
    return out;
  }
  std::sort(named.begin(), named.end());
  named.erase(std::unique(named.begin(), named.end()), named.end());
  for (const uint32_t id : named)
    if (within.contains(id) && (!negated || host_patterns_apply(patterns, alias(id)))) out.ids.push_back(id);
  return out;
}

// The aliases for which the section's entries count: those its patterns
// take in, of those for which its file is searched.
const AliasSet& Resolver::section_set(uint32_t section) {
  if (!section_done[section]) {
    const ConfigTree::Section& s = tree.sections[section];
    const AliasSet& within = file_set(s.file);
    section_sets[section] =
        s.host_line < 0 ? within : matching(tree.host_lines[static_cast<size_t>(s.host_line)], within);
    section_done[section] = true;
  }
  return section_sets[section];
}

// The aliases for which a file is searched: every one for the user and the
// system file; for an included file, those of the section of its Include.
const AliasSet& Resolver::file_set(uint32_t file) {
  if (!file_done[file]) {
    const ConfigTree::File& f = tree.files[file];
    if (f.include_section < 0) {
      file_sets[file].all = true;
    } else {
      file_sets[file] = section_set(static_cast<uint32_t>(f.include_section));
    }
    file_done[file] = true;
  }
  return file_sets[file];
}

std::vector<AliasOrigins> Resolver::origins() {
  // Each alias's segments in file order: those for every alias, and its own.
  std::vector<uint32_t> for_all;
  std::vector<std::vector<uint32_t>> own(aliases.size());
  for (uint32_t seg = 0; seg < tree.segments.size(); ++seg) {
    const AliasSet& set = section_set(tree.segments[seg].section);
    if (set.all) {
      for_all.push_back(seg);
    } else {
      for (const uint32_t id : set.ids) own[id].push_back(seg);
    }
  }
  std::vector<AliasOrigins> out(aliases.size());
  for (uint32_t id = 0; id < aliases.size(); ++id) {
    AliasOrigins& o = out[id];
    o.user.fill(-1);
    o.system.fill(-1);
    // An empty value ends the search for its setting in its file, with the
    // files that file includes: the entries before `resumes` do not count.
    std::array<uint32_t, kSettings> resumes{};
    unsigned open = kAllSettings;
    const std::vector<uint32_t>& mine = own[id];
    size_t a = 0, b = 0;
    while (open != 0 && (a < for_all.size() || b < mine.size())) {
      const bool take_all = b == mine.size() || (a < for_all.size() && for_all[a] < mine[b]);
      const ConfigTree::Segment& seg = tree.segments[take_all ? for_all[a++] : mine[b++]];
      for (uint32_t e = seg.first; e < seg.end && open != 0; ++e) {
        const ConfigTree::Entry& entry = tree.entries[e];
        const size_t s = entry.setting;
        if ((open & (1u << s)) == 0 || e < resumes[s]) continue;
        const ConfigTree::File& file = tree.files[entry.file];
        if (entry.value.empty()) {
          resumes[s] = file.entries_end;
        } else {
          (file.system ? o.system : o.user)[s] = static_cast<int32_t>(e);
          open &= ~(1u << s);
        }
      }
    }
    // Free as it goes: with many aliases the lists add up.
    std::vector<uint32_t>().swap(own[id]);
  }
  return out;
}

}  // namespace

Result<ConfigTree> read_config_tree(const ConfigPaths& paths, const LoadLimits& limits, LoadFailure* failure,
                                    std::string_view lines_for) {
  Reading reading(paths, limits, failure, lines_for);
  if (MaybeError err = reading.read_file(paths.user_file, false)) return *err;
  if (MaybeError err = reading.read_file(paths.system_file, true)) return *err;
  return std::move(reading.tree);
}

std::vector<AliasOrigins> resolve_aliases(const ConfigTree& tree, const std::vector<std::string>& aliases) {
  Resolver resolver(tree, aliases);
  return resolver.origins();
}

FoundSettings found_settings(const ConfigTree& tree, const AliasOrigins& origins) {
  FoundSettings found;
  for (size_t s = 0; s < kSettings; ++s) {
    if (origins.user[s] >= 0) found.user[s] = tree.entries[static_cast<size_t>(origins.user[s])].value;
    if (origins.system[s] >= 0) found.system[s] = tree.entries[static_cast<size_t>(origins.system[s])].value;
  }
  return found;
}

FoundSettings take_found_settings(ConfigTree& tree, const AliasOrigins& origins) {
  FoundSettings found;
  for (size_t s = 0; s < kSettings; ++s) {
    if (origins.user[s] >= 0) found.user[s] = std::move(tree.entries[static_cast<size_t>(origins.user[s])].value);
    if (origins.system[s] >= 0) found.system[s] = std::move(tree.entries[static_cast<size_t>(origins.system[s])].value);
  }
  return found;
}
