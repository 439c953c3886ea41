#include "mounting/mountinfo.h"

#include <gtest/gtest.h>

#include "mounting/mount_fixture.h"

namespace {

using namespace mount_fixture;

TEST(MountTableLists, RootButNotAPlainDirectory) {
  ScratchDir tmp;
  EXPECT_EQ(describe(mount_table_lists("/")), "true");
  EXPECT_EQ(describe(mount_table_lists(tmp.path())), "false");
}

// The kernel escapes these bytes in the table; the scan must see through it.
TEST(MountTableLists, MountPointsWithEscapedBytes) {
  ScratchDir tmp;
  const std::string names[] = {"with space", "with\ttab", "with\nnewline", "with\\backslash"};
  for (const std::string& name : names) tmp.mkdir(name);
  ChildResult r = in_private_namespace([&] {
    std::string out;
    for (const std::string& name : names) {
      if (std::string failed = mount_bind(tmp.path(), tmp.path(name)); !failed.empty()) return failed;
      out += describe(mount_table_lists(tmp.path(name))) + ";";
    }
    // Only the exact path: neither its parent nor a longer name matches.
    return out + describe(mount_table_lists(tmp.path())) + ";" + describe(mount_table_lists(tmp.path("with space2")));
  });
  SKIP_IF_CHILD_SKIPPED(r);
  EXPECT_EQ(r.out, "true;true;true;true;false;false");
}

}  // namespace
