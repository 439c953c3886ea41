// Differential test: whether hostmount finds its mount directory mounted,
// against util-linux's `findmnt --mountpoint PATH` and `mountpoint -q PATH`.
//
// Each scenario builds a few directories, mounts and links below
// ~/Servers in a private mount namespace (the harness's), points the host
// name of an alias at one of them, and runs the binary with a no-op sshfs on
// PATH: "!!! Already mounted" means mounted. Then findmnt and mountpoint are
// asked about the same path, in the same namespace.
//
// findmnt is the reference. It and mountpoint agree on every scenario here
// but the stale FUSE mount: findmnt still lists it from the mount table,
// while mountpoint cannot stat it and fails (status 1). That scenario is one
// where this tool differs by design anyway, so the table follows findmnt, and
// mountpoint must agree with findmnt everywhere else.
//
// Where the tool's rules differ from util-linux by design, the scenario says
// so and is checked against those rules instead:
//   - stale: a FUSE mount whose daemon has died. The tool gives its failure
//     line ending in "transport endpoint is not connected" and "not mounted",
//     so that it mounts again; findmnt lists it, mountpoint fails.
//   - hidden: a mount covered by a later mount over its parent. The process
//     cannot reach it, so the tool says "not mounted"; both util-linux tools
//     find it in the mount table by its path.
//   - refused: a host name with a "." or ".." component, which would put
//     the mount on a directory that is not the host's own. The tool refuses
//     it before it asks anything (status 3); the util-linux tools answer for
//     the path as ever.
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blackbox/harness.h"

namespace {

enum class Design { none, stale, hidden, refused };

struct Scenario {
  const char* id;
  const char* setup;   // sh script run in ~/Servers as root
  const char* target;  // the host name: the path below ~/Servers
  bool listed;         // what findmnt answers: the fixture's own check
  Design design = Design::none;
};

const Scenario kScenarios[] = {
    {"PlainDirectory", "mkdir plain", "plain", false},
    {"Tmpfs", "mkdir t && mount -t tmpfs none t", "t", true},
    {"DirectoryInsideTmpfs", "mkdir t && mount -t tmpfs none t && mkdir t/inner", "t/inner", false},
    {"TmpfsWithTrailingDot", "mkdir t && mount -t tmpfs none t", "t/.", true, Design::refused},
    {"DotDotBackToMount", "mkdir t plain && mount -t tmpfs none t", "plain/../t", true, Design::refused},
    {"BindSameFileSystem", "mkdir src b && mount --bind src b", "b", true},
    {"BindOntoItself", "mkdir d && mount --bind d d", "d", true},
    {"BindOfRegularFile", "touch f g && mount --bind f g", "g", true},
    {"RecursiveBindRoot", "mkdir -p tree/sub rb && mount -t tmpfs none tree/sub && mount --rbind tree rb", "rb", true},
    {"RecursiveBindCarriesSubmount", "mkdir -p tree/sub rb && mount -t tmpfs none tree/sub && mount --rbind tree rb",
     "rb/sub", true},
    {"PlainBindLeavesSubmount", "mkdir -p tree/sub nb && mount -t tmpfs none tree/sub && mount --bind tree nb",
     "nb/sub", false},
    {"NameWithSpace", "mkdir src 'with space' && mount --bind src 'with space'", "with space", true},
    {"NameWithTab", "mkdir src 'with\ttab' && mount --bind src 'with\ttab'", "with\ttab", true},
    {"NameWithBackslash", "mkdir src 'back\\slash' && mount --bind src 'back\\slash'", "back\\slash", true},
    {"NameWithNewlineThroughLink",
     "nl=\"$(printf 'line\\nbreak')\" && mkdir src \"$nl\" && mount --bind src \"$nl\" && ln -s \"$nl\" nl", "nl",
     true},
    {"NameLikeAnEscapeIsNotTheMount", "mkdir src 'a b' 'a\\040b' && mount --bind src 'a b'", "a\\040b", false},
    {"MountWhoseNameIsEscaped", "mkdir src 'a b' 'a\\040b' && mount --bind src 'a b'", "a b", true},
    {"LinkToMountedDirectory", "mkdir t && mount -t tmpfs none t && ln -s t l", "l", true},
    {"LinkToUnmountedDirectory", "mkdir d && ln -s d l", "l", false},
    {"AbsoluteLinkToRoot", "ln -s / l", "l", true},
    {"ChainOfLinksToBind", "mkdir src b && mount --bind src b && ln -s b l1 && ln -s \"$PWD/l1\" l2", "l2", true},
    {"LinkInsideThePath", "mkdir -p tree/sub && mount -t tmpfs none tree/sub && ln -s tree lt", "lt/sub", true},
    {"TmpfsHiddenUnderLaterMount", "mkdir -p p/c && mount -t tmpfs none p/c && mount -t tmpfs none p && mkdir p/c",
     "p/c", true, Design::hidden},
    {"BindHiddenUnderLaterBind", "mkdir -p p/c src o/c && mount --bind src p/c && mount --bind o p", "p/c", true,
     Design::hidden},
    {"DotDotAfterLink", "mkdir t && mount -t tmpfs none t && mkdir t/inner && ln -s t/inner l", "l/..", true,
     Design::refused},
    {"DotDotAfterLinkOutOfAMount", "mkdir -p x d/inner && mount -t tmpfs none x && ln -s ../d/inner x/l", "x/l/..",
     false},
    // sshfs -f serves / through sftp-server on a pipe, no sshd needed; it is
    // killed by its pid, and the mount stays behind, answering ENOTCONN.
    {"StaleFuseMount", R"sh(mkdir stale
printf '#!/bin/sh\nexec /usr/lib/openssh/sftp-server\n' >"$T/sftp" && chmod +x "$T/sftp"
sshfs -f -o ssh_command="$T/sftp" localhost:/ stale &
pid=$!
for i in $(seq 100); do [ "$(findmnt -n -o FSTYPE --mountpoint "$PWD/stale")" = fuse.sshfs ] && break; sleep 0.05; done
[ "$(findmnt -n -o FSTYPE --mountpoint "$PWD/stale")" = fuse.sshfs ] || { echo "sshfs did not mount"; kill $pid; exit 1; }
kill -KILL $pid && { wait $pid || true; }
# lstat answers from the attribute cache for about a second.
for i in $(seq 200); do stat -c %i stale 2>&1 | grep -q 'not connected' && break; sleep 0.05; done
stat -c %i stale 2>&1 | grep -q 'not connected')sh",
     "stale", true, Design::stale},
};

// Names the scenario in test listings.
void PrintTo(const Scenario& s, std::ostream* out) { *out << s.id; }

std::string shell_quoted(const std::string& s) {
  std::string out = "'";
  for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

std::string visible(const std::string& s) {
  std::string out;
  for (char ch : s) out += ch == '\t' ? "\\t" : ch == '\n' ? "\\n" : std::string(1, ch);
  return out;
}

bool have(const char* program) {
  return std::system(("PATH=$PATH:/usr/sbin:/sbin command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) ==
         0;
}

// What the scenario needs that this machine lacks; "" for nothing.
std::string missing_for(const Scenario& s) {
  for (const char* program : {"findmnt", "mountpoint"})
    if (!have(program)) return std::string(program) + " is missing (package util-linux)";
  if (s.design != Design::stale) return "";
  if (!have("sshfs")) return "sshfs is missing (package sshfs)";
  if (std::system("test -x /usr/lib/openssh/sftp-server") != 0)
    return "/usr/lib/openssh/sftp-server is missing (package openssh-sftp-server)";
  return blackbox::fuse_unavailable_reason();
}

class MountStateDiff : public testing::TestWithParam<Scenario> {};

TEST_P(MountStateDiff, AgreesWithUtilLinux) {
  const Scenario& s = GetParam();
  BLACKBOX_REQUIRE();
  if (const std::string why = missing_for(s); !why.empty()) GTEST_SKIP() << why;

  blackbox::Case c;
  c.name = s.id;
  c.argv = {"hostmount", "t"};
  c.home_files[".ssh/config"] = "Host t\n  HostName " + std::string(s.target) + "\n  User u\n  IdentityFile /k\n";
  c.setup = blackbox::kSilentSshfs + "mkdir -p \"$HOME_DIR/Servers\" && cd \"$HOME_DIR/Servers\"\n" +
            std::string(s.setup) + "\n";
  const std::string path = "\"$HOME_DIR/Servers/\"" + shell_quoted(s.target);
  c.teardown = "if findmnt --mountpoint " + path + " >/dev/null 2>&1; then f=0; else f=$?; fi\n" + "if mountpoint -q " +
               path + " 2>/dev/null; then m=0; else m=$?; fi\n" + "echo \"util-linux: findmnt $f mountpoint $m\"\n";
  BLACKBOX_RUN(r, c);

  int findmnt = -1, mountpoint = -1;
  std::istringstream log(r.setup_log);
  for (std::string line; std::getline(log, line);)
    std::sscanf(line.c_str(), "util-linux: findmnt %d mountpoint %d", &findmnt, &mountpoint);
  const bool tool_mounted = r.out.find("\n!!! Already mounted\n") != std::string::npos;
  std::string tool_failure;
  const size_t failure = r.out.find("\nis_mounted() failed with ");
  if (failure != std::string::npos)
    tool_failure = r.out.substr(failure + 1, r.out.find('\n', failure + 1) - failure - 1);

  const std::string input = "the path ~/Servers/" + visible(s.target) + ", after this script in ~/Servers:\n" +
                            s.setup + "\nhostmount's output:\n" + r.out + "setup log:\n" + r.setup_log;
  ASSERT_EQ(findmnt == 0, s.listed) << "the fixture is not what it claims; findmnt status " << findmnt << "\n" << input;
  switch (s.design) {
    case Design::none:
      EXPECT_EQ(mountpoint, findmnt == 0 ? 0 : 32) << "findmnt and mountpoint disagree\n" << input;
      EXPECT_EQ(tool_mounted, findmnt == 0) << "hostmount and findmnt disagree\n" << input;
      EXPECT_EQ(tool_failure, "") << input;
      break;
    case Design::stale:
      EXPECT_EQ(mountpoint, 1) << input;
      EXPECT_FALSE(tool_mounted) << input;
      EXPECT_EQ(tool_failure,
                "is_mounted() failed with lstat " + r.home + "/Servers/stale: transport endpoint is not connected")
          << input;
      break;
    case Design::hidden:
      EXPECT_EQ(mountpoint, 0) << input;
      EXPECT_FALSE(tool_mounted) << "a covered mount cannot be reached at this path\n" << input;
      EXPECT_EQ(tool_failure, "") << input;
      break;
    case Design::refused:
      EXPECT_EQ(mountpoint, 0) << input;
      EXPECT_TRUE(r.out.starts_with("HostName \"" + std::string(s.target) + "\" cannot be mounted: ")) << input;
      EXPECT_EQ(r.status, 3) << input;
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, MountStateDiff, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& p) { return std::string(p.param.id); });

}  // namespace
