// One pass over the user's and the system's SSH client configuration and
// the files they include, in order, finding the settings for one alias. It
// reads to the end even once every value is known, since a failure anywhere
// (a Match line, an Include that fails, a file that cannot be read) fails
// the whole load; the user file's failure ends it before the system file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "host_settings/settings.h"

// How the reader finds the lines in its buffer: by the set bits of the
// line-feed mask, passing over the Host lines that change nothing; or by
// the plain twin of that walk, one byte at a time, which gives every Host
// line to the pass. Tests, the fuzz target and the cross check compare them.
enum class LineWalk { bits, plain };

struct ConfigPaths {
  std::string user_file;  // "" for none: opening it fails as for a missing file
  std::string system_file;
  std::string home;  // relative includes of non-system files go below <home>/.ssh
};

// Bounds of one load, against hostile fan-out of includes: time, not
// memory, since the memory a pass takes does not grow with the files'
// size. Going beyond either fails the load.
struct LoadLimits {
  uint64_t max_bytes = uint64_t{1} << 30;  // read from all files together
  uint32_t max_files = 65536;
  size_t buffer_size = size_t{64} * 1024;  // each open file's read buffer; tests make it tiny
  LineWalk walk = LineWalk::bits;
};

// What the user file and the system file each give for the settings, with
// "" for no value and for an empty one. In a file, the sections that apply
// to the alias are searched in order: the first setting of the keyword
// wins, even when empty, but an included file ends the search only with a
// value that is not empty. The system file is searched only for the
// settings that the user file gives "" for.
struct FoundSettings {
  HostSettings user, system;
};

struct FileLine {
  std::string file;
  uint64_t line = 0;
};

// Where a load failed: the file, and the line in it whose Match, Include
// or included file made the load fail; line 0 where no line did (a
// top-level file that cannot be opened). For a read that fails (an error,
// the byte bound), the line it was reading.
using LoadFailure = FileLine;

// What a pass tells of its alias to a caller that explains why the tool
// stops for it or what it mounts.
struct AliasNotes {
  std::array<FileLine, kSettings> user, system;  // where each value found is, as FoundSettings has them
  bool any_file = false;                         // the user or the system file exists
  bool named = false;                            // a plain pattern of a Host line is the alias as it is
  // The first file whose Host line names the alias but which is read only
  // through an Include in the section of another host, and the file with
  // that Include; "" for none.
  std::string hidden_in, included_by;
};

// What a pass also tells a caller that explains the configuration; what is
// null is left alone, and costs the pass nothing.
struct PassNotes {
  // Every Host line's value, in every file, as raw_value gives it.
  std::vector<std::string>* host_lines = nullptr;
  LoadFailure* failure = nullptr;  // set when the load fails
  AliasNotes* alias = nullptr;
};

Result<FoundSettings> find_settings(const ConfigPaths& paths, std::string_view alias, const LoadLimits& limits = {},
                                    const PassNotes& notes = {});
