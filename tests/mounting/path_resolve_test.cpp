/*
 * Checks that resolve_path turns a path into an absolute one without links, "." or "..", and that
 * its errors name the component where the walk stopped. Each test builds a small tree of
 * directories and links and compares results as text through resolved. Cases that depend on the
 * working directory or on lacking privilege run in a forked child, so the test process keeps its
 * own state. Expected values are built from tmp.path(), so the scratch path must itself be free of
 * links.
 */
#include "mounting/path_resolve.h"

#include <gtest/gtest.h>

#include "mounting/mount_fixture.h"

namespace {

using namespace mount_fixture;

// Puts the value and the error into one string; the "error: " prefix keeps them apart, since a
// resolved path starts with a slash.
std::string resolved(const std::string& path) {
  const Result<std::string> r = resolve_path(path);
  return r.err ? "error: " + r.err->text : r.value;
}

TEST(ResolvePath, WalksAsTheKernelDoes) {
  ScratchDir tmp;
  tmp.mkdir("a");
  tmp.mkdir("a/b");
  tmp.mkdir("c");
  tmp.write("file", "");
  tmp.link(tmp.path("a"), "abs");  // absolute target
  tmp.link("a/b", "rel");          // relative, from the link's directory
  tmp.link("../c", "a/up");        // ".." applies to the resolved directory
  tmp.link("rel", "chain");        // a link to a link
  tmp.link("/", "root");
  tmp.link("file", "to-file");
  // Resolving deep takes three links: deep leads to abs/up, abs to a, and a/up to ../c, which seen
  // from a is c.
  tmp.link(tmp.path("abs/up"), "deep");  // a link through a link
  struct Row {
    std::string path, expected;
  };
  // Deleting "name/.." from the text would give wrong answers here: abs/up/.. would become abs,
  // which is a, while the walk reaches c and then its parent, the scratch directory.
  const Row rows[] = {
      {tmp.path() + "//a/./b/../b/", tmp.path("a/b")},
      {tmp.path("abs/b"), tmp.path("a/b")},
      {tmp.path("rel"), tmp.path("a/b")},
      {tmp.path("a/up"), tmp.path("c")},
      // ".." goes up from where the links before it led.
      {tmp.path("chain/.."), tmp.path("a")},
      {tmp.path("abs/up/.."), tmp.path()},
      {tmp.path("root"), "/"},
      {tmp.path("root") + tmp.path("a/.."), tmp.path()},
      {tmp.path("root/.."), "/"},
      {tmp.path("to-file"), tmp.path("file")},
      {tmp.path("deep"), tmp.path("c")},
  };
  for (const Row& row : rows) EXPECT_EQ(resolved(row.path), row.expected) << row.path;
}

TEST(ResolvePath, RelativeToTheWorkingDirectory) {
  ScratchDir tmp;
  tmp.mkdir("a");
  tmp.link("a", "l");
  ChildResult r = run_in_child({}, [&] {
    if (::chdir(tmp.path().c_str()) != 0) return std::string("chdir failed");
    std::string out = resolved("l") + ";";
    // The trailing slash is accepted because l leads to a directory, and it does not appear in the
    // result.
    out += resolved("./a/../l/") + ";";
    return out + resolved("missing");
  });
  EXPECT_EQ(r.out, tmp.path("a") + ";" + tmp.path("a") + ";" + "error: lstat " + tmp.path("missing") +
                       ": no such file or directory");
}

TEST(ResolvePath, ErrorsNameTheFailingComponent) {
  ScratchDir tmp;
  tmp.mkdir("real");
  tmp.write("file", "");
  tmp.link(tmp.path("real"), "l");
  tmp.link("nowhere", "dangling");
  // The slash in the target demands a directory, so this link fails although file exists.
  tmp.link("file/", "file-as-dir");
  tmp.link("self", "self");
  // Starting at ping, odd-numbered links are ping and even ones pong, so link 41, the one refused,
  // is ping again.
  tmp.link("pong", "ping");
  tmp.link("ping", "pong");
  struct Row {
    std::string path, expected;
  };
  const std::string enoent = ": no such file or directory";
  const std::string eloop = ": too many levels of symbolic links";
  // huge exceeds the limits on both a name and a whole path; fits is a valid name that does not
  // exist.
  const std::string huge(5000, 'h'), fits(200, 'f');
  // The walk stops at the first component that fails. So missing/.. is an error and does not
  // cancel out, and in the last row the absent fits is reported before huge is ever reached.
  const Row rows[] = {
      {tmp.path("missing/x/y"), "error: lstat " + tmp.path("missing") + enoent},
      {tmp.path("l/missing"), "error: lstat " + tmp.path("real/missing") + enoent},  // earlier links resolved
      {tmp.path("dangling"), "error: lstat " + tmp.path("nowhere") + enoent},
      {tmp.path("file/x"), "error: not a directory"},
      {tmp.path("file/"), "error: not a directory"},
      {tmp.path("file/."), "error: not a directory"},
      {tmp.path("file-as-dir"), "error: not a directory"},
      {tmp.path("missing/.."), "error: lstat " + tmp.path("missing") + enoent},
      {tmp.path("dangling/.."), "error: lstat " + tmp.path("nowhere") + enoent},
      {"", "error: lstat" + enoent},
      {tmp.path("self"), "error: " + tmp.path("self") + eloop},
      {tmp.path("ping/x"), "error: " + tmp.path("ping") + eloop},  // link 41 is ping
      // A name longer than the kernel takes, after the links before it.
      {tmp.path("l/" + huge + "/y"), "error: lstat " + tmp.path("real/" + huge) + ": file name too long"},
      {tmp.path("l/" + fits + "/" + huge), "error: lstat " + tmp.path("real/" + fits) + enoent},
  };
  for (const Row& row : rows) EXPECT_EQ(resolved(row.path), row.expected) << row.path;
}

// Pins the limit from both sides: a chain of exactly kMaxLinksFollowed links resolves, and one
// more fails.
TEST(ResolvePath, FollowsAtMostTheLimitOfLinks) {
  ScratchDir tmp;
  tmp.mkdir("end");
  // l0 -> l1 -> ... -> l<limit-1> -> end: exactly the limit of links.
  for (int i = 0; i < kMaxLinksFollowed; ++i)
    tmp.link(i + 1 < kMaxLinksFollowed ? std::string("l").append(std::to_string(i + 1)) : "end",
             "l" + std::to_string(i));
  EXPECT_EQ(resolved(tmp.path("l0")), tmp.path("end"));
  // The extra link comes first and pushes each later one back by one, so the last of the chain,
  // l<limit-1>, is now past the limit and is the one named.
  tmp.link("l0", "one-more");
  EXPECT_EQ(resolved(tmp.path("one-more")),
            "error: " + tmp.path("l" + std::to_string(kMaxLinksFollowed - 1)) + ": too many levels of symbolic links");
}

TEST(ResolvePath, PermissionDenied) {
  ScratchDir tmp;
  tmp.mkdir("locked");
  // Must be made before the mode is cleared, since a plain user could not create it afterwards.
  tmp.mkdir("locked/inner");
  // No search permission for anyone, so that it holds for the owner too
  // where the test runs as a plain user.
  ::chmod(tmp.path("locked").c_str(), 0);
  ChildResult r = as_user(65534, [&] { return resolved(tmp.path("locked/inner")); });
  ::chmod(tmp.path("locked").c_str(), 0700);
  // The mode is restored before this line because a skip returns from the test at once and would
  // leave the directory locked.
  SKIP_IF_CHILD_SKIPPED(r);
  // Examining locked needs search permission only on its parent, so the first lstat to fail is the
  // one on inner.
  EXPECT_EQ(r.out, "error: lstat " + tmp.path("locked/inner") + ": permission denied");
}

TEST(ResolvePath, RemovedWorkingDirectory) {
  ScratchDir tmp;
  tmp.mkdir("gone");
  ChildResult r = run_in_child({}, [&] {
    // Linux lets a process remove the empty directory it stands in; after that getcwd fails with
    // ENOENT.
    if (::chdir(tmp.path("gone").c_str()) != 0 || ::rmdir(tmp.path("gone").c_str()) != 0)
      return std::string("setup failed");
    // A relative path needs the working directory first, so the error comes from getcwd and x is
    // never looked up.
    std::string out = resolved("x") + ";";
    return out + resolved(tmp.path());  // an absolute path needs no working directory
  });
  EXPECT_EQ(r.out, "error: getcwd: no such file or directory;" + tmp.path());
}

}  // namespace
