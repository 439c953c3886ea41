#include "mounting/commands.h"

#include <algorithm>
#include <string_view>

#include "common/concat.h"
#include "common/output.h"
#include "mounting/process.h"

namespace {

// Prints the failure line of a command: the header, then the error's text.
bool report(const char* header, const MaybeError& err) {
  if (!err) return true;
  print_line({header, err->text});
  return false;
}

// The -o option: sshfs splits its value at commas and takes a backslash as
// escaping the next character. Escaped so, the identity file reaches ssh
// byte for byte and can add no option of its own.
std::string sshfs_options(const std::string& ifile) {
  static constexpr std::string_view kPrefix = "IdentityFile=", kSuffix = ",idmap=user,dir_cache=no";
  const size_t escapes =
      static_cast<size_t>(std::count_if(ifile.begin(), ifile.end(), [](char ch) { return ch == '\\' || ch == ','; }));
  std::string out;
  out.reserve(kPrefix.size() + ifile.size() + escapes + kSuffix.size());
  out += kPrefix;
  for (const char ch : ifile) {
    if (ch == '\\' || ch == ',') out += '\\';
    out += ch;
  }
  out += kSuffix;
  return out;
}

// sshfs reads USER@HOST:/ up to the first ":" outside brackets, and drops
// the brackets: a host name with a colon (an IPv6 address) goes in them.
std::string sshfs_remote(const std::string& user, const std::string& hostname) {
  const bool colon = hostname.find(':') != std::string::npos;
  return concat({user, colon ? "@[" : "@", hostname, colon ? "]:/" : ":/"});
}

}  // namespace

bool mount_sshfs(const std::string& hostname, const std::string& user, const std::string& ifile,
                 const std::string& port, const std::string& mount) {
  // The port goes in as it is, even empty: sshfs always gets six arguments.
  const MaybeError err =
      run_program("sshfs", {"-p", port, "-o", sshfs_options(ifile), sshfs_remote(user, hostname), mount});
  return report("mount_sshfs() failed with\n", err);
}

bool run_editor(const std::string& mount, bool open) {
  if (!open) return true;
  return report("run_editor() failed with\n", run_program("subl", {mount}));
}
