#include "host_settings/alias_listing.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "common/utf8.h"
#include "host_settings/host_line.h"
#include "host_settings/host_literals.h"
#include "host_settings/text_index.h"

namespace {

constexpr unsigned kAllSettings = (1u << kSettings) - 1;
constexpr uint32_t kNone = TextIndex::kNone;

// A set of aliases, by index: all of them, or those listed in the pool,
// ascending.
struct AliasSet {
  bool all = false;
  size_t begin = 0, end = 0;
};

class Resolver {
 public:
  // lines: from split_host_lines, for the tree's own literal aliases.
  Resolver(const ConfigTree& t, const std::vector<std::string_view>& a, const LineLiterals& lines);
  // Calls f(id, origins) for each alias in turn.
  template <typename F>
  void each_origins(F f);

 private:
  std::string_view decoded(std::string_view text);
  const PreparedAlias& prepared(uint32_t id);
  void index_chars();
  void add_named(std::string_view patterns);
  void mark_needed();
  void index_wildcards();
  void find_wildcard_candidates();
  AliasSet section_set(uint32_t section);
  AliasSet file_set(uint32_t file);
  bool contains(const AliasSet& set, uint32_t id) const {
    return set.all || std::binary_search(pool_.begin() + static_cast<ptrdiff_t>(set.begin),
                                         pool_.begin() + static_cast<ptrdiff_t>(set.end), id);
  }

  const ConfigTree& tree_;
  const std::vector<std::string_view>& aliases_;
  // Each alias as host patterns compare it: a byte that is not valid UTF-8
  // reads as U+FFFD, so two aliases may compare alike. The aliases
  // themselves when they are all ASCII.
  const std::vector<std::string_view>* chars_ = nullptr;
  std::vector<std::string_view> decoded_chars_;
  std::deque<std::string> decoded_;  // the texts decoded that were not valid UTF-8
  const LineLiterals& lines_;
  bool indexed_ = false;
  TextIndex by_chars_;
  std::vector<uint32_t> same_chars_;  // the next alias with the same characters
  // Only the aliases tested against a whole Host line are prepared: few,
  // against a table by alias.
  std::unordered_map<uint32_t, PreparedAlias> prepared_;

  std::vector<bool> needed_;  // sections whose set the segments or the includes ask for
  // A wildcard pattern matches only aliases that begin with the text before
  // its first wildcard and end with the text after its last one: sections
  // are found by either, and one with neither is tested against every alias.
  std::unordered_map<std::string_view, std::vector<uint32_t>> by_head_, by_tail_;
  std::vector<size_t> head_sizes_, tail_sizes_;
  std::vector<bool> every_;                                         // by section
  std::unordered_map<uint32_t, std::vector<uint32_t>> candidates_;  // by section with a wildcard, ascending
  std::vector<uint32_t> pool_;
  std::vector<AliasSet> section_sets_, file_sets_;
  std::vector<bool> section_done_, file_done_;
  std::vector<uint32_t> scratch_;
  std::vector<uint32_t> named_;  // the aliases the literal patterns of a Host line name, ascending
};

std::string_view Resolver::decoded(std::string_view text) {
  if (is_ascii(text)) return text;
  std::string d = sanitize_utf8(text);
  if (d == text) return text;
  return decoded_.emplace_back(std::move(d));
}

Resolver::Resolver(const ConfigTree& t, const std::vector<std::string_view>& a, const LineLiterals& lines)
    : tree_(t),
      aliases_(a),
      lines_(lines),
      same_chars_(a.size(), kNone),
      needed_(t.sections.size()),
      every_(t.sections.size()),
      section_sets_(t.sections.size()),
      file_sets_(t.files.size()),
      section_done_(t.sections.size()),
      file_done_(t.files.size()) {
  chars_ = &aliases_;
  if (!std::all_of(aliases_.begin(), aliases_.end(), [](std::string_view alias) { return is_ascii(alias); })) {
    decoded_chars_.reserve(aliases_.size());
    for (const std::string_view alias : aliases_) decoded_chars_.push_back(decoded(alias));
    chars_ = &decoded_chars_;
  }
  mark_needed();
  index_wildcards();
  find_wildcard_candidates();
}

// The table of the aliases by their characters, made when first needed.
void Resolver::index_chars() {
  if (indexed_) return;
  indexed_ = true;
  for (uint32_t id = 0; id < aliases_.size(); ++id) {
    const uint32_t first = by_chars_.insert(id, *chars_);
    if (first == id) continue;
    // Kept in order behind the first.
    uint32_t last = first;
    while (same_chars_[last] != kNone) last = same_chars_[last];
    same_chars_[last] = id;
  }
}

// Adds to scratch_ the aliases the literal patterns of a Host line name.
void Resolver::add_named(std::string_view patterns) {
  index_chars();
  for_each_piece(patterns, [&](std::string_view piece) {
    if (piece.front() == '!' || is_wildcard(piece)) return;
    for (uint32_t id = by_chars_.find(decoded(piece), *chars_); id != kNone; id = same_chars_[id])
      scratch_.push_back(id);
  });
}

const PreparedAlias& Resolver::prepared(uint32_t id) {
  auto it = prepared_.find(id);
  if (it == prepared_.end()) it = prepared_.emplace(id, prepare_alias(aliases_[id])).first;
  return it->second;
}

void Resolver::mark_needed() {
  for (const ConfigTree::Segment& seg : tree_.segments) needed_[seg.section] = true;
  for (const ConfigTree::File& f : tree_.files)
    if (f.include_section >= 0) needed_[static_cast<size_t>(f.include_section)] = true;
}

void Resolver::index_wildcards() {
  const auto add_size = [](std::vector<size_t>& sizes, size_t n) {
    if (std::find(sizes.begin(), sizes.end(), n) == sizes.end()) sizes.push_back(n);
  };
  for (uint32_t section = 0; section < tree_.sections.size(); ++section) {
    const int32_t line = tree_.sections[section].host_line;
    if (!needed_[section] || line < 0 || (lines_.flags[static_cast<size_t>(line)] & LineLiterals::wildcard) == 0)
      continue;
    for_each_piece(tree_.host_line(static_cast<size_t>(line)), [&](std::string_view piece) {
      if (piece.front() == '!' || !is_wildcard(piece) || every_[section]) return;
      const std::string_view head = decoded(piece.substr(0, piece.find_first_of("*?")));
      const std::string_view tail = decoded(piece.substr(piece.find_last_of("*?") + 1));
      if (!head.empty()) {
        by_head_[head].push_back(section);
        add_size(head_sizes_, head.size());
      } else if (!tail.empty()) {
        by_tail_[tail].push_back(section);
        add_size(tail_sizes_, tail.size());
      } else {
        every_[section] = true;
      }
    });
  }
}

void Resolver::find_wildcard_candidates() {
  if (by_head_.empty() && by_tail_.empty()) return;
  const auto add = [&](const std::vector<uint32_t>& sections, uint32_t id) {
    for (const uint32_t section : sections) {
      std::vector<uint32_t>& list = candidates_[section];
      if (list.empty() || list.back() != id) list.push_back(id);
    }
  };
  for (uint32_t id = 0; id < aliases_.size(); ++id) {
    const std::string_view c = (*chars_)[id];
    for (const size_t n : head_sizes_) {
      if (n > c.size()) continue;
      const auto it = by_head_.find(c.substr(0, n));
      if (it != by_head_.end()) add(it->second, id);
    }
    for (const size_t n : tail_sizes_) {
      if (n > c.size()) continue;
      const auto it = by_tail_.find(c.substr(c.size() - n));
      if (it != by_tail_.end()) add(it->second, id);
    }
  }
}

// The aliases for which a file is searched: every one for the user and the
// system file; for an included file, those of the section of its Include.
AliasSet Resolver::file_set(uint32_t file) {
  if (!file_done_[file]) {
    const int32_t by = tree_.files[file].include_section;
    file_sets_[file] = by < 0 ? AliasSet{true, 0, 0} : section_set(static_cast<uint32_t>(by));
    file_done_[file] = true;
  }
  return file_sets_[file];
}

// The aliases for which the section's entries count: those its patterns
// take in, of those for which its file is searched.
AliasSet Resolver::section_set(uint32_t section) {
  if (section_done_[section]) return section_sets_[section];
  const ConfigTree::Section& s = tree_.sections[section];
  const AliasSet within = file_set(s.file);
  AliasSet out = within;
  if (s.host_line >= 0) {
    const std::string_view patterns = tree_.host_line(static_cast<size_t>(s.host_line));
    out = {false, pool_.size(), pool_.size()};
    if (every_[section]) {
      const size_t n = within.all ? aliases_.size() : within.end - within.begin;
      for (size_t i = 0; i < n; ++i) {
        const uint32_t id = within.all ? static_cast<uint32_t>(i) : pool_[within.begin + i];
        if (host_patterns_apply(patterns, prepared(id))) pool_.push_back(id);
      }
    } else {
      const auto line = static_cast<size_t>(s.host_line);
      const uint8_t flags = lines_.flags[line];
      // An alias that a literal pattern names is taken in, unless a
      // negation may leave it out; one that only a wildcard may match is
      // tested.
      const bool negated = (flags & LineLiterals::negated) != 0;
      scratch_.assign(lines_.ids.begin() + lines_.starts[line], lines_.ids.begin() + lines_.starts[line + 1]);
      if ((flags & LineLiterals::undecoded) != 0) add_named(patterns);
      named_.assign(scratch_.begin(), scratch_.end());
      std::sort(named_.begin(), named_.end());
      if (const auto it = candidates_.find(section); it != candidates_.end())
        scratch_.insert(scratch_.end(), it->second.begin(), it->second.end());
      if (scratch_.size() > 1) {
        std::sort(scratch_.begin(), scratch_.end());
        scratch_.erase(std::unique(scratch_.begin(), scratch_.end()), scratch_.end());
      }
      for (const uint32_t id : scratch_) {
        if (!contains(within, id)) continue;
        const bool named = std::binary_search(named_.begin(), named_.end(), id);
        if ((named && !negated) || host_patterns_apply(patterns, prepared(id))) pool_.push_back(id);
      }
    }
    out.end = pool_.size();
  }
  section_sets_[section] = out;
  section_done_[section] = true;
  return out;
}

template <typename F>
void Resolver::each_origins(F f) {
  // Each alias's segments in file order: those for every alias, and its
  // own, laid out one alias after another.
  std::vector<uint32_t> for_all;
  std::vector<uint32_t> starts(aliases_.size() + 1);
  for (uint32_t seg = 0; seg < tree_.segments.size(); ++seg) {
    const AliasSet set = section_set(tree_.segments[seg].section);
    if (set.all) {
      for_all.push_back(seg);
    } else {
      for (size_t i = set.begin; i < set.end; ++i) ++starts[pool_[i] + 1];
    }
  }
  for (size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
  std::vector<uint32_t> own(starts.back());
  {
    std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
    for (uint32_t seg = 0; seg < tree_.segments.size(); ++seg) {
      const AliasSet set = section_set(tree_.segments[seg].section);
      if (!set.all)
        for (size_t i = set.begin; i < set.end; ++i) own[next[pool_[i]]++] = seg;
    }
  }
  for (uint32_t id = 0; id < aliases_.size(); ++id) {
    AliasOrigins o;
    o.user.fill(-1);
    o.system.fill(-1);
    // An empty value ends the search for its setting in its file, with the
    // files that file includes: the entries before `resumes` do not count.
    std::array<uint32_t, kSettings> resumes{};
    unsigned open = tree_.settings & kAllSettings;
    size_t a = 0, b = starts[id];
    const size_t b_end = starts[id + 1];
    while (open != 0 && (a < for_all.size() || b < b_end)) {
      const bool take_all = b == b_end || (a < for_all.size() && for_all[a] < own[b]);
      const ConfigTree::Segment& seg = tree_.segments[take_all ? for_all[a++] : own[b++]];
      for (uint32_t e = seg.first; e < seg.end && open != 0; ++e) {
        const ConfigTree::Entry& entry = tree_.entries[e];
        const size_t s = entry.setting;
        if ((open & (1u << s)) == 0 || e < resumes[s]) continue;
        const ConfigTree::File& file = tree_.files[entry.file];
        if (entry.text.size == 0) {
          resumes[s] = file.entries_end;
        } else {
          (file.system ? o.system : o.user)[s] = static_cast<int32_t>(e);
          open &= ~(1u << s);
        }
      }
    }
    f(id, o);
  }
}

}  // namespace

std::vector<std::string_view> kept_literal_aliases(const ConfigTree& tree, AliasKeep keep) {
  std::vector<std::string_view> names;
  std::vector<bool> kept;
  {
    LineLiterals lines;
    split_host_lines(tree, names, lines);
    kept.resize(names.size());
    Resolver resolver(tree, names, lines);
    resolver.each_origins([&](uint32_t id, const AliasOrigins& o) { kept[id] = keep(tree, names[id], o); });
  }
  size_t n = 0;
  for (size_t i = 0; i < names.size(); ++i)
    if (kept[i]) names[n++] = names[i];
  names.resize(n);
  return names;
}
