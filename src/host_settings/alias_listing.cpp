#include "host_settings/alias_listing.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <span>

#include "common/utf8.h"
#include "host_settings/host_pattern.h"
#include "host_settings/text_index.h"

namespace {

using Section = ConfigTree::Section;
using Entry = ConfigTree::Entry;

constexpr unsigned kAllSettings = (1u << kSettings) - 1;

// The literal text before the first wildcard of a pattern, and after its
// last.
std::string_view head(std::string_view pattern) { return pattern.substr(0, pattern.find_first_of("*?")); }
std::string_view tail(std::string_view pattern) { return pattern.substr(pattern.find_last_of("*?") + 1); }

// The sections with a wildcard pattern that an alias may match only if it
// begins (or ends) with a text: found by that text.
class SectionsByText {
 public:
  void add(std::string_view text, uint32_t section) {
    const auto id = static_cast<uint32_t>(texts_.size());
    const uint32_t found = index_.insert(id, text, texts_);
    if (found == id) {
      texts_.push_back(text);
      if (std::find(sizes_.begin(), sizes_.end(), text.size()) == sizes_.end()) sizes_.push_back(text.size());
    }
    sections_.emplace_back(found, section);
  }
  // Once every one is added.
  void sort() { std::sort(sections_.begin(), sections_.end()); }
  bool empty() const { return texts_.empty(); }
  // Appends the sections of the texts that `alias` begins with, or (`tail`)
  // ends with.
  void find(std::string_view alias, bool tail, std::vector<uint32_t>& out) const {
    for (const size_t n : sizes_) {
      if (n > alias.size()) continue;
      const uint32_t id = index_.find(alias.substr(tail ? alias.size() - n : 0, n), texts_);
      if (id == TextIndex::kNone) continue;
      const auto first = std::lower_bound(sections_.begin(), sections_.end(), std::pair(id, 0u));
      for (auto it = first; it != sections_.end() && it->first == id; ++it) out.push_back(it->second);
    }
  }

 private:
  std::vector<std::string_view> texts_;
  TextIndex index_;
  std::vector<std::pair<uint32_t, uint32_t>> sections_;  // (text, section)
  std::vector<size_t> sizes_;                            // of the texts, each once
};

class Resolver {
 public:
  explicit Resolver(const ConfigTree& t);
  AliasOrigins origins(uint32_t c);

 private:
  std::string_view decoded(std::string_view text);
  const PreparedAlias& prepared(uint32_t c);
  bool has_entries(uint32_t section) const { return tree_.sections[section].first_entry != tree_.entries_end(section); }
  bool named(uint32_t section, uint32_t c) const;
  void index_wildcards();
  std::span<const uint32_t> candidates(uint32_t c);
  bool applies(uint32_t section, uint32_t c);
  bool searched(uint32_t file, uint32_t c);
  void take(uint32_t section, unsigned& open, std::array<uint32_t, kSettings>& resumes, AliasOrigins& o) const;

  const ConfigTree& tree_;
  // A wildcard pattern matches only aliases that begin with the text before
  // its first wildcard and end with the text after its last one: sections
  // are found by either, and one with neither may apply to any alias.
  SectionsByText by_head_, by_tail_;
  std::vector<bool> any_alias_;  // by section: a wildcard pattern without literal text, such as "*"
  // Those with entries, and those before a file's first Host line, which
  // apply to every alias: ascending.
  std::vector<uint32_t> for_all_;
  std::vector<uint32_t> own_;              // the candidates of one class
  std::optional<PreparedAlias> prepared_;  // the alias last tested against a whole Host line
  uint32_t prepared_class_ = 0;
  std::deque<std::string> decoded_;  // the texts decoded that were not valid UTF-8
};

Resolver::Resolver(const ConfigTree& t) : tree_(t), any_alias_(t.sections.size()) {
  index_wildcards();
  for (uint32_t section = 0; section < tree_.sections.size(); ++section)
    if (has_entries(section) && ((tree_.sections[section].flags & Section::implicit) != 0 || any_alias_[section]))
      for_all_.push_back(section);
}

// Host patterns compare text as characters: a byte that is not valid UTF-8
// reads as U+FFFD.
std::string_view Resolver::decoded(std::string_view text) {
  if (is_ascii(text)) return text;
  std::string d = sanitize_utf8(text);
  if (d == text) return text;
  return decoded_.emplace_back(std::move(d));
}

// Only the few aliases tested against a whole Host line are prepared.
const PreparedAlias& Resolver::prepared(uint32_t c) {
  if (!prepared_ || prepared_class_ != c) {
    prepared_ = prepare_alias(tree_.names[c]);
    prepared_class_ = c;
  }
  return *prepared_;
}

// Whether a literal pattern of the section's Host line names class c.
bool Resolver::named(uint32_t section, uint32_t c) const {
  return tree_.first_section[c] == section ||
         std::binary_search(tree_.more_sections.begin(), tree_.more_sections.end(), std::pair(c, section));
}

void Resolver::index_wildcards() {
  for (uint32_t section = 0; section < tree_.sections.size(); ++section) {
    const Section& s = tree_.sections[section];
    if ((s.flags & Section::wildcard) == 0 || !has_entries(section)) continue;
    const std::string_view patterns = tree_.patterns[s.patterns];
    for_each_piece(patterns, [&](std::string_view piece) {
      if (piece.front() != '!' && is_wildcard(piece) && head(piece).empty() && tail(piece).empty())
        any_alias_[section] = true;
    });
    if (any_alias_[section]) continue;
    for_each_piece(patterns, [&](std::string_view piece) {
      if (piece.front() == '!' || !is_wildcard(piece)) return;
      if (!head(piece).empty()) return by_head_.add(decoded(head(piece)), section);
      by_tail_.add(decoded(tail(piece)), section);
    });
  }
  by_head_.sort();
  by_tail_.sort();
}

// The sections but those of for_all_ that may apply to class c, ascending.
std::span<const uint32_t> Resolver::candidates(uint32_t c) {
  const uint32_t& first = tree_.first_section[c];
  const auto more = std::equal_range(tree_.more_sections.begin(), tree_.more_sections.end(), std::pair(c, 0u),
                                     [](const auto& x, const auto& y) { return x.first < y.first; });
  own_.clear();
  if (!by_head_.empty() || !by_tail_.empty()) {
    const auto it = tree_.decoded.empty() ? tree_.decoded.end() : tree_.decoded.find(c);
    const std::string_view text = it == tree_.decoded.end() ? tree_.names[c] : it->second;
    if (!by_head_.empty()) by_head_.find(text, false, own_);
    if (!by_tail_.empty()) by_tail_.find(text, true, own_);
  }
  if (own_.empty() && more.first == more.second) return {&first, first == ConfigTree::kNone ? 0u : 1u};
  if (first != ConfigTree::kNone) own_.push_back(first);
  for (auto it = more.first; it != more.second; ++it) own_.push_back(it->second);
  std::sort(own_.begin(), own_.end());
  own_.erase(std::unique(own_.begin(), own_.end()), own_.end());
  return own_;
}

bool Resolver::applies(uint32_t section, uint32_t c) {
  const Section& s = tree_.sections[section];
  if ((s.flags & Section::implicit) != 0) return true;
  // A literal pattern that names the class takes it in, unless a negation
  // may leave it out; without either, only such a one does.
  if ((s.flags & Section::negated) == 0 && named(section, c)) return true;
  return s.patterns != ConfigTree::kNone && host_patterns_apply(tree_.patterns[s.patterns], prepared(c));
}

// Whether a file is searched for class c: the user and the system file
// always, an included file where the section of its Include applies.
bool Resolver::searched(uint32_t file, uint32_t c) {
  for (int32_t by = tree_.files[file].include_section; by >= 0;) {
    const auto section = static_cast<uint32_t>(by);
    if (!applies(section, c)) return false;
    by = tree_.files[tree_.sections[section].file].include_section;
  }
  return true;
}

// Takes the values of a section that applies.
void Resolver::take(uint32_t section, unsigned& open, std::array<uint32_t, kSettings>& resumes, AliasOrigins& o) const {
  const ConfigTree::File& file = tree_.files[tree_.sections[section].file];
  for (uint32_t e = tree_.sections[section].first_entry; e < tree_.entries_end(section) && open != 0; ++e) {
    const Entry& entry = tree_.entries[e];
    const unsigned bit = 1u << entry.setting;
    if ((open & bit) == 0 || e < resumes[entry.setting]) continue;
    if (entry.empty) {
      // An empty value ends the search for its setting in its file, with
      // the files that file includes.
      resumes[entry.setting] = file.entries_end;
    } else {
      o.entry[entry.setting] = static_cast<int32_t>(e);
      if (file.system) o.system |= bit;
      open &= ~bit;
    }
  }
}

AliasOrigins Resolver::origins(uint32_t c) {
  AliasOrigins o;
  o.entry.fill(-1);
  std::array<uint32_t, kSettings> resumes{};
  unsigned open = tree_.settings & kAllSettings;
  const std::span<const uint32_t> own = candidates(c);
  // The sections in order: those for every alias merged with its own.
  size_t a = 0, b = 0;
  while (open != 0 && (a < for_all_.size() || b < own.size())) {
    const bool from_all = b == own.size() || (a < for_all_.size() && for_all_[a] <= own[b]);
    const uint32_t section = from_all ? for_all_[a++] : own[b++];
    if (from_all && b < own.size() && own[b] == section) ++b;  // a section that may apply to any alias names it
    if (has_entries(section) && applies(section, c) && searched(tree_.sections[section].file, c))
      take(section, open, resumes, o);
  }
  return o;
}

}  // namespace

std::string kept_literal_aliases(ConfigTree& tree, AliasKeep keep) {
  std::vector<bool> kept(tree.names.size());
  {
    Resolver resolver(tree);
    // Names of one class resolve alike, but each is kept or not as itself.
    for (uint32_t id = 0; id < tree.names.size(); ++id)
      kept[id] = keep(tree, tree.names[id], resolver.origins(tree.name_class(id)));
  }
  // Each name kept moves down over those left out, with its line feed.
  std::string text = std::move(tree.names.text);
  size_t n = 0, begin = 0;
  for (uint32_t id = 0; id < kept.size(); begin = tree.names.ends[id++]) {
    if (!kept[id]) continue;
    const size_t size = tree.names.ends[id] - begin;
    if (n != begin) std::memmove(text.data() + n, text.data() + begin, size);
    n += size;
  }
  text.resize(n);
  return text;
}
