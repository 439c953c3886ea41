// One pass over the configuration: the search order within a file and its
// inclusions, what fails the load, nesting, the load's bounds, and lines
// that straddle the edges of the read buffer. Every case runs with the
// usual buffer and with buffers of a few bytes, and must read the same.
#include "host_settings/config_pass.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include <gtest/gtest.h>

#include "support/namespaces.h"
#include "support/scratch_dir.h"

namespace {

const size_t kBufferSizes[] = {64 * 1024, 1, 2, 3, 5, 7, 13};

struct Pass : ::testing::Test {
  test_support::ScratchDir t;
  // The user file is <root>/home/.ssh/config, the system file <root>/etc/ssh_config.
  ConfigPaths paths() const { return {t.path("home/.ssh/config"), t.path("etc/ssh_config"), t.path("home")}; }

  // The pass with every buffer size and both ways of walking the lines,
  // which must all find the same: what the first finds.
  Result<FoundSettings> pass(const std::string& alias, LoadLimits limits = {}) const {
    limits.buffer_size = kBufferSizes[0];
    const Result<FoundSettings> first = find_settings(paths(), alias, limits);
    for (const LineWalk walk : {LineWalk::bits, LineWalk::plain})
      for (const size_t size : kBufferSizes) {
        limits.walk = walk;
        limits.buffer_size = size;
        const Result<FoundSettings> next = find_settings(paths(), alias, limits);
        const std::string with =
            "with a buffer of " + std::to_string(size) + " bytes, walk " + std::to_string(static_cast<int>(walk));
        EXPECT_EQ(next.err.has_value(), first.err.has_value()) << with;
        EXPECT_EQ(next.value.user, first.value.user) << with;
        EXPECT_EQ(next.value.system, first.value.system) << with;
      }
    return first;
  }
  // "user: h,u,p,i system: h,u,p,i" (each file's answer for HostName, User,
  // Port and IdentityFile, the settings reported), or "failed".
  std::string found(const std::string& alias, LoadLimits limits = {}) const {
    const Result<FoundSettings> p = pass(alias, limits);
    if (p.err) return "failed";
    std::string out = "user:";
    for (size_t i = 0; i < kReportedSettings; ++i) out += (i ? "," : " ") + p.value.user[i];
    out += " system:";
    for (size_t i = 0; i < kReportedSettings; ++i) out += (i ? "," : " ") + p.value.system[i];
    return out;
  }
  // The user file's answer for one setting, as the pass gives it.
  std::string user_value(const std::string& text, const std::string& alias, Setting setting) {
    t.write("home/.ssh/config", text);
    const Result<FoundSettings> p = pass(alias);
    return p.err ? "failed" : p.value.user[setting];
  }
  bool fails(LoadLimits limits = {}) const { return found("web", limits) == "failed"; }
  std::string user_of(const Result<FoundSettings>& pass) const { return pass.value.user[kUser]; }
};

TEST_F(Pass, SectionOrder) {
  struct Row {
    const char* name;
    std::string text, alias;
    Setting setting;
    std::string expected;
  };
  const Row rows[] = {
      {"implicit section comes first", "HostName a\nHost web\nHostName b\n", "web", kHostName, "a"},
      {"first applying section wins", "Host db\nHostName d\nHost web\nHostName w\nHost *\nHostName s\n", "web",
       kHostName, "w"},
      {"first setting in a section wins", "Host web\nPort 1\nPort 2\n", "web", kPort, "1"},
      {"negated pattern excludes", "Host * !db\nUser a\nHost *\nUser b\n", "db", kUser, "b"},
      {"negated pattern, other alias", "Host * !db\nUser a\n", "web", kUser, "a"},
      {"only negated patterns apply to none", "Host !db\nUser a\n", "web", kUser, ""},
      {"empty value ends the search", "Host web\nUser\nHost *\nUser b\n", "web", kUser, ""},
      {"keyword in any case", "HOSTNAME x\n", "a", kHostName, "x"},
      {"keyword with U+0130",
       "\xC4\xB0"
       "dentityFile k\n",
       "a", kIdentityFile, "k"},
      {"no setting", "Host web\nUser u\n", "db", kUser, ""},
      {"Host without patterns applies to none", "Host\nUser u\n", "", kUser, ""},
      {"case-sensitive alias", "Host Prod\nUser u\n", "prod", kUser, ""},
      {"question mark: zero or one", "Host web?\nUser u\n", "web", kUser, "u"},
      {"question mark: not two", "Host web?\nUser u\n", "web12", kUser, ""},
      {"a file ending in a Host line", "User u\nHost x", "x", kUser, "u"},
      {"a Host line whose CR ends the file", "Host x\r", "x", kUser, ""},
      {"patterns outside ASCII", "Host h\xC3\xA9* \xFF\nUser u\n", "h\xC3\xA9llo", kUser, "u"},
      {"an invalid byte in the alias is U+FFFD", "Host \xEF\xBF\xBD\nUser u\n", "\xFE", kUser, "u"},
      {"value outside ASCII, invalid byte replaced", "User \xC3\xA9\xFFz\xE3\x80\x80\n", "a", kUser,
       "\xC3\xA9\xEF\xBF\xBDz"},
      {"CR LF", "Host web\r\nUser u\r\n", "web", kUser, "u"},
      {"a value is whole, commas and all", "User a,b\n", "a", kUser, "a,b"},
      {"keepalive interval", "Host web\nServerAliveInterval 2\n", "web", kServerAliveInterval, "2"},
      {"keepalive count", "Host *\n  serveralivecountmax=5\n", "web", kServerAliveCountMax, "5"},
      {"keepalive of another host", "Host db\nServerAliveInterval 2\n", "web", kServerAliveInterval, ""},
      {"interval is not count", "ServerAliveInterval 2\n", "web", kServerAliveCountMax, ""},
  };
  for (const Row& row : rows) EXPECT_EQ(user_value(row.text, row.alias, row.setting), row.expected) << row.name;
}

TEST_F(Pass, FourKeysInOnePass) {
  t.write("home/.ssh/config", "Host web\n  HostName h\n  User\nHost *\n  User later\n  Port 7\n");
  t.write("etc/ssh_config", "User sys\nPort 8\nIdentityFile /k\nHostName no\n");
  EXPECT_EQ(found("web"), "user: h,,7, system: ,sys,,/k")
      << "the system file answers only the settings the user file leaves empty";
  EXPECT_EQ(found("db"), "user: ,later,7, system: no,,,/k");
}

TEST_F(Pass, Inclusions) {
  // An included empty value does not end the search; a non-empty one does.
  t.write("home/.ssh/a", "User\n");
  t.write("home/.ssh/b", "Host other\nUser no\n");
  t.write("home/.ssh/c", "User inc\n");
  EXPECT_EQ(user_value("Include a b c\nUser after\n", "web", kUser), "inc");
  EXPECT_EQ(user_value("Include a\nUser after\n", "web", kUser), "after");
  // An empty value found in an included file ends that file's search only.
  t.write("home/.ssh/d", "User\nUser no\n");
  EXPECT_EQ(user_value("Include d c\n", "web", kUser), "inc");
  // Sections stay in their file: after the Include, the including file's
  // section goes on.
  t.write("home/.ssh/e", "Host db\nPort 9\n");
  EXPECT_EQ(user_value("Host web\nInclude e\nUser w\n", "web", kUser), "w");
  EXPECT_EQ(user_value("Host web\nInclude e\nUser w\n", "web", kPort), "");
  EXPECT_EQ(user_value("Host web\nInclude e\nUser w\n", "db", kPort), "")
      << "the including section does not apply to db";
  // An inclusion in a section that does not apply is not searched, but read.
  EXPECT_EQ(user_value("Host db\nInclude c\n", "web", kUser), "");
  t.write("home/.ssh/m", "Host x\nMatch all\n");
  EXPECT_EQ(user_value("Host db\nInclude m\nUser u\n", "web", kUser), "failed");
  // Nested: the value comes up through every level.
  t.write("home/.ssh/n1", "Host *\nInclude n2\nUser n1\n");
  t.write("home/.ssh/n2", "User\nInclude c\n");
  EXPECT_EQ(user_value("Include n1\nUser top\n", "web", kUser), "n1");
}

TEST_F(Pass, MissingFilesContributeNothing) {
  EXPECT_EQ(found("web"), "user: ,,, system: ,,,");
  t.write("home/.ssh/config", "Include none*\nInclude not/there\nUser u\n");
  EXPECT_EQ(found("web"), "user: ,u,, system: ,,,");
  // A missing directory on the path is the same.
  EXPECT_FALSE(find_settings({t.path("no/such/config"), t.path("nor/this"), t.path("home")}, "web").err);
}

TEST_F(Pass, UnreadableFilesFail) {
  t.write("etc/ssh_config", "User s\n");
  t.write("plain", "");
  ASSERT_EQ(::mkfifo(t.path("fifo").c_str(), 0644), 0);
  for (const std::string& user :
       {t.mkdir("home/.ssh/config"), t.path("plain/config"), t.path("fifo"), std::string("/dev/zero")}) {
    EXPECT_TRUE(find_settings({user, t.path("etc/ssh_config"), t.path("home")}, "web").err) << user;
  }
  EXPECT_TRUE(find_settings({t.path("none"), t.path("fifo"), t.path("home")}, "web").err);
}

TEST_F(Pass, PermissionDenied) {
  t.write("home/.ssh/config", "User u\n");
  ASSERT_EQ(::chmod(t.path("home/.ssh/config").c_str(), 0), 0);
  if (::geteuid() != 0) {
    EXPECT_TRUE(fails());
    return;
  }
  // Root reads files whatever their permissions: the load runs in a child
  // that has dropped to another uid, and reports through its exit status.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (!test_support::become_user(65534, 65534).empty()) ::_exit(2);
    ::_exit(fails() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not drop to uid 65534; wait status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the load of an unreadable file did not fail";
}

TEST_F(Pass, IncludesInOrderWithoutRepeats) {
  t.write("home/.ssh/conf.d/b.conf", "HostName b\n");
  t.write("home/.ssh/conf.d/a.conf", "User\n");
  t.write("home/.ssh/conf.d/skip.txt", "HostName skip\nUser skip\n");
  t.write("abs", "Include none*\nUser abs\n");  // relative to <home>/.ssh, matching nothing
  t.write("home/.ssh/config",
          "Include conf.d/*.conf  " + t.path("abs") + " conf.d/a.conf\nHost x\nInclude conf.d/a.conf\n");
  EXPECT_EQ(found("web"), "user: b,abs,, system: ,,,");
  // Five files: the repeated path on the first line is read once, the
  // second line reads its file again.
  EXPECT_NE(found("web", {.max_files = 5}), "failed");
  EXPECT_EQ(found("web", {.max_files = 4}), "failed");
}

TEST_F(Pass, IncludeFailuresFailTheLoad) {
  struct Row {
    const char* name;
    std::string include;
  };
  t.write("home/.ssh/sub/file", "");
  t.write("home/.ssh/match", "Host other\nUser x\nMatch host y\n");
  ASSERT_EQ(::mkfifo(t.path("home/.ssh/fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("nowhere", t.path("home/.ssh/dangling").c_str()), 0);
  const Row rows[] = {
      {"a directory", "sub"},
      {"a directory with a trailing slash", "sub/"},
      {"a directory among the matches", "s*"},
      {"a FIFO", "fifo"},
      {"a device", "/dev/zero"},
      {"a dangling link", "dangling"},
      {"a dangling link among the matches", "dang*"},
      {"Match in an included file, in a section for another alias", "match"},
      {"malformed pattern", "[x"},
      {"malformed pattern after a good one", "sub/file [x"},
  };
  for (const Row& row : rows) {
    t.write("home/.ssh/config", "Host web\nUser u\nInclude " + row.include + "\n");
    EXPECT_TRUE(fails()) << row.name;
  }
  t.write("home/.ssh/config", "Include sub/file/ sub/file/x\nUser u\n");
  EXPECT_FALSE(fails()) << "a path through a file names nothing";
}

// An Include value reads as decoded: an invalid byte is U+FFFD in a plain
// path as in a pattern.
TEST_F(Pass, IncludePathsAreDecoded) {
  t.write("home/.ssh/\xEF\xBF\xBD", "User decoded\n");
  t.write("home/.ssh/\xFF", "User raw\n");
  EXPECT_EQ(user_value("Include \xFF\n", "web", kUser), "decoded");
  EXPECT_EQ(user_value("Include \xFE*\n", "web", kUser), "decoded");
  EXPECT_EQ(user_value("Include ?\n", "web", kUser), "decoded") << "in byte order, EF before FF";
}

TEST_F(Pass, NestingFiveLevels) {
  t.write("home/.ssh/config", "Include l1\n");
  for (int level = 1; level <= 5; ++level)
    t.write("home/.ssh/l" + std::to_string(level),
            level < 5 ? "Include l" + std::to_string(level + 1) + "\n" : "User deep\n");
  EXPECT_EQ(found("web"), "user: ,deep,, system: ,,,");
  // An Include at level 5 fails, even one that names nothing.
  t.write("home/.ssh/l5", "Include nothing-here*\n");
  EXPECT_TRUE(fails());
  t.write("home/.ssh/config", "Include config\n");
  EXPECT_TRUE(fails()) << "a file that includes itself";
}

TEST_F(Pass, Bounds) {
  // Fan-out: five levels of ten files each would be 100,000 files.
  for (int level = 1; level <= 5; ++level)
    for (int i = 0; i < 10; ++i)
      t.write("home/.ssh/d" + std::to_string(level) + "/" + std::to_string(i),
              level < 5 ? "Include d" + std::to_string(level + 1) + "/*\n" : "");
  t.write("home/.ssh/config", "Include d1/*\n");
  EXPECT_TRUE(find_settings(paths(), "web").err);
  EXPECT_TRUE(fails({.max_files = 1000}));

  // Bytes read, whatever they hold; the system file counts with the user file.
  t.write("home/.ssh/config", std::string(1000, 'x'));
  EXPECT_TRUE(fails({.max_bytes = 999}));
  EXPECT_FALSE(fails({.max_bytes = 1000}));
  t.write("etc/ssh_config", "#");
  EXPECT_TRUE(fails({.max_bytes = 1000}));
  EXPECT_FALSE(fails({.max_bytes = 1001}));
}

TEST_F(Pass, CommentsCostNothingButTheirBytes) {
  std::string comments;
  for (int i = 0; i < 200000; ++i) comments += "#\n\n";
  t.write("home/.ssh/config", comments + "User u\n");
  EXPECT_EQ(user_of(find_settings(paths(), "web")), "u");
}

TEST_F(Pass, LinesLongerThanTheBuffer) {
  const std::string big(200 * 1024, 'v');
  struct Row {
    const char* name;
    std::string text, expected;
  };
  const Row rows[] = {
      {"a long value", "User " + big + "\n", big},
      {"a long value at the end of the file", "User " + big, big},
      {"a long comment", "#" + big + "\nUser u\n", "u"},
      {"a long setting not asked for", "LocalCommand " + big + "\nUser u\n", "u"},
      {"a long keyword", big + " x\nUser u\n", "u"},
      {"long blanks before the keyword", std::string(150 * 1024, ' ') + "User u\n", "u"},
      {"long blanks before a CR LF", std::string(150 * 1024, ' ') + "\r\nUser u\n", "u"},
      {"a long Host line that matches", "Host " + big + " web\nUser u\n", "u"},
      {"a long Host line that does not", "Host " + big + "\nUser u\n", ""},
      {"a long Host line once the value is known", "User u\nHost " + big + "\nUser no\n", "u"},
      {"a long value with a comment", "User u " + std::string(100 * 1024, ' ') + "# " + big + "\n", "u"},
      {"a long value with multi-byte characters",
       "User " + std::string(70 * 1024, 'a') + "\xC3\xA9\xE3\x80\x80\xFF" + std::string(70 * 1024, 'b') +
           "\xE3\x80\x80\n",
       std::string(70 * 1024, 'a') + "\xC3\xA9\xE3\x80\x80\xEF\xBF\xBD" + std::string(70 * 1024, 'b')},
  };
  for (const Row& row : rows) {
    t.write("home/.ssh/config", row.text);
    for (const size_t size : {size_t{64 * 1024}, size_t{7}}) {
      const Result<FoundSettings> pass = find_settings(paths(), "web", {.buffer_size = size});
      ASSERT_FALSE(pass.err) << row.name;
      const std::string& user = pass.value.user[kUser];
      EXPECT_TRUE(user == row.expected) << row.name << ", buffer " << size << ": " << user.size() << " bytes";
    }
  }
  t.write("home/.ssh/config", "Match " + big + "\n");
  EXPECT_TRUE(find_settings(paths(), "web").err);
  t.write("home/.ssh/a", "User inc\n");
  t.write("home/.ssh/config", "Include " + std::string(100 * 1024, ' ') + "a\nUser no\n");
  EXPECT_EQ(user_of(find_settings(paths(), "web")), "inc");
}

// Lines that straddle buffer edges at every position: the buffer sizes of
// found() cut this text at many places, CR LF pairs and multi-byte
// characters included.
TEST_F(Pass, BufferEdges) {
  t.write("home/.ssh/inc",
          "\xEF\xBB\xBF"
          "X y\r\nHost \xC3\xA9t\xC3\xA9\r\n  User \xE2\x80\x8Bu\xE2\x80\x8B\xE3\x80\x80\r\n");
  t.write("home/.ssh/config",
          "# comment \xC3\xA9\r\n\r\n  \t\r\nHost a b\t\r\n  User no\r\nHost \xC3\xA9t\xC3\xA9 !x\r\n"
          "  Include inc\r\n  HostName=h\xC3\xA9\r\n  \xE2\x84\xAA"
          "ey x\r\n  \xC4\xB0"
          "dentityFile =  k # c\r\n  PORT\t\t22\r\n");
  EXPECT_EQ(found("\xC3\xA9t\xC3\xA9"), "user: h\xC3\xA9,\xE2\x80\x8Bu\xE2\x80\x8B,22,k system: ,,,");
}

}  // namespace

// What a pass notes for a caller that asks: every Host line read, and the
// file and line where the load failed, whatever the buffer's size (the line
// is found from where the buffer stands).
TEST_F(Pass, NotesWhereTheLoadFails) {
  const std::string big(100, 'x');  // longer than the small buffers
  struct Row {
    const char* name;
    std::map<std::string, std::string> files;  // below <root>/home/.ssh
    std::string file;                          // below <root>/home/.ssh; "" for the user file itself
    uint64_t line;
  };
  const Row rows[] = {
      {"Match", {{"config", "Host a\n\n# c\r\n  Match all\nUser u\n"}}, "config", 4},
      {"a long Match line", {{"config", "Host a\nMatch " + big + "\n"}}, "config", 2},
      {"Match on the last line, no line feed", {{"config", "Host a\nUser u\nMatch"}}, "config", 3},
      {"an included directory", {{"config", "Host a\nInclude d\nUser u\n"}, {"d/x", ""}}, "config", 2},
      {"a long Include line", {{"config", "User u\nInclude " + big + " d\nUser u\n"}, {"d/x", ""}}, "config", 2},
      {"the second file of an Include",
       {{"config", "Host a\n\nInclude one d\nHost b\n"}, {"one", "Host c\nUser u\n"}, {"d/x", ""}},
       "config",
       3},
      {"a malformed pattern", {{"config", "Host a\nInclude [x\n"}}, "config", 2},
      {"Match in an included file", {{"config", "Include i\n"}, {"i", "\n\nMatch x\n"}}, "i", 3},
      {"nested too deeply",
       {{"config", "Include 1\n"},
        {"1", "Include 2\n"},
        {"2", "Include 3\n"},
        {"3", "Include 4\n"},
        {"4", "\nInclude 5\n"},
        {"5", "Host x\nInclude none\n"}},
       "5",
       2},
      {"the user file is a directory", {{"config/x", ""}}, "config", 0},
  };
  for (const Row& row : rows) {
    test_support::remove_tree(t.path("home"));
    for (const auto& [name, text] : row.files) t.write("home/.ssh/" + name, text);
    for (const size_t size : kBufferSizes) {
      LoadFailure where;
      std::vector<std::string> host_lines;
      const Result<FoundSettings> pass =
          find_settings(paths(), "a", {.buffer_size = size}, {.host_lines = &host_lines, .failure = &where});
      EXPECT_TRUE(pass.err) << row.name;
      EXPECT_EQ(where.file, t.path("home/.ssh/" + row.file)) << row.name << ", buffer " << size;
      EXPECT_EQ(where.line, row.line) << row.name << ", buffer " << size;
    }
  }
  // Without a failure nothing is noted there; a failure the caller did not
  // ask about is the same failure.
  test_support::remove_tree(t.path("home"));
  t.write("home/.ssh/config", "Host a\nUser u\n");
  LoadFailure where;
  EXPECT_FALSE(find_settings(paths(), "a", {}, {.failure = &where}).err);
  EXPECT_EQ(where.file, "");
}

TEST_F(Pass, NotesEveryHostLine) {
  const std::string big(100, 'x');
  const std::string lines = "Host a b\t\r\nInclude i\nhost=" + big + " # c\nUser u\nHost\n";
  t.write("home/.ssh/i", "Host *.x !y\n");
  t.write("etc/ssh_config", "HOST sys\n");
  // While settings are searched for, and once every one is found.
  for (const std::string& before : {std::string(), std::string("HostName h\nUser u\nPort 1\nIdentityFile i\n")}) {
    t.write("home/.ssh/config", before + lines);
    for (const size_t size : kBufferSizes) {
      std::vector<std::string> host_lines;
      ASSERT_FALSE(find_settings(paths(), "a", {.buffer_size = size}, {.host_lines = &host_lines}).err);
      EXPECT_EQ(host_lines, (std::vector<std::string>{"a b\t", "*.x !y", big + " ", "", "sys"})) << "buffer " << size;
    }
  }
}

TEST_F(Pass, NotesWhereTheAliasIsNamedAndFound) {
  struct Row {
    std::string name, config, inner, outer;  // the user file, home/.ssh/inner, home/.ssh/outer
    std::string hidden_in, included_by;      // below home/.ssh, "" for none
    bool named;
  };
  const std::vector<Row> rows = {
      {"named in a searched file", "Include outer\n", "", "Host x a\nUser u\n", "", "", true},
      {"a pattern is no name", "Host a* !b\nUser u\n", "", "", "", "", false},
      {"read for another host", "Host b\nInclude outer\n", "", "Host a\n", "outer", "config", true},
      // The nearest Include in a section that does not take the alias in
      // names the file.
      {"two levels down", "Host b\nInclude outer\n", "Host a\n", "Host c\nInclude inner\n", "inner", "outer", true},
      {"below a section that applies", "Host b\nInclude outer\n", "Host a\n", "Host a*\nInclude inner\n", "inner",
       "config", true},
      // Every value is found before the Include: its section still takes
      // the alias in.
      {"after every value", "Host a\nHostName h\nUser u\nPort 1\nIdentityFile i\nInclude outer\n", "", "Host a\n", "",
       "", true},
  };
  for (const Row& row : rows) {
    test_support::remove_tree(t.path("home"));
    t.write("home/.ssh/config", row.config);
    t.write("home/.ssh/inner", row.inner);
    t.write("home/.ssh/outer", row.outer);
    for (const size_t size : kBufferSizes) {
      AliasNotes notes;
      ASSERT_FALSE(find_settings(paths(), "a", {.buffer_size = size}, {.alias = &notes}).err) << row.name;
      EXPECT_TRUE(notes.any_file) << row.name;
      EXPECT_EQ(notes.named, row.named) << row.name;
      EXPECT_EQ(notes.hidden_in, row.hidden_in.empty() ? "" : t.path("home/.ssh/" + row.hidden_in)) << row.name;
      EXPECT_EQ(notes.included_by, row.included_by.empty() ? "" : t.path("home/.ssh/" + row.included_by)) << row.name;
    }
  }

  // The file and line of each value that counts, in the user file and in
  // the system file; an empty value is none.
  test_support::remove_tree(t.path("home"));
  t.write("home/.ssh/config", "Host a\n  User\n  Include outer\n  User late\n");
  t.write("home/.ssh/outer", "\nHostName h\nUser u\n");
  t.write("etc/ssh_config", "# system\nPort 2\nHostName other\n");
  for (const size_t size : kBufferSizes) {
    AliasNotes notes;
    const Result<FoundSettings> found = find_settings(paths(), "a", {.buffer_size = size}, {.alias = &notes});
    ASSERT_FALSE(found.err);
    EXPECT_EQ(found.value.user[kUser], "");
    EXPECT_EQ(notes.user[kHostName].file, t.path("home/.ssh/outer"));
    EXPECT_EQ(notes.user[kHostName].line, 2u) << "buffer " << size;
    EXPECT_EQ(notes.user[kUser].file, "");
    EXPECT_EQ(notes.system[kPort].file, t.path("etc/ssh_config"));
    EXPECT_EQ(notes.system[kPort].line, 2u) << "buffer " << size;
    EXPECT_EQ(notes.system[kHostName].file, "");  // searched for in the user file alone
  }
  test_support::remove_tree(t.path("home"));
  ::unlink(t.path("etc/ssh_config").c_str());
  AliasNotes none;
  ASSERT_FALSE(find_settings(paths(), "a", {}, {.alias = &none}).err);
  EXPECT_FALSE(none.any_file);
}
