/*
 * Checks is_mounted on plain paths, links and real mounts, then the separate probes and the
 * printed failure line. Real mounts are made in a forked child with a private mount namespace, so
 * they disappear with it and need no unmounting. The child joins its answers into one string for
 * the parent to compare. A mount that fails in the child returns its error as that string, so it
 * shows up as a mismatch, while a namespace that cannot be made skips the test.
 */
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
  tmp.mkdir("dir");
  tmp.write("file", "");
  // A regular file in place of a directory, so that Servers/web1 fails differently from a name
  // that is merely missing.
  tmp.write("Servers", "");
  tmp.link("/", "root");
  tmp.link("dir", "to-dir");
  struct Row {
    std::string path, expected;
  };
  const Row rows[] = {
      {"/", "true"},
      {tmp.path("root"), "true"},  // a link to "/"
      {tmp.path("dir"), "false"},
      {tmp.path("to-dir"), "false"},
      {tmp.path("file"), "false"},  // a file is no mount point, and no error
      {tmp.path("dir/missing"), "error: lstat " + tmp.path("dir/missing") + ": no such file or directory"},
      {tmp.path("Servers/web1"), "error: not a directory"},
  };
  for (const Row& row : rows) EXPECT_EQ(answer(row.path), row.expected) << row.path;
}

TEST(IsMounted, RelativePathIsJudgedAbsolute) {
  ScratchDir tmp;
  tmp.mkdir("mnt");
  ChildResult r = in_private_namespace([&] {
    if (std::string failed = mount_tmpfs(tmp.path("mnt")); !failed.empty()) return failed;
    if (::chdir(tmp.path().c_str()) != 0) return std::string("chdir failed");
    std::string out = answer("mnt") + ";";
    // The path passes through the mount but ends at the scratch directory, which is not one.
    out += answer("./mnt/..") + ";";
    return out + answer("missing");
  });
  SKIP_IF_CHILD_SKIPPED(r);
  // The child asked for "missing"; the error shows the absolute path it was turned into.
  EXPECT_EQ(r.out, "true;false;error: lstat " + tmp.path("missing") + ": no such file or directory");
}

TEST(IsMounted, RealMounts) {
  ScratchDir tmp;
  for (const char* dir : {"tmpfs", "bind", "source", "plain", "with space", "file-host"}) tmp.mkdir(dir);
  tmp.write("file", "");
  // A bind mount of a file needs an existing file as its target.
  tmp.write("file-host/target", "");
  tmp.link("tmpfs", "to-tmpfs");
  tmp.link(tmp.path("bind"), "to-bind");
  tmp.link("plain", "to-plain");
  ChildResult r = in_private_namespace([&] {
    // The braced list is evaluated in full, left to right, before the loop starts: all four mounts
    // are attempted, then the first failure is reported.
    for (const std::string& failed :
         {mount_tmpfs(tmp.path("tmpfs")), mount_bind(tmp.path("source"), tmp.path("bind")),
          mount_tmpfs(tmp.path("with space")), mount_bind(tmp.path("file"), tmp.path("file-host/target"))})
      if (!failed.empty()) return failed;
    std::string out;
    // Links are judged by where they lead, so to-plain is false. Only the target of a bind is a
    // mount point, so source is false too.
    for (const char* name : {"tmpfs", "bind", "with space", "file-host/target", "to-tmpfs", "to-bind", "to-plain",
                             "plain", "source", "tmpfs/.."})
      out += std::string(name) + "=" + answer(tmp.path(name)) + ";";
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
  for (const char* dir : {"tmpfs", "bind", "plain"}) tmp.mkdir(dir);
  ChildResult r = in_private_namespace([&] {
    // Binding plain onto bind keeps both on one file system and so on one device number; the tmpfs
    // gets a device of its own.
    for (const std::string& failed : {mount_tmpfs(tmp.path("tmpfs")), mount_bind(tmp.path("plain"), tmp.path("bind"))})
      if (!failed.empty()) return failed;
    const auto name = [](Probe p) {
      return p == Probe::mounted ? "mounted" : p == Probe::not_mounted ? "not_mounted" : "unknown";
    };
    std::string out;
    for (const char* dir : {"tmpfs", "bind", "plain"}) {
      // The argument orders differ: probe_no_xdev takes the parent and then a name, probe_device
      // the full path and then its parent.
      out += std::string(dir) + ": " + name(probe_no_xdev(tmp.path(), dir)) + " " +
             name(probe_device(tmp.path(dir), tmp.path())) + " " + describe(mount_table_lists(tmp.path(dir))) + "\n";
    }
    // With no parent to examine, both probes must answer unknown and leave the error to others.
    out += std::string("missing parent: ") + name(probe_no_xdev(tmp.path("nowhere"), "x")) + " " +
           name(probe_device(tmp.path("nowhere/x"), tmp.path("nowhere"))) + "\n";
    return out;
  });
  SKIP_IF_CHILD_SKIPPED(r);
  // A different device proves a mount, but an equal one proves nothing, so probe_device answers
  // unknown for bind and plain alike.
  EXPECT_EQ(r.out,
            "tmpfs: mounted mounted true\n"
            "bind: mounted unknown true\n"  // same device: only openat2 and the table tell
            "plain: not_mounted unknown false\n"
            "missing parent: unknown unknown\n");
}

TEST(IsMounted, FailureLine) {
  // No child is needed, because capture_stdout puts descriptor 1 back afterwards.
  std::string out = capture_stdout([] { print_mount_state_failure(Error{"lstat /x: no such file or directory"}); });
  EXPECT_EQ(out, "is_mounted() failed with lstat /x: no such file or directory\n");
}

}  // namespace
