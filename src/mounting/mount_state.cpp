#include "mounting/mount_state.h"

#include "common/output.h"
#include "mounting/mount_probes.h"
#include "mounting/mountinfo.h"
#include "mounting/path_resolve.h"

MountState is_mounted(const std::string& path) {
  if (path == "/") return {true, std::nullopt};
  const ResolvedPath resolved = resolve_path(path);
  if (resolved.err) return {false, resolved.err};
  const std::string& where = resolved.path;
  if (where == "/") return {true, std::nullopt};

  const size_t slash = where.rfind('/');
  const std::string parent = slash == 0 ? "/" : where.substr(0, slash);
  const std::string last = where.substr(slash + 1);
  switch (probe_no_xdev(parent, last)) {
    case Probe::mounted: return {true, std::nullopt};
    case Probe::not_mounted: return {false, std::nullopt};
    case Probe::unknown: break;
  }
  if (probe_device(where, parent) == Probe::mounted) return {true, std::nullopt};

  // Neither quick test was sure: a bind mount within one file system, or a
  // kernel without openat2. The mount table settles it.
  const MountTableAnswer table = mount_table_lists(where);
  return {table.listed, table.err};
}

void print_mount_state_failure(const Error& err) { print_line({"is_mounted()", "failed with", err.text}); }
