// File-name pattern expansion for Include lines. The input is a pattern
// relative to a fixed scratch tree, and its first path element also serves
// as a pattern to match against a name (the input after a NUL byte).
//
// Checked against the plain matcher of reference_glob, written from the
// rules: whether a pattern is malformed, whether a name matches, and, on
// the tree, that the expansion gives what the reference's expansion gives
// and exactly the paths of the tree that match, each once, in byte order
// within each directory.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_util.h"
#include "host_settings/file_name_pattern.h"
#include "host_settings/include_files.h"
#include "reference_glob.h"
#include "reference_path.h"

namespace {

// The scratch tree: directories end in "/".
const char* const kTree[] = {"a",        "b.conf", ".hidden", "sp ace",     "[x]",    "st*r",      "\xff",
                             "\xc3\xa9", "sub/",   "sub/x",   "sub/y.conf", "sub/.h", "sub/deep/", "sub/deep/z"};
std::string scratch;

std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> out;
  for (size_t pos = 0; pos <= path.size();) {
    const size_t end = std::min(path.find('/', pos), path.size());
    out.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize([[maybe_unused]] int* argc, [[maybe_unused]] char*** argv) {
  scratch = make_scratch_dir("glob");
  for (std::string_view entry : kTree) {
    const std::string path = scratch + "/" + std::string(entry);
    if (entry.ends_with('/'))
      check(::mkdir(path.c_str(), 0700) == 0);
    else
      check(test_support::write_file(path, ""));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view piece = input.substr(0, nul);

  // One element against one name.
  if (nul != std::string_view::npos) {
    const std::string_view element = piece.substr(0, piece.find('/'));
    std::string name(input.substr(nul + 1));
    std::replace(name.begin(), name.end(), '/', '_');
    ElementPattern compiled;
    const bool well_formed = compile_element(element, compiled);
    const std::optional<bool> expected = reference_name_matches(element, name);
    check(well_formed == expected.has_value());
    if (well_formed) check(element_matches(compiled, name) == *expected);
  }

  // The whole pattern on the tree; it must not leave the scratch directory.
  const std::string pattern = reference_clean_path(scratch + "/" + std::string(piece));
  if (pattern.rfind(scratch + "/", 0) != 0) return 0;
  const std::string_view relative = std::string_view(pattern).substr(scratch.size() + 1);
  const std::vector<std::string_view> elements = split(relative);

  std::vector<std::string> matches, listed;
  DirectoryListings listings;
  const MaybeError err = expand_include_pattern(pattern, listings, matches);
  check(err.has_value() != reference_expand(pattern, listed));
  if (err) return 0;
  check(matches == listed);

  std::vector<std::vector<std::string_view>> want;
  for (std::string_view entry : kTree) {
    if (entry.ends_with('/')) entry.remove_suffix(1);
    const std::vector<std::string_view> parts = split(entry);
    if (parts.size() != elements.size()) continue;
    bool all = true;
    for (size_t i = 0; i < parts.size() && all; ++i) all = reference_element_matches(elements[i], parts[i]);
    if (all) want.push_back(parts);
  }
  std::sort(want.begin(), want.end());

  check(matches.size() == want.size());
  for (size_t i = 0; i < matches.size(); ++i) {
    check(matches[i].rfind(scratch + "/", 0) == 0);
    check(split(std::string_view(matches[i]).substr(scratch.size() + 1)) == want[i]);
  }
  return 0;
}
