#include "mounting/mount_state.h"

#include "common/output.h"
#include "common/path.h"
#include "mounting/mount_probes.h"
#include "mounting/mountinfo.h"
#include "mounting/path_resolve.h"

Result<bool> is_mounted(const std::string& path) {
  if (path == "/") return true;
  Result<std::string> resolved = resolve_path(path);
  if (resolved.err) return std::move(*resolved.err);
  const std::string& where = resolved.value;
  if (where == "/") return true;

  const std::string parent(parent_dir(where));
  const std::string last = where.substr(where.rfind('/') + 1);
  switch (probe_no_xdev(parent, last)) {
    case Probe::mounted: return true;
    case Probe::not_mounted: return false;
    case Probe::unknown: break;
  }
  if (probe_device(where, parent) == Probe::mounted) return true;

  // Neither quick test was sure: a bind mount within one file system, or a
  // kernel without openat2. The mount table settles it.
  return mount_table_lists(where);
}

void print_mount_state_failure(const Error& err) { print_line({"is_mounted()", "failed with", err.text}); }
