// The mount directory and the mount state: real mounts made inside each
// case's private namespace, then the whole output of a run.
#include <unistd.h>

#include <gtest/gtest.h>

#include "blackbox/harness.h"

namespace {

using blackbox::Case;
using blackbox::kSilentSshfs;

const std::string kConfig = "Host web\n HostName web1\n User u\n Port 2222\n IdentityFile /k\n";

std::string report(const std::string& mount) {
  return blackbox::report({.port = "2222", .ifile = "/k", .mount = mount});
}

Case mount_case(const std::string& name) {
  Case c;
  c.name = name;
  c.argv = {"hostmount", "web"};
  c.home_files[".ssh/config"] = kConfig;
  c.expect_line_writes = true;
  return c;
}

// Runs c and checks it as expect_case does, and what setup and teardown
// printed.
void expect_case_and_log(const Case& c, const std::string& expect_log) {
  BLACKBOX_RUN(r, c);
  blackbox::expect_outputs(c, r);
  EXPECT_EQ(r.setup_log, blackbox::expand(r, expect_log));
}

std::string find_program(const std::string& name) {
  for (const char* dir : {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
    const std::string path = std::string(dir) + "/" + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

TEST(MountState, Mounted) {
  struct Row {
    std::string name, setup;
  };
  const Row rows[] = {
      {"tmpfs", "mkdir -p @HOME@/Servers/web1\nmount -t tmpfs u@web:/ @HOME@/Servers/web1\n"},
      {"bind mount",
       "mkdir -p @HOME@/Servers/web1 @TMP@/src\nmount -t tmpfs u@web:/ @TMP@/src\n"
       "mount --bind @TMP@/src @HOME@/Servers/web1\n"},
      {"link to a mount point",
       "mkdir -p @HOME@/Servers @TMP@/target\nmount -t tmpfs u@web:/ @TMP@/target\n"
       "ln -s @TMP@/target @HOME@/Servers/web1\n"},
      {"relative link to a bind mount",
       "mkdir -p @HOME@/Servers/real @TMP@/src\nmount -t tmpfs u@web:/ @TMP@/src\n"
       "mount --bind @TMP@/src @HOME@/Servers/real\nln -s real @HOME@/Servers/web1\n"},
      {"link to the root", "mkdir -p @HOME@/Servers\nln -s / @HOME@/Servers/web1\n"},
  };
  for (const Row& row : rows) {
    Case c = mount_case(row.name);
    c.setup = row.setup;
    c.teardown = "umount -l @HOME@/Servers/web1 @HOME@/Servers/real @TMP@/target @TMP@/src 2>/dev/null || true\n";
    c.expect_stdout = report("@HOME@/Servers/web1") + "!!! Already mounted\n";
    blackbox::expect_case(c);
  }
}

// What is mounted there is named where it is not what this run would
// mount: another alias of the same host name, say. Its source as sshfs
// records it, USER@ALIAS:/ or USER@HOST:/, is this run's.
TEST(MountState, WhoseMountItIs) {
  struct Row {
    std::string name, source, line;
  };
  const Row rows[] = {
      {"this alias's", "u@web:/", ""},
      {"this host name's", "u@web1:/", ""},
      {"another alias's", "u@ubisoft:/", "Mounted there is u@ubisoft:/ (not u@web:/)\n"},
      {"another user's", "v@web:/", "Mounted there is v@web:/ (not u@web:/)\n"},
      {"a space in it", "u@a b:/", "Mounted there is u@a b:/ (not u@web:/)\n"},
  };
  for (const Row& row : rows) {
    Case c = mount_case(row.name);
    c.setup = kSilentSshfs + "mkdir -p @HOME@/Servers/web1\nmount -t tmpfs '" + row.source + "' @HOME@/Servers/web1\n";
    c.teardown = "umount -l @HOME@/Servers/web1\n";
    c.expect_stdout = report("@HOME@/Servers/web1") + "!!! Already mounted\n" + row.line;
    blackbox::expect_case(c);
  }
}

TEST(MountState, NotMounted) {
  struct Row {
    std::string name, setup;
  };
  const Row rows[] = {
      {"plain directory", "mkdir -p @HOME@/Servers/web1\n"},
      {"link to a plain directory", "mkdir -p @HOME@/Servers @TMP@/target\nln -s @TMP@/target @HOME@/Servers/web1\n"},
      // The mount point of the parent does not make the child one.
      {"inside a mount", "mkdir -p @HOME@/Servers\nmount -t tmpfs none @HOME@/Servers\n"},
  };
  for (const Row& row : rows) {
    Case c = mount_case(row.name);
    c.setup = kSilentSshfs + row.setup;
    c.teardown = "umount -l @HOME@/Servers 2>/dev/null || true\n";
    c.expect_stdout = report("@HOME@/Servers/web1");
    blackbox::expect_case(c);
  }
}

TEST(MountState, CreatesTheDirectoryUnderTheUmask) {
  Case c = mount_case("fresh home");
  c.setup = kSilentSshfs;
  c.umask = 027;
  c.teardown = "stat -c '%a %F %n' @HOME@/Servers @HOME@/Servers/web1\n";
  c.expect_stdout = report("@HOME@/Servers/web1");
  expect_case_and_log(c, "750 directory @HOME@/Servers\n750 directory @HOME@/Servers/web1\n");
}

// What a run says instead of running sshfs over a file that is not a
// directory.
const std::string kNotADirectory = "@HOME@/Servers/web1: not a directory, so nothing is mounted on it\n";

TEST(MountState, FilesInTheWay) {
  {
    Case c = mount_case("regular file at the mount directory");
    c.setup = kSilentSshfs + "mkdir -p @HOME@/Servers\necho data > @HOME@/Servers/web1\n";
    c.teardown = "cat @HOME@/Servers/web1\n";
    c.expect_stdout = report("@HOME@/Servers/web1") + kNotADirectory;
    c.expect_status = 1;
    expect_case_and_log(c, "data\n");
  }
  {
    Case c = mount_case("regular file named Servers");
    c.setup = kSilentSshfs + "echo data > @HOME@/Servers\n";
    c.teardown = "cat @HOME@/Servers\n";
    c.expect_stdout = report("@HOME@/Servers/web1") + "is_mounted() failed with not a directory\n";
    expect_case_and_log(c, "data\n");
  }
}

// Sizes and inode numbers beyond 32 bits, which a build without large-file
// support cannot stat (EOVERFLOW): the 32-bit cross builds run these too.
TEST(MountState, NumbersBeyondThirtyTwoBits) {
  {
    Case c = mount_case("sparse 5 GiB file at the mount directory");
    c.setup = kSilentSshfs + "mkdir -p @HOME@/Servers\ntruncate -s 5G @HOME@/Servers/web1\n";
    c.teardown = "stat -c '%F %s' @HOME@/Servers/web1\n";
    c.expect_stdout = report("@HOME@/Servers/web1") + kNotADirectory;
    c.expect_status = 1;
    expect_case_and_log(c, "regular file 5368709120\n");
  }
  {
    // overlayfs with xino=on puts the number of the layer in the top bits of
    // the inode numbers of a lower layer on another file system: Servers and
    // web1 come from a tmpfs below, and a tmpfs is mounted on web1.
    Case c = mount_case("mount on a directory whose inode number is 2^32 or more");
    c.env = std::vector<std::string>{"HOME=@TMP@/ov", "PATH=@BIN@"};
    c.setup = kSilentSshfs +
              "mkdir -p lower upper work ov\n"
              "mount -t tmpfs none lower\n"
              "mkdir -p lower/Servers/web1\n"
              "layers=lowerdir=@TMP@/lower,upperdir=@TMP@/upper,workdir=@TMP@/work,xino=on\n"
              "if ! mount -t overlay overlay -o $layers ov 2>why && ! mount -t overlay overlay -o $layers,userxattr ov "
              "2>why; then\n"
              "  echo \"skip: no overlayfs with xino=on here: $(cat why)\"; exit 0\n"
              "fi\n"
              "echo \"inode $(stat -c %i ov/Servers)\"\n"
              "mount -t tmpfs u@web:/ ov/Servers/web1\n";
    c.teardown = "umount -l @TMP@/ov/Servers/web1 @TMP@/ov @TMP@/lower 2>/dev/null || true\n";
    c.expect_stdout = report("@TMP@/ov/Servers/web1") + "!!! Already mounted\n";
    BLACKBOX_RUN(r, c);
    const size_t skip = r.setup_log.find("skip: ");
    if (skip != std::string::npos) GTEST_SKIP() << r.setup_log.substr(skip + 6);
    const size_t inode = r.setup_log.find("inode ");
    ASSERT_NE(inode, std::string::npos) << r.setup_log;
    if (std::stoull(r.setup_log.substr(inode + 6)) < (1ULL << 32))
      GTEST_SKIP() << "overlayfs gave Servers the inode number " << r.setup_log.substr(inode + 6);
    blackbox::expect_outputs(c, r);
  }
}

// HOME is used as it stands; the query judges the cleaned absolute path.
TEST(MountState, HomeAsGiven) {
  {
    Case c = mount_case("trailing slash, mounted");
    c.env = std::vector<std::string>{"HOME=@HOME@/", "PATH=@BIN@"};
    c.setup = "mkdir -p @HOME@/Servers/web1\nmount -t tmpfs u@web:/ @HOME@/Servers/web1\n";
    c.teardown = "umount -l @HOME@/Servers/web1\n";
    c.expect_stdout = report("@HOME@//Servers/web1") + "!!! Already mounted\n";
    blackbox::expect_case(c);
  }
  {
    Case c = mount_case("trailing slash, handed to sshfs");
    c.env = std::vector<std::string>{"HOME=@HOME@/", "PATH=@BIN@"};
    c.setup =
        "printf '#!/bin/sh\\nfor a; do last=$a; done\\necho \"sshfs got $last\"\\n' > @BIN@/sshfs\n"
        "chmod +x @BIN@/sshfs\n";
    c.teardown = "stat -c '%F' @HOME@/Servers/web1\n";
    c.expect_line_writes = false;  // the fake's echo is not ours to judge
    c.expect_stdout = report("@HOME@//Servers/web1") + "sshfs got @HOME@//Servers/web1\n";
    expect_case_and_log(c, "directory\n");
  }
  {
    Case c = mount_case("relative, created");
    c.env = std::vector<std::string>{"HOME=rel", "PATH=@BIN@"};
    c.cwd = "@TMP@";
    c.setup = kSilentSshfs;
    c.teardown = "stat -c '%F' @TMP@/rel/Servers/web1\n";
    c.expect_stdout = report("rel/Servers/web1");
    expect_case_and_log(c, "directory\n");
  }
  {
    Case c = mount_case("relative, mounted");
    c.env = std::vector<std::string>{"HOME=rel", "PATH=@BIN@"};
    c.cwd = "@TMP@";
    c.setup = "mkdir -p @TMP@/rel/Servers/web1\nmount -t tmpfs u@web:/ @TMP@/rel/Servers/web1\n";
    c.teardown = "umount -l @TMP@/rel/Servers/web1\n";
    c.expect_stdout = report("rel/Servers/web1") + "!!! Already mounted\n";
    blackbox::expect_case(c);
  }
}

// A ".." in HOME after a symbolic link goes up from the link's target, as
// the kernel walks the path that sshfs is given: the query asks about that
// directory, not about the one the link's name stands in.
TEST(MountState, DotDotAfterALinkInHome) {
  const std::string layout =
      "mkdir -p @TMP@/u/Servers/web1 @TMP@/srv/a/sub @TMP@/srv/a/Servers/web1\n"
      "ln -s @TMP@/srv/a/sub @TMP@/u/lnk\n";
  {
    Case c = mount_case("mount at the link's target");
    c.env = std::vector<std::string>{"HOME=@TMP@/u/lnk/..", "PATH=@BIN@"};
    c.setup = layout + "mount -t tmpfs u@web:/ @TMP@/srv/a/Servers/web1\n";
    c.teardown = "umount -l @TMP@/srv/a/Servers/web1\n";
    c.expect_stdout = report("@TMP@/u/lnk/../Servers/web1") + "!!! Already mounted\n";
    blackbox::expect_case(c);
  }
  {
    Case c = mount_case("mount where the link's name stands");
    c.env = std::vector<std::string>{"HOME=@TMP@/u/lnk/..", "PATH=@BIN@"};
    c.setup = kSilentSshfs + layout + "mount -t tmpfs u@web:/ @TMP@/u/Servers/web1\n";
    c.teardown = "umount -l @TMP@/u/Servers/web1\n";
    c.expect_stdout = report("@TMP@/u/lnk/../Servers/web1");
    blackbox::expect_case(c);
  }
}

// As an unprivileged user, so that nothing can be created at /Servers.
TEST(MountState, HomeUnsetOrEmpty) {
  if (::access("/Servers", F_OK) == 0) GTEST_SKIP() << "/Servers exists on this machine";
  for (const auto& env : {std::vector<std::string>{"PATH=@BIN@"}, std::vector<std::string>{"HOME=", "PATH=@BIN@"}}) {
    Case c = mount_case(env.size() == 1 ? "HOME unset" : "HOME empty");
    c.env = env;
    c.uid = 65534;
    c.gid = 65534;
    c.setup = kSilentSshfs;
    c.teardown = "test ! -e /Servers || echo '/Servers was created'\n";
    c.expect_stdout = "$HOME is not defined\n" + report("/Servers/web1") +
                      "is_mounted() failed with lstat /Servers: no such file or directory\n";
    expect_case_and_log(c, "");
  }
}

// An sshfs mount whose daemon was killed answers "transport endpoint is not
// connected": reported, and the run goes on to mount again.
TEST(MountState, StaleFuseMount) {
  const std::string sshfs = find_program("sshfs");
  if (sshfs.empty()) GTEST_SKIP() << "sshfs is not installed";
  if (::access("/usr/lib/openssh/sftp-server", X_OK) != 0) GTEST_SKIP() << "/usr/lib/openssh/sftp-server is missing";
  if (!blackbox::fuse_unavailable_reason().empty()) GTEST_SKIP() << blackbox::fuse_unavailable_reason();
  Case c = mount_case("stale sshfs mount");
  // The stand-in for ssh ignores its arguments and serves SFTP locally.
  c.setup = kSilentSshfs +
            "mkdir -p @HOME@/Servers/web1 @TMP@/remote\n"
            "printf '#!/bin/sh\\nexec /usr/lib/openssh/sftp-server\\n' > @TMP@/fake-ssh; chmod +x @TMP@/fake-ssh\n"
            "sshfs -f -o ssh_command=@TMP@/fake-ssh x:@TMP@/remote @HOME@/Servers/web1 </dev/null >/dev/null 2>&1 &\n"
            "pid=$!\n"
            "i=0; until mountpoint -q @HOME@/Servers/web1; do\n"
            "  i=$((i+1)); [ $i -le 200 ] || { echo 'sshfs did not mount'; exit 1; }; sleep 0.05\n"
            "done\n"
            "kill -9 $pid\n"
            // The kernel keeps answering from its cached attributes for up to
            // a second; poll with the same plain stat the tool makes.
            "i=0; while [ -e @HOME@/Servers/web1 ]; do\n"
            "  i=$((i+1)); [ $i -le 200 ] || { echo 'the mount did not go stale'; exit 1; }; sleep 0.05\n"
            "done\n";
  c.teardown = "umount -l @HOME@/Servers/web1\n";
  c.expect_stdout = report("@HOME@/Servers/web1") +
                    "is_mounted() failed with lstat @HOME@/Servers/web1: transport endpoint is not connected\n";
  expect_case_and_log(c, "");
}

// The quick tests settle a tmpfs mount and a plain directory: the mount table
// is opened only for the source of the mount found.
TEST(MountState, MountTableNotReadWhenTheQuickTestsAnswer) {
  const std::string strace = find_program("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  Case c = mount_case("traced");
  c.home_files[".ssh/config"] = kConfig + "Host plain\n HostName web2\n User u\n IdentityFile /k\n";
  std::string traced_run;
  // LeakSanitizer cannot work under ptrace: a sanitized binary skips it here.
  for (const std::string host : {"web", "plain"}) {
    const std::string trace = "@TMP@/trace-" + host;
    traced_run += "env -i HOME=@HOME@ PATH=@BIN@ ASAN_OPTIONS=detect_leaks=0 " + strace +
                  " -f -qq -e trace=openat,openat2 -o " + trace + " @TOOL@ " + host + " >/dev/null\n";
    traced_run += "grep -q 'openat2(.*RESOLVE_NO_XDEV' " + trace + " && echo '" + host + ": openat2'\n";
    traced_run += "echo " + host + ": mountinfo read $(grep -c mountinfo " + trace + ")\n";
  }
  c.setup = kSilentSshfs + "mkdir -p @HOME@/Servers/web1 @HOME@/Servers/web2\n";
  c.setup += "mount -t tmpfs u@web:/ @HOME@/Servers/web1\n" + traced_run;
  c.teardown = "umount -l @HOME@/Servers/web1\n";
  c.expect_stdout = report("@HOME@/Servers/web1") + "!!! Already mounted\n";
  expect_case_and_log(c, "web: openat2\nweb: mountinfo read 1\nplain: openat2\nplain: mountinfo read 0\n");
}

}  // namespace
