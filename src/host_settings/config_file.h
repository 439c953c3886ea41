// Parsed SSH client configuration files. A file keeps its decoded text, and
// its sections and entries point into that text, so that a configuration
// of many thousand sections costs little more than its own size.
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

// The entries written after one Host line, up to the next one.
struct ConfigSection {
  TextSpan hosts;        // the Host value with its trailing white space
  uint32_t first_entry;  // the entries run up to the next section's first
};

struct ConfigFile;

// The files one Include line expanded to, in order and without repeats.
struct Inclusion {
  std::vector<ConfigFile> files;
};

struct ConfigFile {
  std::string path;
  std::string text;  // decoded; the parser lower-cases each keyword in place
  // sections[0] holds the entries before the first Host line and applies
  // to every alias.
  std::vector<ConfigSection> sections;
  std::vector<ConfigEntry> entries;
  // One per Include line, in file order; filled in by the loader.
  std::vector<Inclusion> inclusions;

  std::string_view view(TextSpan span) const { return std::string_view(text).substr(span.begin, span.size); }
  size_t entries_end(size_t section) const {
    return section + 1 < sections.size() ? sections[section + 1].first_entry : entries.size();
  }
};

// The size of bytes once decoded: every byte that is not part of a valid
// UTF-8 sequence becomes U+FFFD, three bytes long.
size_t decoded_size(std::string_view bytes);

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
