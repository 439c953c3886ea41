#include "host_settings/config_tree.h"

#include <cstring>

#include "common/utf8.h"
#include "host_settings/config_line.h"
#include "host_settings/config_walk.h"
#include "host_settings/text_index.h"

namespace {

using Section = ConfigTree::Section;

// What the reading keeps for the file open at one level of Include.
struct TreeLevel {
  uint32_t file = 0;
  uint32_t section = 0;
  std::vector<uint32_t> classes;  // that its Host line names
};

// The consumer of the walk that builds the tree.
struct TreeBuilder {
  using Level = TreeLevel;
  using Frame = WalkFrame<Level>;
  explicit TreeBuilder(const TreeWanted& w)
      // Every Host line, and the settings kept: the reader passes over the
      // others.
      : lines{w.settings, nullptr, false, true}, kept_values(w.kept) {
    tree.settings = w.settings;
    tree.text = std::make_unique<std::pmr::monotonic_buffer_resource>();
  }

  LinesWanted wanted(const Frame& /*frame*/) const { return lines; }
  void opened(Frame& frame, const Frame* including);
  void closed(const Frame& frame) {
    tree.files[frame.data.file].entries_end = static_cast<uint32_t>(tree.entries.size());
  }
  void host(Frame& frame, const LineOfInterest& line);
  void setting(Frame& frame, Setting s, std::string_view value);
  ConfigTree finished();

  bool system = false;  // reading the system file

 private:
  std::string_view keep(std::string_view text) const;
  uint32_t name_class(std::string_view name, bool ascii);
  void add_section(Frame& frame, const Section& section);
  void reserve_for(uint64_t bytes);

  ConfigTree tree;
  const LinesWanted lines;
  bool (*const kept_values)(std::string_view);
  TextIndex names_;  // the ids of tree.names
  // The classes of the names that are not ASCII, by their text as host
  // patterns compare it.
  std::unordered_map<std::string_view, uint32_t> decoded_classes_;
};

std::string_view TreeBuilder::keep(std::string_view text) const {
  if (text.empty()) return {};
  char* copy = static_cast<char*>(tree.text->allocate(text.size(), 1));
  std::memcpy(copy, text.data(), text.size());
  return {copy, text.size()};
}

// The class of a name of a Host line, adding the name if it is new.
uint32_t TreeBuilder::name_class(std::string_view name, bool ascii) {
  const auto id = static_cast<uint32_t>(tree.names.size());
  if (const uint32_t found = names_.insert(id, name, tree.names); found != id) return tree.name_class(found);
  tree.names.add(name);
  tree.first_section.push_back(ConfigTree::kNone);
  if (ascii || is_ascii(name)) return id;
  // Kept apart from the names' text, which moves as it grows.
  std::string d = sanitize_utf8(name);
  const std::string_view decoded = keep(d);
  if (d != name) tree.decoded.emplace(id, decoded);
  const uint32_t c = decoded_classes_.emplace(decoded, id).first->second;
  if (c != id) tree.classes.emplace(id, c);
  return c;
}

// Adds a section, named by the classes of the frame's Host line.
void TreeBuilder::add_section(Frame& frame, const Section& section) {
  frame.data.section = static_cast<uint32_t>(tree.sections.size());
  tree.sections.push_back(section);
  for (const uint32_t c : frame.data.classes) {
    uint32_t& first = tree.first_section[c];
    if (first == ConfigTree::kNone) {
      first = frame.data.section;
    } else if (first != frame.data.section) {
      tree.more_sections.emplace_back(c, frame.data.section);
    }
  }
}

// Room for what a file of `bytes` may add, in one step: grown a push at a
// time, the vectors of a large file are copied again and again, each copy
// into pages not touched before. Where a file holds fewer lines than
// estimated, the room left over is never touched, so takes no page.
// Small files, such as the many a directory of them gives, grow the
// vectors as before: reserved early and file by file, they peaked higher.
void TreeBuilder::reserve_for(uint64_t bytes) {
  if (bytes < uint64_t{64} * 1024) return;
  // A line in 64 bytes, a Host line in 128, about what a section of two
  // names and a few settings takes: real files seldom pack more into fewer
  // bytes, and where they do, the vectors grow as before. An open file
  // fits in the read budget, so the count fits in a size_t.
  const auto line_count = static_cast<size_t>(bytes / 64);
  const auto room = [](auto& v, size_t more) {
    const size_t wanted = v.size() + more;
    if (wanted > v.capacity()) v.reserve(std::max(wanted, 2 * v.capacity()));
  };
  room(tree.names.ends, line_count);
  room(tree.names.text, line_count * 16);  // a name of 15 bytes a line
  room(tree.first_section, line_count);
  // Its tags are written, a 24th of the file's size at most: rehashed as it
  // grows, the index costs more.
  names_.reserve(tree.names.size() + line_count, tree.names);
  room(tree.sections, line_count / 2);
  room(tree.entries, line_count);
}

void TreeBuilder::opened(Frame& frame, const Frame* including) {
  reserve_for(frame.reader.size());
  frame.data.file = static_cast<uint32_t>(tree.files.size());
  ConfigTree::File file;
  file.system = system;
  if (including) file.include_section = static_cast<int32_t>(including->data.section);
  tree.files.push_back(file);
  frame.data.classes.clear();
  add_section(frame,
              {frame.data.file, static_cast<uint32_t>(tree.entries.size()), ConfigTree::kNone, Section::implicit});
}

void TreeBuilder::host(Frame& frame, const LineOfInterest& line) {
  const std::string_view patterns = raw_value(line.value);
  Section section{frame.data.file, static_cast<uint32_t>(tree.entries.size()), ConfigTree::kNone, 0};
  // Most lines hold only plain ASCII names: searches of the whole line cost
  // less than looking at each piece.
  const bool plain = patterns.find('*') == std::string_view::npos && patterns.find('?') == std::string_view::npos &&
                     patterns.find('!') == std::string_view::npos;
  // A line the matcher reads is kept whole.
  const std::string_view kept = plain ? std::string_view() : keep(patterns);
  const bool ascii = is_ascii(patterns);
  frame.data.classes.clear();
  for_each_piece(patterns, [&](std::string_view piece) {
    if (!plain && piece.front() == '!') {
      section.flags |= Section::negated;
    } else if (!plain && is_wildcard(piece)) {
      section.flags |= Section::wildcard;
    } else {
      frame.data.classes.push_back(name_class(piece, ascii));
    }
  });
  if (section.flags != 0) {
    section.patterns = static_cast<uint32_t>(tree.patterns.size());
    tree.patterns.push_back(kept);
  }
  add_section(frame, section);
}

void TreeBuilder::setting(Frame& frame, Setting s, std::string_view value) {
  // Back from the files it included, a section goes on as a new one, so
  // that the entries stay in the order of the sections.
  if (frame.data.section + 1 != tree.sections.size()) {
    Section rest = tree.sections[frame.data.section];
    rest.first_entry = static_cast<uint32_t>(tree.entries.size());
    add_section(frame, rest);
  }
  const std::string_view text = config_value(value);
  if (!text.empty() && kept_values != nullptr && kept_values(text)) {
    // As the reader decodes a value: a byte that is not valid UTF-8 as U+FFFD.
    tree.kept.emplace(static_cast<uint32_t>(tree.entries.size()), sanitize_utf8(text));
  }
  tree.entries.push_back({static_cast<uint8_t>(s), text.empty()});
}

ConfigTree TreeBuilder::finished() {
  // A Host line that names a class twice adds its section twice.
  std::vector<std::pair<uint32_t, uint32_t>>& more = tree.more_sections;
  std::sort(more.begin(), more.end());
  more.erase(std::unique(more.begin(), more.end()), more.end());
  return std::move(tree);
}

}  // namespace

Result<ConfigTree> read_config_tree(const ConfigPaths& paths, const LoadLimits& limits, LoadFailure* failure,
                                    const TreeWanted& wanted) {
  TreeBuilder builder(wanted);
  ConfigWalk<TreeBuilder> walk(builder, paths, limits, failure);
  if (MaybeError err = walk.read_file(paths.user_file)) return *err;
  builder.system = true;
  if (MaybeError err = walk.read_file(paths.system_file)) return *err;
  return builder.finished();
}
