#include "mounting/mount_state.h"

#include "common/output.h"
#include "common/path.h"
#include "mounting/answer_probe.h"
#include "mounting/mount_probes.h"
#include "mounting/mountinfo.h"
#include "mounting/path_resolve.h"

namespace {

// How long a mount is given to answer before it counts as mounted but hung.
constexpr int kAnswerTimeoutMs = 250;

// A mount found from outside, as the run answers for it: one whose server
// has ended answers at once with an error (ENOTCONN), which is the answer,
// so that the run mounts again; one that answers, or does not answer in
// time (hung), is mounted.
Result<bool> mounted_at(const std::string& where) {
  const int err = lstat_in_child(where, kAnswerTimeoutMs);
  if (err > 0) return system_error("lstat", where, err);
  return true;
}

// Whether the resolved path where, not "/", is a mount point, seen from
// outside.
Result<bool> mount_state(const std::string& where) {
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

}  // namespace

Result<bool> is_mounted(const std::string& path) {
  if (path == "/") return true;
  Result<std::string> resolved = resolve_path(path);
  if (resolved.err) return std::move(*resolved.err);
  const std::string& where = resolved.value;
  if (where == "/") return true;
  Result<bool> state = mount_state(where);
  if (state.err || !state.value) return state;
  return mounted_at(where);
}

std::optional<std::string> mounted_source(const std::string& path) {
  // The root is mounted for every run alike: it has no owner to name.
  const Result<std::string> resolved = resolve_path(path);
  if (resolved.err || resolved.value == "/") return std::nullopt;
  return mount_table_source(resolved.value);
}

void print_mount_state_failure(const Error& err) { print_line({"is_mounted()", "failed with", err.text}); }
