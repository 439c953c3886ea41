#include "mounting/commands.h"

#include "common/concat.h"
#include "common/options.h"
#include "common/output.h"
#include "mounting/process.h"

namespace {

// Prints the failure line of a command: the header, then the error's text.
bool report(const char* header, const MaybeError& err) {
  if (!err) return true;
  print_line({header, err->text});
  return false;
}

}  // namespace

bool mount_sshfs(const std::string& hostname, const std::string& user, const std::string& ifile,
                 const std::string& port, const std::string& mount) {
  // The port goes in as it is, even empty: sshfs always gets six arguments.
  const MaybeError err =
      run_program("sshfs", {"-p", port, "-o", concat({"IdentityFile=", ifile, ",idmap=user,dir_cache=no"}),
                            concat({user, "@", hostname, ":/"}), mount});
  return report("mount_sshfs() failed with\n", err);
}

bool run_editor(const std::string& mount) {
  if (!eFlag) return true;
  return report("run_editor() failed with\n", run_program("subl", {mount}));
}
