#include "mounting/mount_state.h"

#include <gtest/gtest.h>

#include "mounting/mount_fixture.h"
#include "mounting/mount_probes.h"
#include "mounting/mountinfo.h"

namespace {

using namespace mount_fixture;

std::string answer(const std::string& path) { return describe(is_mounted(path)); }

TEST(IsMounted, WithoutMounts) {
  ScratchDir tmp;
  make_dir(tmp / "dir");
  make_file(tmp / "file");
  make_file(tmp / "Servers");
  make_link("/", tmp / "root");
  make_link("dir", tmp / "to-dir");
  struct Row {
    std::string path, expected;
  };
  const Row rows[] = {
      {"/", "true"},
      {tmp / "root", "true"},  // a link to "/"
      {tmp / "dir", "false"},
      {tmp / "to-dir", "false"},
      {tmp / "file", "false"},  // a file is no mount point, and no error
      {tmp / "dir/missing", "error: lstat " + tmp / "dir/missing" + ": no such file or directory"},
      {tmp / "Servers/web1", "error: not a directory"},
  };
  for (const Row& row : rows) EXPECT_EQ(answer(row.path), row.expected) << row.path;
}

TEST(IsMounted, RelativePathIsJudgedAbsolute) {
  ScratchDir tmp;
  make_dir(tmp / "mnt");
  ChildResult r = in_private_namespace([&] {
    if (std::string failed = mount_tmpfs(tmp / "mnt"); !failed.empty()) return failed;
    if (::chdir(tmp.path.c_str()) != 0) return std::string("chdir failed");
    std::string out = answer("mnt") + ";";
    out += answer("./mnt/..") + ";";
    return out + answer("missing");
  });
  SKIP_IF_CHILD_SKIPPED(r);
  EXPECT_EQ(r.out, "true;false;error: lstat " + tmp / "missing" + ": no such file or directory");
}

TEST(IsMounted, RealMounts) {
  ScratchDir tmp;
  for (const char* dir : {"tmpfs", "bind", "source", "plain", "with space", "file-host"}) make_dir(tmp / dir);
  make_file(tmp / "file");
  make_file(tmp / "file-host/target");
  make_link("tmpfs", tmp / "to-tmpfs");
  make_link(tmp / "bind", tmp / "to-bind");
  make_link("plain", tmp / "to-plain");
  ChildResult r = in_private_namespace([&] {
    for (const std::string& failed : {mount_tmpfs(tmp / "tmpfs"), mount_bind(tmp / "source", tmp / "bind"),
                                      mount_tmpfs(tmp / "with space"), mount_bind(tmp / "file", tmp / "file-host/target")})
      if (!failed.empty()) return failed;
    std::string out;
    for (const char* name : {"tmpfs", "bind", "with space", "file-host/target", "to-tmpfs", "to-bind", "to-plain",
                             "plain", "source", "tmpfs/.."})
      out += std::string(name) + "=" + answer(tmp / name) + ";";
    return out;
  });
  SKIP_IF_CHILD_SKIPPED(r);
  EXPECT_EQ(r.out,
            "tmpfs=true;bind=true;with space=true;file-host/target=true;to-tmpfs=true;to-bind=true;to-plain=false;"
            "plain=false;source=false;tmpfs/..=false;");
}

// Each quick test alone, so that the fallbacks are exercised even where
// openat2 answers everything.
TEST(MountProbes, EachStepAlone) {
  ScratchDir tmp;
  for (const char* dir : {"tmpfs", "bind", "plain"}) make_dir(tmp / dir);
  ChildResult r = in_private_namespace([&] {
    for (const std::string& failed : {mount_tmpfs(tmp / "tmpfs"), mount_bind(tmp / "plain", tmp / "bind")})
      if (!failed.empty()) return failed;
    const auto name = [](Probe p) {
      return p == Probe::mounted ? "mounted" : p == Probe::not_mounted ? "not_mounted" : "unknown";
    };
    std::string out;
    for (const char* dir : {"tmpfs", "bind", "plain"}) {
      out += std::string(dir) + ": " + name(probe_no_xdev(tmp.path, dir)) + " " +
             name(probe_device(tmp / dir, tmp.path)) + " " + describe(mount_table_lists(tmp / dir)) + "\n";
    }
    out += std::string("missing parent: ") + name(probe_no_xdev(tmp / "nowhere", "x")) + " " +
           name(probe_device(tmp / "nowhere/x", tmp / "nowhere")) + "\n";
    return out;
  });
  SKIP_IF_CHILD_SKIPPED(r);
  EXPECT_EQ(r.out,
            "tmpfs: mounted mounted true\n"
            "bind: mounted unknown true\n"  // same device: only openat2 and the table tell
            "plain: not_mounted unknown false\n"
            "missing parent: unknown unknown\n");
}

TEST(IsMounted, FailureLine) {
  std::string out = capture_stdout([] { print_mount_state_failure(Error{"lstat /x: no such file or directory"}); });
  EXPECT_EQ(out, "is_mounted() failed with lstat /x: no such file or directory\n");
}

}  // namespace
