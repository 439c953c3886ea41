// Loading the user and system files with their inclusions: what counts as
// missing, what fails the load, nesting and the load's bounds.
#include "host_settings/config_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host_settings/temp_tree.h"

namespace {

// The paths of every file loaded, in load order, relative to the tree.
void collect(const ConfigFile& f, const std::string& root, std::vector<std::string>& out) {
  // Cuts off the root and the slash after it, so the path has to lie below the root. With the root
  // "/tmp/r", "/tmp/r/abs" becomes "abs".
  out.push_back(f.path.substr(root.size() + 1));
  // Depth first: a file stands before the files it includes, and these follow in the order of its
  // Include lines and then of the files on each line.
  for (const Inclusion& inclusion : f.inclusions)
    for (const ConfigFile& included : inclusion.files) collect(included, root, out);
}

struct Fixture : ::testing::Test {
  TempTree t;
  // The user file is <root>/home/.ssh/config, the system file <root>/etc/ssh_config.
  ConfigSet load(const LoadLimits& limits = {}) {
    // The third path is the home directory, whose .ssh is the base for relative Includes in the
    // user file.
    return load_config({t.path("home/.ssh/config"), t.path("etc/ssh_config"), t.path("home")}, limits);
  }
  std::vector<std::string> user_files(const ConfigSet& set) {
    std::vector<std::string> out;
    if (set.user) collect(*set.user, t.root(), out);
    return out;
  }
};

using Loader = Fixture;

TEST_F(Loader, MissingFilesContributeNothing) {
  // Nothing has been written yet. A missing file leaves its optional unset, which tells it apart
  // from a file that is there but empty.
  ConfigSet set = load();
  EXPECT_FALSE(set.failure);
  EXPECT_FALSE(set.user);
  EXPECT_FALSE(set.system);
  // A missing directory on the path is the same.
  set = load_config({t.path("no/such/config"), t.path("nor/this"), t.path("home")});
  EXPECT_FALSE(set.failure);
}

TEST_F(Loader, BothFilesRead) {
  t.write("home/.ssh/config", "User u\n");
  t.write("etc/ssh_config", "User s\n");
  ConfigSet set = load();
  // The lines below dereference both files, so the test has to stop here if the load failed.
  ASSERT_FALSE(set.failure) << set.failure->text;
  ASSERT_TRUE(set.user && set.system);
  ASSERT_EQ(file_entries(*set.user).size(), 1u);
  EXPECT_EQ(set.user->view(file_entries(*set.user)[0].value), "u");
  ASSERT_EQ(file_entries(*set.system).size(), 1u);
  EXPECT_EQ(set.system->view(file_entries(*set.system)[0].value), "s");
}

TEST_F(Loader, UnreadableFilesFail) {
  // This file is there and readable, so only a load that stopped at the user file can leave
  // set.system unset below.
  t.write("etc/ssh_config", "User s\n");
  // A regular file used as a directory in "plain/config". That path fails with ENOTDIR, which
  // counts as a failure, unlike the ENOENT of a missing directory.
  t.write("plain", "");
  // No process has this FIFO open for writing, so a plain blocking open for reading would wait
  // forever. The load has to fail instead of hanging.
  ASSERT_EQ(::mkfifo(t.path("fifo").c_str(), 0644), 0);
  // The path of /dev/zero opens and reads without error but never reaches an end, so the kind of
  // file or the amount read has to end the load.
  for (const std::string& user : {t.mkdir("home/.ssh/config"), t.path("plain/config"), t.path("fifo"),
                                 std::string("/dev/zero")}) {
    ConfigSet set = load_config({user, t.path("etc/ssh_config"), t.path("home")});
    EXPECT_TRUE(set.failure) << user;
    EXPECT_FALSE(set.system) << "the system file is not read after a user file failure: " << user;
  }
  // A system file failure is a failure too.
  EXPECT_TRUE(load_config({t.path("none"), t.path("fifo"), t.path("home")}).failure);
}

TEST_F(Loader, PermissionDenied) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
  t.write("home/.ssh/config", "User u\n");
  ASSERT_EQ(::chmod(t.path("home/.ssh/config").c_str(), 0), 0);
  EXPECT_TRUE(load().failure);
}

TEST_F(Loader, IncludesInOrderWithoutRepeats) {
  // The first line names a.conf twice, by the pattern and by itself, and gets it once: a.conf,
  // b.conf and abs make three files. The second Include line reads a.conf again, as repeats are
  // dropped within one line only.
  t.write("home/.ssh/config", "Include conf.d/*.conf  " + t.path("abs") + " conf.d/a.conf\nHost x\nInclude conf.d/a.conf\n");
  t.write("home/.ssh/conf.d/b.conf", "");
  t.write("home/.ssh/conf.d/a.conf", "");
  t.write("home/.ssh/conf.d/skip.txt", "");
  t.write("abs", "Include none*\n");  // relative to <home>/.ssh, matching nothing
  ConfigSet set = load();
  ASSERT_FALSE(set.failure) << set.failure->text;
  // The files were written with b.conf first, so a before b shows that the matches of a pattern
  // are sorted.
  EXPECT_EQ(user_files(set), (std::vector<std::string>{"home/.ssh/config", "home/.ssh/conf.d/a.conf",
                                                       "home/.ssh/conf.d/b.conf", "abs", "home/.ssh/conf.d/a.conf"}));
  ASSERT_EQ(set.user->inclusions.size(), 2u);
  EXPECT_EQ(set.user->inclusions[0].files.size(), 3u);
}

TEST_F(Loader, IncludeFailuresFailTheLoad) {
  struct Row {
    const char* name;
    std::string include;
  };
  t.write("home/.ssh/sub/file", "");
  t.write("home/.ssh/match", "Host other\nUser x\nMatch host y\n");
  ASSERT_EQ(::mkfifo(t.path("home/.ssh/fifo").c_str(), 0644), 0);
  // The link's own name exists and its target does not. That is a failure, whereas a pattern that
  // matches no name at all contributes nothing.
  ASSERT_EQ(::symlink("nowhere", t.path("home/.ssh/dangling").c_str()), 0);
  const Row rows[] = {
      {"a directory", "sub"},
      {"a directory among the matches", "s*"},
      {"a FIFO", "fifo"},
      {"a device", "/dev/zero"},
      {"a dangling link", "dangling"},
      {"Match in an included file, in a section for another alias", "match"},
      {"malformed pattern", "[x"},
      {"malformed pattern after a good one", "sub/file [x"},
  };
  for (const Row& row : rows) {
    // The Include stands in a section and the load is given no alias, so these failures do not
    // depend on whether the section would apply.
    t.write("home/.ssh/config", "Host web\nInclude " + row.include + "\n");
    ConfigSet set = load();
    EXPECT_TRUE(set.failure) << row.name;
  }
}

TEST_F(Loader, NestingFiveLevels) {
  t.write("home/.ssh/config", "Include l1\n");
  // Files l1 to l4 each include the next one, and l5 holds a setting instead of an Include.
  for (int level = 1; level <= 5; ++level)
    t.write("home/.ssh/l" + std::to_string(level), level < 5 ? "Include l" + std::to_string(level + 1) + "\n" : "User deep\n");
  ConfigSet set = load();
  ASSERT_FALSE(set.failure) << set.failure->text;
  // The user file itself and the five levels below it.
  EXPECT_EQ(user_files(set).size(), 6u);

  // An Include at level 5 fails, even one that names nothing.
  t.write("home/.ssh/l5", "Include nothing-here*\n");
  // The pattern matches no file, so it is the Include line at this depth that fails, not the
  // opening of a sixth level.
  EXPECT_TRUE(load().failure);
  // Dropping repeats works within one line and does not stop this file from including itself. Its
  // copies load at levels 1 to 5, and the Include in the fifth copy then fails.
  t.write("home/.ssh/config", "Include config\n");
  EXPECT_TRUE(load().failure) << "a file that includes itself";
}

TEST_F(Loader, Bounds) {
  // Fan-out: five levels of ten files each would be 100,000 files.
  for (int level = 1; level <= 5; ++level)
    for (int i = 0; i < 10; ++i)
      t.write("home/.ssh/d" + std::to_string(level) + "/" + std::to_string(i),
              level < 5 ? "Include d" + std::to_string(level + 1) + "/*\n" : "");
  // The files in d5 are empty, so no Include stands at level 5 and nesting alone would allow this
  // tree. The bound on files has to stop it: 10 + 100 + 1,000 + 10,000 + 100,000 is 111,110
  // inclusions.
  t.write("home/.ssh/config", "Include d1/*\n");
  EXPECT_TRUE(load().failure);
  EXPECT_TRUE(load({.max_bytes = uint64_t{256} << 20, .max_files = 1000}).failure);

  t.write("home/.ssh/config", std::string(1000, 'x'));
  // The file holds exactly 1000 bytes and still exceeds a limit of 1000, so max_bytes covers more
  // than the plain text. The two limits only bracket the real charge between 1000 and 2000.
  EXPECT_TRUE(load({.max_bytes = 1000, .max_files = 10}).failure);
  EXPECT_FALSE(load({.max_bytes = 2000, .max_files = 10}).failure);
  // Invalid bytes grow threefold when decoded, and count so.
  t.write("home/.ssh/config", std::string(1000, '\xFF'));
  // Decoded, the 1000 bytes become 3000, which is over 2900 even before anything else is counted.
  EXPECT_TRUE(load({.max_bytes = 2900, .max_files = 10}).failure);
  t.write("home/.ssh/config", "Include a b\n");
  t.write("home/.ssh/a", "");
  t.write("home/.ssh/b", "");
  // The including file counts too: config, a and b make three, one more than this limit allows.
  EXPECT_TRUE(load({.max_bytes = 1 << 20, .max_files = 2}).failure);
  EXPECT_FALSE(load({.max_bytes = 1 << 20, .max_files = 4}).failure);
}

TEST(IncludePaths, BaseDirectory) {
  struct Row {
    std::string piece, including, home, expected;
  };
  // The base is one of two directories, never simply that of the including file: /etc/ssh if the
  // cleaned including path begins with "/etc/ssh", otherwise .ssh below home. So "/etc/ssh/../x"
  // cleans to "/etc/x" and uses home. The joined path is cleaned as well, which turns "../x" into
  // "/home/u/x".
  const Row rows[] = {
      {"conf", "/home/u/.ssh/config", "/home/u", "/home/u/.ssh/conf"},
      {"conf", "/etc/ssh/ssh_config", "/home/u", "/etc/ssh/conf"},
      {"conf", "/etc/ssh_extra/x", "/home/u", "/etc/ssh/conf"},           // a plain prefix test
      {"conf", "/etc/ssh/../x", "/home/u", "/home/u/.ssh/conf"},  // cleaned first
      {"conf", "/etc/ssh/../ssh_config", "/home/u", "/etc/ssh/conf"},  // /etc/ssh_config: the prefix again
      {"conf", "/etc//ssh/x", "/home/u", "/etc/ssh/conf"},
      {"conf", ".ssh/config", "", ".ssh/conf"},                           // empty home: relative
      {"/abs/x", "/etc/ssh/ssh_config", "/home/u", "/abs/x"},
      {"~/x", "/home/u/.ssh/config", "/home/u", "/home/u/.ssh/~/x"},      // no tilde expansion
      {"../x", "/home/u/.ssh/config", "/home/u", "/home/u/x"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(include_pattern(row.piece, row.including, row.home), row.expected) << row.piece << " in " << row.including;
}

}  // namespace
