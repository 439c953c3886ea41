/*
 * Sorts the pieces of each Host line into negations, wildcards and literals, and numbers each
 * distinct literal by its place in aliases, which must start out empty.
 */
#include "host_settings/host_literals.h"

#include "common/utf8.h"
#include "host_settings/text_index.h"

void split_host_lines(const ConfigTree& tree, std::vector<std::string_view>& aliases, LineLiterals& lines) {
  // At most one piece more than a line has spaces: the tables are made to
  // that size once.
  size_t pieces = 0;
  for (size_t i = 0; i < tree.host_lines.size(); ++i) {
    const std::string_view line = tree.host_line(i);
    pieces += static_cast<size_t>(std::count(line.begin(), line.end(), ' ')) + 1;
  }
  TextIndex seen;
  seen.reserve(pieces);
  aliases.reserve(pieces);
  lines.ids.reserve(pieces);
  lines.starts.reserve(tree.host_lines.size() + 1);
  lines.flags.assign(tree.host_lines.size(), 0);
  for (size_t i = 0; i < tree.host_lines.size(); ++i) {
    const std::string_view line = tree.host_line(i);
    const bool ascii = is_ascii(line);
    for_each_piece(line, [&](std::string_view piece) {
      // A negated piece sets only this flag, even when it holds a wildcard.
      if (piece.front() == '!') {
        lines.flags[i] |= LineLiterals::negated;
      } else if (is_wildcard(piece)) {
        lines.flags[i] |= LineLiterals::wildcard;
      } else {
        aliases.push_back(piece);
        // The piece is pushed first, since insert takes a position in aliases; a repeat gets the
        // earlier id and is popped again, so "a b a" gives ids 0 1 0.
        const uint32_t id = seen.insert(static_cast<uint32_t>(aliases.size() - 1), aliases);
        if (id != aliases.size() - 1) aliases.pop_back();
        lines.ids.push_back(id);
        // Another alias may decode to the same characters.
        if (!ascii && !is_ascii(piece)) lines.flags[i] |= LineLiterals::undecoded;
      }
    });
    // Pushed for a line without literals too, whose range is then empty.
    lines.starts.push_back(static_cast<uint32_t>(lines.ids.size()));
  }
}
