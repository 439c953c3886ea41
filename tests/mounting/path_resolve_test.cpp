#include "mounting/path_resolve.h"

#include <gtest/gtest.h>

#include "mounting/mount_fixture.h"

namespace {

using namespace mount_fixture;

std::string resolved(const std::string& path) {
  const Result<std::string> r = resolve_path(path);
  return r.err ? "error: " + r.err->text : r.value;
}

TEST(ResolvePath, CleansAndFollowsLinks) {
  ScratchDir tmp;
  make_dir(tmp / "a");
  make_dir(tmp / "a/b");
  make_dir(tmp / "c");
  make_file(tmp / "file");
  make_link(tmp / "a", tmp / "abs");      // absolute target
  make_link("a/b", tmp / "rel");          // relative, from the link's directory
  make_link("../c", tmp / "a/up");        // ".." applies to the resolved directory
  make_link("rel", tmp / "chain");        // a link to a link
  make_link("/", tmp / "root");
  make_link("file", tmp / "to-file");
  make_link(tmp / "abs/up", tmp / "deep");  // a link through a link
  struct Row {
    std::string path, expected;
  };
  const Row rows[] = {
      {tmp.path + "//a/./b/../b/", tmp / "a/b"},
      {tmp / "abs/b", tmp / "a/b"},
      {tmp / "rel", tmp / "a/b"},
      {tmp / "a/up", tmp / "c"},
      {tmp / "chain/..", tmp.path},  // cleaned before links are followed: ".." cancels the link
      {tmp / "root", "/"},
      {tmp / "root/tmp/..", "/"},
      {tmp / "to-file", tmp / "file"},
      {tmp / "deep", tmp / "c"},
  };
  for (const Row& row : rows) EXPECT_EQ(resolved(row.path), row.expected) << row.path;
}

TEST(ResolvePath, RelativeToTheWorkingDirectory) {
  ScratchDir tmp;
  make_dir(tmp / "a");
  make_link("a", tmp / "l");
  ChildResult r = run_in_child({}, [&] {
    if (::chdir(tmp.path.c_str()) != 0) return std::string("chdir failed");
    std::string out = resolved("l") + ";";
    out += resolved("./a/../l/") + ";";
    return out + resolved("missing");
  });
  EXPECT_EQ(r.out, tmp / "a" + ";" + tmp / "a" + ";" + "error: lstat " + tmp / "missing" + ": no such file or directory");
}

TEST(ResolvePath, ErrorsNameTheFailingComponent) {
  ScratchDir tmp;
  make_dir(tmp / "real");
  make_file(tmp / "file");
  make_link(tmp / "real", tmp / "l");
  make_link("nowhere", tmp / "dangling");
  make_link("file/", tmp / "file-as-dir");
  make_link("self", tmp / "self");
  make_link("pong", tmp / "ping");
  make_link("ping", tmp / "pong");
  struct Row {
    std::string path, expected;
  };
  const std::string enoent = ": no such file or directory";
  const std::string eloop = ": too many levels of symbolic links";
  const Row rows[] = {
      {tmp / "missing/x/y", "error: lstat " + tmp / "missing" + enoent},
      {tmp / "l/missing", "error: lstat " + tmp / "real/missing" + enoent},  // earlier links resolved
      {tmp / "dangling", "error: lstat " + tmp / "nowhere" + enoent},
      {tmp / "file/x", "error: not a directory"},
      {tmp / "file-as-dir", "error: not a directory"},
      {tmp / "self", "error: " + tmp / "self" + eloop},
      {tmp / "ping/x", "error: " + tmp / "pong" + eloop},  // link 256 is pong
  };
  for (const Row& row : rows) EXPECT_EQ(resolved(row.path), row.expected) << row.path;
}

TEST(ResolvePath, FollowsAtMostTheLimitOfLinks) {
  ScratchDir tmp;
  make_dir(tmp / "end");
  // l0 -> l1 -> ... -> l<limit-1> -> end: exactly the limit of links.
  for (int i = 0; i < kMaxLinksFollowed; ++i)
    make_link(i + 1 < kMaxLinksFollowed ? std::string("l").append(std::to_string(i + 1)) : "end",
              tmp / std::string("l").append(std::to_string(i)));
  EXPECT_EQ(resolved(tmp / "l0"), tmp / "end");
  make_link("l0", tmp / "one-more");
  EXPECT_EQ(resolved(tmp / "one-more"), "error: " + tmp / ("l" + std::to_string(kMaxLinksFollowed - 1)) +
                                            ": too many levels of symbolic links");
}

TEST(ResolvePath, PermissionDenied) {
  ScratchDir tmp;
  make_dir(tmp / "locked");
  make_dir(tmp / "locked/inner");
  ::chmod((tmp / "locked").c_str(), 0700);
  ChildResult r = as_user(65534, [&] { return resolved(tmp / "locked/inner"); });
  SKIP_IF_CHILD_SKIPPED(r);
  EXPECT_EQ(r.out, "error: lstat " + tmp / "locked/inner" + ": permission denied");
}

TEST(ResolvePath, RemovedWorkingDirectory) {
  ScratchDir tmp;
  make_dir(tmp / "gone");
  ChildResult r = run_in_child({}, [&] {
    if (::chdir((tmp / "gone").c_str()) != 0 || ::rmdir((tmp / "gone").c_str()) != 0) return std::string("setup failed");
    std::string out = resolved("x") + ";";
    return out + resolved(tmp.path);  // an absolute path needs no working directory
  });
  EXPECT_EQ(r.out, "error: getcwd: no such file or directory;" + tmp.path);
}

}  // namespace
