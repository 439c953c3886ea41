/*
 * Tries the directories of a PATH value in order and settles on the first that holds name as an
 * executable file.
 */
#include "mounting/program_search.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "common/path.h"

namespace {

bool is_executable_file(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  // AT_EACCESS asks for the effective user and group, not the real ones as access does.
  if (::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0) return true;
  // Where the kernel or a security module cannot answer, the mode decides.
  if (errno == ENOSYS || errno == EPERM) return (st.st_mode & 0111) != 0;
  return false;
}

}  // namespace

Result<std::string> find_program(const std::string& name, const char* path_list) {
  const std::string_view list = path_list != nullptr ? path_list : "";
  // start may equal the size: in "/bin:" the entry after the colon is empty and still tried as
  // ".".
  for (size_t start = 0; !list.empty() && start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view dir = list.substr(start, end - start);
    start = end + 1;

    std::string candidate = join_path({dir.empty() ? "." : dir, name});
    if (!is_executable_file(candidate)) continue;
    // The search ends here, even if a later absolute directory has the program too.
    if (candidate.front() != '/')
      return Error{"exec: \"" + name + "\": cannot run executable found relative to current directory"};
    return candidate;
  }
  return Error{"exec: \"" + name + "\": executable file not found in $PATH"};
}
