// Parsed SSH client configuration files. A file keeps its decoded text and
// an index of its sections into that text; the entries of a section are
// read from the text when a lookup walks it. A configuration of many
// thousand sections so costs little more than its own size, and loading it
// little more than one pass over its lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

// A piece of ConfigFile::text. A loaded configuration stays far below
// 4 GiB (see config_loader.h), so 32-bit offsets suffice.
struct TextSpan {
  uint32_t begin = 0;
  uint32_t size = 0;
};

inline constexpr uint32_t kNoInclusion = UINT32_MAX;

// A setting, or an Include line when `inclusion` is set.
struct ConfigEntry {
  TextSpan keyword;  // lower-cased by fold_keyword
  TextSpan value;    // trailing white space removed
  uint32_t inclusion = kNoInclusion;  // index into ConfigFile::inclusions
};

// The lines written after one Host line, up to the next one.
struct ConfigSection {
  TextSpan hosts;            // the Host value with its trailing white space
  TextSpan body;             // the lines that follow the Host line
  uint32_t first_inclusion;  // inclusions of earlier sections come before
};

struct ConfigFile;

// The files one Include line expanded to, in order and without repeats.
struct Inclusion {
  TextSpan value;  // the Include line's value
  std::vector<ConfigFile> files;
};

struct ConfigFile {
  std::string path;
  std::string text;  // decoded; the parser lower-cases each keyword in place
  // sections[0] holds the lines before the first Host line and applies to
  // every alias.
  std::vector<ConfigSection> sections;
  // One per Include line, in file order; filled in by the loader.
  std::vector<Inclusion> inclusions;

  std::string_view view(TextSpan span) const { return std::string_view(text).substr(span.begin, span.size); }
};

// Reads the entries of a section in order, one per call: false at the end.
class EntryReader {
 public:
  EntryReader(const ConfigFile& file, size_t section);
  bool next(ConfigEntry& entry);

 private:
  const ConfigFile& file_;
  size_t pos_, end_;
  uint32_t inclusion_;
};

// The entries of one section, or of the whole file, in order.
std::vector<ConfigEntry> section_entries(const ConfigFile& file, size_t section);
std::vector<ConfigEntry> file_entries(const ConfigFile& file);

// The size of bytes once decoded: every byte that is not part of a valid
// UTF-8 sequence becomes U+FFFD, three bytes long.
size_t decoded_size(std::string_view bytes);

// The number of line feeds in text.
size_t count_line_feeds(std::string_view text);

// Decodes bytes as UTF-8 that way; valid text is returned as it is.
std::string decode_config_text(std::string bytes);

// Parses decoded text (see decode_config_text) into `out`, which takes the
// text and the path. Include lines are recorded with an empty inclusion for
// the loader to fill. A Match line fails the parse.
MaybeError parse_config_text(std::string path, std::string text, ConfigFile& out);

// Decodes and parses, for callers that hold the raw bytes.
MaybeError parse_config(std::string path, std::string bytes, ConfigFile& out);

// A keyword lower-cased for comparing with the keywords the program knows
// (all ASCII). See config_file.cpp for why this is exact.
std::string fold_keyword(std::string_view keyword);
