// The configuration read once into what a listing of many aliases needs:
// every Host line, and the settings asked for, with the section and the
// file each stands in. The same walk as a pass for one alias (config_walk.h)
// reads it, so it fails as find_settings fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "host_settings/config_pass.h"

// Texts kept from the files: small ones packed one after another, large
// ones (a value may be as large as the files) each in a string of its own,
// so that keeping one never copies what is kept already.
class TextStore {
 public:
  struct Piece {
    size_t offset = 0, size = 0;
    int64_t own = -1;  // index in owned_, or -1: in packed_, or kNotKept
  };
  // A piece of which only the size is known (0 or 1: empty or not); it
  // reads as empty.
  static constexpr int64_t kNotKept = -2;
  Piece add(std::string_view text);
  Piece add(std::string&& text);
  std::string_view view(const Piece& p) const;

 private:
  std::vector<char> packed_;
  std::vector<std::string> owned_;
};

// What one reading of the files keeps: every Host line, and every setting
// of the four with the section and the file it stands in.
struct ConfigTree {
  struct File {
    std::string path;
    int32_t parent = -1;           // the including file; -1 for the user and the system file
    int32_t include_section = -1;  // the section whose Include line named it
    uint32_t entries_end = 0;      // entries of the file and of those it includes end here
    bool system = false;           // read below the system file
  };
  struct Section {
    uint32_t file = 0;
    int32_t host_line = -1;  // in host_lines; -1 for the one before a file's first Host line
  };
  // Entries of one section that no included file interrupts.
  struct Segment {
    uint32_t section = 0;
    uint32_t first = 0, end = 0;  // in entries
  };
  struct Entry {
    Setting setting = kHostName;
    uint32_t file = 0;
    TextStore::Piece text;  // the value as a pass takes it: without its comment and trailing white space
  };

  std::string_view host_line(size_t i) const { return text.view(host_lines[i]); }
  std::string_view value(const Entry& e) const { return text.view(e.text); }

  unsigned settings = (1u << kSettings) - 1;  // those kept, as TreeWanted::settings
  size_t values_kept = 0;                     // without the values: those that TreeWanted::kept took
  TextStore text;
  std::vector<TextStore::Piece> host_lines;  // every Host line's value, as PassNotes::host_lines has them
  std::vector<File> files;
  std::vector<Section> sections;
  std::vector<Segment> segments;
  std::vector<Entry> entries;
};

// What a reading keeps of the settings.
struct TreeWanted {
  unsigned settings = (1u << kSettings) - 1;  // bit (1 << s) for each Setting s kept
  // An entry's text is a piece that is not kept, whose size tells only
  // whether the value is empty, all a listing needs, but for the values
  // that `kept` (when not null) takes, which are kept.
  bool (*kept)(std::string_view value) = nullptr;
};

// Reads the user file, then the system file, with their includes, failing
// as find_settings fails.
Result<ConfigTree> read_config_tree(const ConfigPaths& paths, const LoadLimits& limits, LoadFailure* failure,
                                    const TreeWanted& wanted);
