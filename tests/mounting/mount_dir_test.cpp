/*
 * Checks make_directories for the modes it gives, the ancestors it leaves and the errors it names,
 * and verify_mount_dir for the path it returns, what it prints and what it creates. Cases that
 * change the umask, HOME or the working directory run in a forked child, which hands its
 * observations back as one string. Directories made by the child outlive it, so the parent can
 * still inspect their modes.
 */
#include "mounting/mount_dir.h"

#include <gtest/gtest.h>

#include "mounting/make_directories.h"
#include "mounting/mount_fixture.h"

namespace {

using namespace mount_fixture;

// Uses lstat, so a symbolic link counts as "not a directory" even when it leads to one.
std::string mode_of(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  if (!S_ISDIR(st.st_mode)) return "not a directory";
  char text[8];
  // The mask leaves at most four octal digits, so five bytes are enough with the NUL. The padding
  // keeps the leading zero of "0755".
  snprintf(text, sizeof text, "%04o", st.st_mode & 07777);
  return text;
}

// Flattens the optional error into text, so that success and failure fit in the same expected
// string.
std::string created(const std::string& path, mode_t mode) {
  MaybeError err = make_directories(path, mode);
  return err ? err->text : "ok";
}

TEST(MakeDirectories, CreatesMissingParentsUnderTheUmask) {
  ScratchDir tmp;
  // The umask belongs to the whole process; changing it in a child leaves the later tests alone.
  ChildResult r = run_in_child({}, [&] {
    std::string out;
    ::umask(022);
    out += created(tmp.path("a/b/c"), 0777);
    // 0777 less the umask 022 is 0755, for the parent a as well as for the last component.
    out += " " + mode_of(tmp.path("a")) + " " + mode_of(tmp.path("a/b/c"));
    ::umask(0);
    // Repeated and trailing slashes name no components of their own, so this path means x/y.
    out += "; " + created(tmp.path("x//y///"), 0777);
    out += " " + mode_of(tmp.path("x")) + " " + mode_of(tmp.path("x/y"));
    ::umask(077);
    out += "; " + created(tmp.path("p/q"), 0777);
    out += " " + mode_of(tmp.path("p/q"));
    return out;
  });
  EXPECT_EQ(r.out, "ok 0755 0755; ok 0777 0777; ok 0700");
}

TEST(MakeDirectories, ExistingAndBlockedPaths) {
  ScratchDir tmp;
  tmp.mkdir("dir");
  ::chmod(tmp.path("dir").c_str(), 0700);
  tmp.write("file", "");
  tmp.link("dir", "to-dir");
  tmp.link("nowhere", "dangling");
  struct Row {
    std::string path, expected;
  };
  const Row rows[] = {
      {tmp.path("dir"), "ok"},     // left as it is
      {tmp.path("to-dir"), "ok"},  // a link to a directory will do
      {tmp.path("file"), "mkdir " + tmp.path("file") + ": not a directory"},
      {tmp.path("file/sub"), "mkdir " + tmp.path("file") + ": not a directory"},
      {tmp.path("dangling"), "mkdir " + tmp.path("dangling") + ": file exists"},
  };
  // Every row asks for 0777, so the 0700 checked next shows that an existing directory keeps its
  // mode.
  for (const Row& row : rows) EXPECT_EQ(created(row.path, 0777), row.expected) << row.path;
  EXPECT_EQ(mode_of(tmp.path("dir")), "0700");
  EXPECT_FALSE(exists(tmp.path("nowhere")));
}

// A component that holds a NUL byte, or a path too long for the kernel,
// fails as the kernel would fail it; the ancestors before it are made. Tens
// of thousands of missing components are walked without recursion.
TEST(MakeDirectories, NulBytesDeepAndOverlongPaths) {
  using namespace std::string_literals;
  ScratchDir tmp;
  // The s suffix keeps the NUL byte and what follows it. The expected message carries the NUL too,
  // since std::string compares by length.
  EXPECT_EQ(created(tmp.path("a/b\0c/d"s), 0777), "mkdir " + tmp.path("a/b\0c"s) + ": invalid argument");
  EXPECT_EQ(mode_of(tmp.path("a")), "0755");
  // A name cut at the NUL, as a C string would be, would have created a/b.
  EXPECT_EQ(mode_of(tmp.path("a/b")), "missing");

  tmp.write("file", "");
  std::string under_file = tmp.path("file");
  // Adds 100,000 bytes, far more than one system call accepts as a path, yet the error must still
  // name file, the first component in the way.
  for (int i = 0; i < 50'000; ++i) under_file += "/d";
  EXPECT_EQ(created(under_file, 0777), "mkdir " + tmp.path("file") + ": not a directory");

  std::string overlong = tmp.path("long");
  // Each 250-byte name is within the usual limit of 255, so it is the total, 5,020 bytes added,
  // that is too long.
  for (int i = 0; i < 20; ++i) overlong += "/" + std::string(250, 'x');
  const size_t fits = overlong.rfind('/', 4095);  // the longest prefix the kernel takes
  // Slashes come every 251 bytes. If tmp.path("long") had 20 bytes, they would stand at 20, 271
  // and so on to 4036, then 4287: the 4036-byte prefix is created and the error names the
  // 4287-byte one.
  EXPECT_EQ(created(overlong, 0777),
            "mkdir " + overlong.substr(0, overlong.find('/', fits + 1)) + ": file name too long");
  EXPECT_EQ(mode_of(overlong.substr(0, fits)), "0755");
}

// verify_mount_dir runs in a child each time: it reads HOME and the working
// directory, and prints.
std::string verify_in(const std::string& cwd, const char* home, const std::string& hostname) {
  if (::chdir(cwd.c_str()) != 0) return "chdir failed";
  if (home == nullptr)
    ::unsetenv("HOME");
  else
    ::setenv("HOME", home, 1);
  ::umask(022);
  std::string mount;
  // capture_stdout returns only the printed text, so the path comes out through the captured
  // variable.
  std::string out = capture_stdout([&] { mount = verify_mount_dir(hostname); });
  return "[" + out + "] " + mount;
}

TEST(VerifyMountDir, BuildsFromHomeAndCreates) {
  ScratchDir tmp;
  tmp.mkdir("home");
  tmp.mkdir("slash");
  tmp.mkdir("cwd");
  const std::string home = tmp.path("home");
  // The trailing slash is kept as given, so the expected path contains slash//Servers/web1.
  const std::string slash = tmp.path("slash/");
  ChildResult r = run_in_child({}, [&] {
    std::string out;
    out += verify_in(tmp.path(), home.c_str(), "web1") + "\n";
    out += verify_in(tmp.path(), home.c_str(), "web1") + "\n";
    out += verify_in(tmp.path(), slash.c_str(), "web1") + "\n";
    // Neither rel nor rel/h exists yet; both are made below cwd, and the returned path stays
    // relative.
    out += verify_in(tmp.path("cwd"), "rel/h", "web1") + "\n";
    return out;
  });
  EXPECT_EQ(r.out, "[] " + home +
                       "/Servers/web1\n"
                       "[] " +
                       home +
                       "/Servers/web1\n"  // already there: nothing printed
                       "[] " +
                       slash +
                       "/Servers/web1\n"
                       "[] rel/h/Servers/web1\n");
  EXPECT_EQ(mode_of(home + "/Servers"), "0755");
  EXPECT_EQ(mode_of(home + "/Servers/web1"), "0755");
  EXPECT_EQ(mode_of(tmp.path("slash/Servers/web1")), "0755");
  EXPECT_EQ(mode_of(tmp.path("cwd/rel/h/Servers/web1")), "0755");
}

TEST(VerifyMountDir, FailuresAreSilent) {
  ScratchDir tmp;
  tmp.mkdir("filehome");
  // Here a file stands where Servers itself must go; in filemount a file blocks only the last
  // component.
  tmp.write("filehome/Servers", "");
  tmp.mkdir("filemount");
  tmp.mkdir("filemount/Servers");
  tmp.write("filemount/Servers/web1", "");
  const std::string file_servers = tmp.path("filehome");
  const std::string file_mount = tmp.path("filemount");
  ChildResult r = run_in_child({}, [&] {
    std::string out = verify_in(tmp.path(), file_servers.c_str(), "web1") + "\n";
    return out + verify_in(tmp.path(), file_mount.c_str(), "web1");
  });
  // The path comes back just as on success, so neither the return value nor the output tells a
  // caller that creation failed.
  EXPECT_EQ(r.out, "[] " + file_servers + "/Servers/web1\n[] " + file_mount + "/Servers/web1");
  EXPECT_EQ(mode_of(file_mount + "/Servers/web1"), "not a directory");
}

// Without HOME the directory is /Servers/<host>: run as an unprivileged user
// so that nothing can be created there.
TEST(VerifyMountDir, HomeUnsetOrEmpty) {
  // A directory already there would defeat the final check that none was created.
  if (exists("/Servers")) GTEST_SKIP() << "/Servers exists on this machine";
  ScratchDir tmp;
  ChildResult r = as_user(65534, [&] {
    std::string out = verify_in(tmp.path(), nullptr, "web1") + "\n";
    return out + verify_in(tmp.path(), "", "web1");
  });
  SKIP_IF_CHILD_SKIPPED(r);
  // The message ends in a newline, hence the break before each closing bracket. An empty HOME is
  // treated like an unset one.
  EXPECT_EQ(r.out, "[$HOME is not defined\n] /Servers/web1\n[$HOME is not defined\n] /Servers/web1");
  EXPECT_FALSE(exists("/Servers"));
}

}  // namespace
