/*
 * Loads the user's and then the system's configuration into trees of parsed files, depth first.
 * load_file reads, charges, decodes and parses one file, then passes each of its Include lines to
 * load_inclusion, which expands the patterns and calls load_file one level deeper. A single
 * LoadState goes through the whole recursion, so the limits bound both trees together. The first
 * error ends the load.
 */
#include "host_settings/config_loader.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "common/errno_text.h"
#include "common/path.h"
#include "common/utf8.h"
#include "host_settings/include_glob.h"

namespace {

// `bytes` is the cost charged so far. load_file checks a cost before adding it, so `bytes` stays
// within limits.max_bytes and the budget subtraction there cannot wrap. `home` is a view of the
// caller's ConfigPaths.
struct LoadState {
  std::string_view home;
  LoadLimits limits;
  uint64_t bytes = 0;
  uint32_t files = 0;
};

Error system_error(const std::string& what, const std::string& path, int err) {
  return Error{what + " " + path + ": " + errno_description(err)};
}

MaybeError read_open_file(int fd, const std::string& path, uint64_t max_size, std::string& bytes) {
  // Keeps max_size + 1 and length * 2 below from overflowing size_t.
  max_size = std::min<uint64_t>(max_size, SIZE_MAX / 4);
  struct stat st;
  if (::fstat(fd, &st) != 0) return system_error("stat", path, errno);
  // A directory, a FIFO or a device is no configuration file; a FIFO must
  // not block the run, nor /dev/zero fill its memory.
  if (S_ISDIR(st.st_mode)) return system_error("read", path, EISDIR);
  if (!S_ISREG(st.st_mode)) return Error{"read " + path + ": not a regular file"};
  if (static_cast<uint64_t>(st.st_size) > max_size) return Error{"read " + path + ": configuration too large"};
  // One byte more than the size, so that the end shows in the first read
  // or two; files whose size is not known in advance grow the buffer.
  bytes.resize(static_cast<size_t>(st.st_size) + 1);
  size_t length = 0;
  for (;;) {
    // A 10-byte file gets 11 bytes: one read may return 10 and the next 0, with no growth. A file
    // reporting size 0 starts with 1 byte, grows to 4096 and then doubles. The buffer stops at
    // max_size + 1, and filling that last byte is what shows the file to be too large.
    if (length == bytes.size()) {
      if (length > max_size) return Error{"read " + path + ": configuration too large"};
      bytes.resize(static_cast<size_t>(std::min<uint64_t>(std::max<size_t>(length * 2, 4096), max_size + 1)));
    }
    const ssize_t got = ::read(fd, bytes.data() + length, bytes.size() - length);
    if (got < 0) {
      // A signal interrupted the read before any data came, so it is tried again.
      if (errno == EINTR) continue;
      return system_error("read", path, errno);
    }
    if (got == 0) break;
    length += static_cast<size_t>(got);
  }
  if (length > max_size) return Error{"read " + path + ": configuration too large"};
  bytes.resize(length);
  return std::nullopt;
}

// What a parsed file may cost at most: its decoded text and one section per
// line.
uint64_t parse_cost(std::string_view bytes, size_t decoded) {
  // The extra one counts the text after the last line feed, so even an empty file is charged for
  // one section.
  const uint64_t lines = count_line_feeds(bytes) + 1;
  return decoded + lines * sizeof(ConfigSection);
}

MaybeError load_file(const std::string& path, int level, bool missing_ok, LoadState& state,
                     std::optional<ConfigFile>& out);

MaybeError load_inclusion(const ConfigFile& file, std::string_view value, int level, LoadState& state,
                          Inclusion& inclusion) {
  // Checked before the value is looked at, so at the limit even an Include that names nothing
  // fails. This also stops a file that includes itself.
  if (level >= kMaxIncludeLevel) return Error{file.path + ": Include nested too deeply"};
  std::vector<std::string> paths;
  // Only spaces separate pieces, and a run of them yields empty pieces, which are skipped: "a  b"
  // gives "a", "" and "b". After the last piece pos is size + 1, which ends the loop.
  for (size_t pos = 0; pos <= value.size();) {
    const size_t end = std::min(value.find(' ', pos), value.size());
    const std::string_view piece = value.substr(pos, end - pos);
    pos = end + 1;
    if (piece.empty()) continue;
    if (MaybeError err = expand_include_pattern(include_pattern(piece, file.path, state.home), paths))
      return Error{file.path + ": Include: " + err->text};
  }
  std::unordered_set<std::string> seen;
  for (const std::string& path : paths) {
    // Repeats are dropped by path text within this one Include line; another Include line naming
    // the same file loads and charges it again.
    if (!seen.insert(path).second) continue;
    std::optional<ConfigFile> included;
    // With missing_ok false a vanished file is an error, so success means `included` is set and
    // can be dereferenced.
    if (MaybeError err = load_file(path, level + 1, false, state, included)) return err;
    inclusion.files.push_back(std::move(*included));
  }
  return std::nullopt;
}

MaybeError load_file(const std::string& path, int level, bool missing_ok, LoadState& state,
                     std::optional<ConfigFile>& out) {
  // Counted before opening, so a missing file uses up one of the limit too.
  if (++state.files > state.limits.max_files) return Error{"more than " + std::to_string(state.limits.max_files) + " configuration files"};
  const uint64_t budget = state.limits.max_bytes - state.bytes;
  std::string bytes;
  bool missing = false;
  if (MaybeError err = read_config_bytes(path, budget, bytes, missing)) return err;
  if (missing) {
    if (missing_ok) return std::nullopt;
    return system_error("open", path, ENOENT);
  }
  // One pass over the bytes tells both the cost and whether they need
  // decoding: only invalid UTF-8 changes the size.
  const size_t decoded = decoded_size(bytes);
  const uint64_t cost = parse_cost(bytes, decoded);
  // The read bounded only the raw size. Ten invalid bytes decode to thirty, and sections cost
  // extra, so the full cost is checked before that memory is taken.
  if (cost > budget) return Error{"read " + path + ": configuration too large"};
  state.bytes += cost;

  // Set before parsing, so a failed load can leave a partly filled file behind; ConfigSet::failure
  // has to be looked at first.
  out.emplace();
  ConfigFile& file = *out;
  std::string text = decoded == bytes.size() ? std::move(bytes) : sanitize_utf8(bytes);
  if (MaybeError err = parse_config_text(path, std::move(text), file)) return err;
  for (Inclusion& inclusion : file.inclusions) {
    if (MaybeError err = load_inclusion(file, file.view(inclusion.value), level, state, inclusion)) return err;
  }
  return std::nullopt;
}

}  // namespace

bool is_system_file(std::string_view path) { return clean_path(path).starts_with("/etc/ssh"); }

std::string include_pattern(std::string_view piece, std::string_view including_file, std::string_view home) {
  if (piece.starts_with('/')) return std::string(piece);
  // The including file's own path decides, not the top-level file that led to it: a file outside
  // /etc/ssh resolves relative pieces below home even when a system file included it.
  if (is_system_file(including_file)) return join_path({"/etc/ssh", piece});
  return join_path({home, ".ssh", piece});
}

MaybeError read_config_bytes(const std::string& path, uint64_t max_size, std::string& bytes, bool& missing) {
  missing = false;
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before read_open_file
  // could reject it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // Only ENOENT counts as missing; other errors, such as a denied permission, fail even for a
    // top-level file.
    if (err == ENOENT) {
      missing = true;
      return std::nullopt;
    }
    return system_error("open", path, err);
  }
  // Held rather than returned at once, so that the descriptor is closed on failure as well.
  MaybeError err = read_open_file(fd, path, max_size, bytes);
  ::close(fd);
  return err;
}

ConfigSet load_config(const ConfigPaths& paths, const LoadLimits& limits) {
  ConfigSet set;
  LoadState state{paths.home, limits};
  set.failure = load_file(paths.user_file, 0, true, state, set.user);
  if (!set.failure) set.failure = load_file(paths.system_file, 0, true, state, set.system);
  return set;
}
