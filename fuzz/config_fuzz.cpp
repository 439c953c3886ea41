// The configuration reader and the lookup, on files in a temporary
// directory that stands for the home. The input is split at NUL bytes: the
// alias, the user file (.ssh/config), a second top-level file in the place
// of the system file, then up to eight files .ssh/i0 to .ssh/i7 for Include
// lines to find.
//
// Include lines must stay inside the temporary directory: an input whose
// Include names an absolute path or a ".." element is passed over.
//
// Checked: the load never fails abnormally; every lookup result is empty, a
// value written for that keyword in one of the loaded files, or the
// keyword's default; after a failed load every result is empty; a result
// from a file passes the keyword's validation; IdentityFile always has a
// value after a successful load.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host_settings/config_file.h"
#include "host_settings/config_loader.h"
#include "host_settings/config_search.h"
#include "host_settings/setting_rules.h"

namespace {

constexpr size_t kIncludedFiles = 8;
const char* const kKeywords[] = {"HostName", "User", "Port", "IdentityFile", "hostname", "BatchMode", "ConnectTimeout", "Include"};

void check(bool ok) {
  if (!ok) std::abort();
}

std::string scratch;  // the home: <scratch>/.ssh holds the files

void write_file(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  check(fd >= 0);
  check(::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
  ::close(fd);
}

// Whether every Include piece of the text stays below the home's .ssh.
bool includes_stay_inside(std::string_view bytes) {
  ConfigFile file;
  if (parse_config("f", std::string(bytes), file)) return true;  // a failed parse includes nothing
  for (const ConfigEntry& entry : file_entries(file)) {
    if (entry.inclusion == kNoInclusion) continue;
    const std::string_view value = file.view(entry.value);
    for (size_t pos = 0; pos <= value.size();) {
      const size_t end = std::min(value.find(' ', pos), value.size());
      const std::string_view piece = value.substr(pos, end - pos);
      if (piece.starts_with('/') || piece.find("..") != std::string_view::npos) return false;
      pos = end + 1;
    }
  }
  return true;
}

// Whether some entry of the file, or of a file it includes, gives `value`
// for the folded keyword.
bool written_in(const ConfigFile& file, std::string_view key, std::string_view value) {
  for (const ConfigEntry& entry : file_entries(file)) {
    check(entry.keyword.begin + entry.keyword.size <= file.text.size());
    check(entry.value.begin + entry.value.size <= file.text.size());
    if (entry.inclusion == kNoInclusion) {
      if (file.view(entry.keyword) == key && file.view(entry.value) == value) return true;
      continue;
    }
    check(entry.inclusion < file.inclusions.size());
    for (const ConfigFile& included : file.inclusions[entry.inclusion].files)
      if (written_in(included, key, value)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize([[maybe_unused]] int* argc, [[maybe_unused]] char*** argv) {
  const char* tmp = ::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/hostmount-fuzz-config-XXXXXX";
  check(::mkdtemp(dir.data()) != nullptr);
  scratch = dir;
  check(::mkdir((scratch + "/.ssh").c_str(), 0700) == 0);
  std::atexit([] {
    for (size_t i = 0; i < kIncludedFiles; ++i) ::unlink((scratch + "/.ssh/i" + std::to_string(i)).c_str());
    ::unlink((scratch + "/.ssh/config").c_str());
    ::unlink((scratch + "/second").c_str());
    ::rmdir((scratch + "/.ssh").c_str());
    ::rmdir(scratch.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (size_t start = 0; start <= input.size() && parts.size() < 3 + kIncludedFiles;) {
    const size_t end = std::min(input.find('\0', start), input.size());
    parts.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  for (size_t i = 1; i < parts.size(); ++i)
    if (!includes_stay_inside(parts[i])) return 0;

  const std::string ssh = scratch + "/.ssh/";
  const std::string alias(parts[0]);
  std::vector<std::string> files = {ssh + "config", scratch + "/second"};
  for (size_t i = 0; i < kIncludedFiles; ++i) files.push_back(ssh + "i" + std::to_string(i));
  for (size_t i = 0; i < files.size(); ++i) {
    if (i + 1 < parts.size())
      write_file(files[i], parts[i + 1]);
    else
      ::unlink(files[i].c_str());
  }

  LoadLimits limits;
  limits.max_bytes = 4 << 20;
  limits.max_files = 200;
  const ConfigSet config = load_config({files[0], files[1], scratch}, limits);

  for (const char* keyword : kKeywords) {
    const std::string value = resolve_setting(config, alias, keyword);
    if (config.failure) {
      check(value.empty());
      continue;
    }
    const std::string key = fold_keyword(keyword);
    const std::optional<std::string_view> fallback = setting_default(key);
    if (value.empty() || (fallback && value == *fallback)) continue;
    check((config.user && written_in(*config.user, key, value)) || (config.system && written_in(*config.system, key, value)));
    check(setting_value_valid(key, value));
  }
  if (!config.failure) check(!resolve_setting(config, alias, "IdentityFile").empty());
  return 0;
}
