#include "host_settings/config_tree.h"

#include "common/utf8.h"
#include "host_settings/config_line.h"
#include "host_settings/config_walk.h"

namespace {

// Texts above this size get a string of their own.
constexpr size_t kOwnedText = 4096;

// What the reading keeps for the file open at one level of Include.
struct TreeLevel {
  uint32_t file = 0;
  uint32_t section = 0;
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
  }

  LinesWanted wanted(const Frame& /*frame*/) const { return lines; }
  void opened(Frame& frame, const Frame* including);
  void closed(const Frame& frame) {
    tree.files[frame.data.file].entries_end = static_cast<uint32_t>(tree.entries.size());
  }
  void host(Frame& frame, const LineOfInterest& line);
  void setting(const Frame& frame, Setting s, std::string_view value);

  ConfigTree tree;
  bool system = false;  // reading the system file

 private:
  void new_section(Frame& frame, int32_t host_line);

  const LinesWanted lines;
  bool (*const kept_values)(std::string_view);
};

// As the reader decodes a value: a byte that is not valid UTF-8 as U+FFFD.
TextStore::Piece add_decoded(TextStore& store, std::string_view text) {
  if (is_ascii(text)) return store.add(text);
  return store.add(sanitize_utf8(text));
}

void TreeBuilder::new_section(Frame& frame, int32_t host_line) {
  frame.data.section = static_cast<uint32_t>(tree.sections.size());
  tree.sections.push_back({frame.data.file, host_line});
}

void TreeBuilder::opened(Frame& frame, const Frame* including) {
  frame.data.file = static_cast<uint32_t>(tree.files.size());
  ConfigTree::File file{frame.reader.path(), -1, -1, 0, system};
  if (including) {
    file.parent = static_cast<int32_t>(including->data.file);
    file.include_section = static_cast<int32_t>(including->data.section);
  }
  tree.files.push_back(std::move(file));
  new_section(frame, -1);
}

void TreeBuilder::host(Frame& frame, const LineOfInterest& line) {
  new_section(frame, static_cast<int32_t>(tree.host_lines.size()));
  tree.host_lines.push_back(tree.text.add(raw_value(line.value)));
}

void TreeBuilder::setting(const Frame& frame, Setting s, std::string_view value) {
  const uint32_t at = static_cast<uint32_t>(tree.entries.size());
  // A segment goes on until an included file adds one of its own.
  if (tree.segments.empty() || tree.segments.back().section != frame.data.section || tree.segments.back().end != at)
    tree.segments.push_back({frame.data.section, at, at});
  ++tree.segments.back().end;
  const std::string_view text = config_value(value);
  // Decoding never empties a value: a byte that is not UTF-8 becomes U+FFFD.
  TextStore::Piece piece{0, text.empty() ? 0u : 1u, TextStore::kNotKept};
  if (kept_values != nullptr && kept_values(text)) {
    piece = add_decoded(tree.text, text);
    ++tree.values_kept;
  }
  tree.entries.push_back({s, frame.data.file, piece});
}

}  // namespace

Result<ConfigTree> read_config_tree(const ConfigPaths& paths, const LoadLimits& limits, LoadFailure* failure,
                                    const TreeWanted& wanted) {
  TreeBuilder builder(wanted);
  ConfigWalk<TreeBuilder> walk(builder, paths, limits, failure);
  if (MaybeError err = walk.read_file(paths.user_file)) return *err;
  builder.system = true;
  if (MaybeError err = walk.read_file(paths.system_file)) return *err;
  return std::move(builder.tree);
}

TextStore::Piece TextStore::add(std::string_view text) {
  if (text.size() > kOwnedText) return add(std::string(text));
  const Piece p{packed_.size(), text.size(), -1};
  packed_.insert(packed_.end(), text.begin(), text.end());
  return p;
}

TextStore::Piece TextStore::add(std::string&& text) {
  if (text.size() <= kOwnedText) return add(std::string_view(text));
  owned_.push_back(std::move(text));
  return {0, owned_.back().size(), static_cast<int64_t>(owned_.size() - 1)};
}

std::string_view TextStore::view(const Piece& p) const {
  if (p.own == kNotKept) return {};
  if (p.own >= 0) return owned_[static_cast<size_t>(p.own)];
  return {packed_.data() + p.offset, p.size};
}
