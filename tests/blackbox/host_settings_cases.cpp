// Resolving the alias through the user's and the system's configuration:
// which file and section wins, validation and defaults, inclusion, the home
// directory from the user database, and loads that fail.
//
// Value cases compare the report (its first six lines); what follows it
// belongs to the mount steps. Cases without a usable value compare the
// whole output.
#include <gtest/gtest.h>

#include "blackbox/harness.h"

namespace {

using blackbox::Case;
using blackbox::kDefaultIfile;
using blackbox::kNotFound;
using blackbox::report;

std::string first_lines(const std::string& s, size_t n) {
  size_t end = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t lf = s.find('\n', end);
    if (lf == std::string::npos) return s;
    end = lf + 1;
  }
  return s.substr(0, end);
}

// Runs c and checks that its output begins with the report.
void expect_report(const Case& c, const std::string& expected) {
  BLACKBOX_RUN(r, c);
  EXPECT_EQ(first_lines(r.out, 6), blackbox::expand(r, expected)) << "whole output:\n"
                                                                  << r.out << "setup log:\n"
                                                                  << r.setup_log;
  EXPECT_EQ(r.err, "");
}

// Runs c and checks that the lookup gave no usable value.
void expect_not_found(Case c) {
  c.expect_stdout = kNotFound;
  c.expect_status = 3;
  c.expect_line_writes = true;
  blackbox::expect_case(c);
}

Case web(const std::string& name, const std::string& user_config, const std::string& system_config = "") {
  Case c;
  c.name = name;
  c.argv = {"hostmount", "web"};
  if (!user_config.empty()) c.home_files[".ssh/config"] = user_config;
  if (!system_config.empty()) c.etc_ssh_files["ssh_config"] = system_config;
  return c;
}

const std::string kWeb = "Host web\n  HostName web1\n  User u\n";

TEST(HostSettings, NeitherFileExists) { expect_not_found(web("no files", "")); }

TEST(HostSettings, DefaultsAndSearchOrder) {
  struct Row {
    Case c;
    std::string expected;
  };
  const Row rows[] = {
      {web("defaults for port and identity file", kWeb), report({.ifile = kDefaultIfile})},
      {web("system file alone", "", kWeb + "  Port 2200\n"), report({.port = "2200", .ifile = kDefaultIfile})},
      {web("user file before system file", kWeb + "  Port 1\n",
           "Host *\n  HostName sys\n  Port 2\n  IdentityFile /s\n"),
       report({.port = "1", .ifile = "/s"})},
      {web("implicit section first", "HostName a\nHost web\n  HostName b\n  User u\n"),
       report({.hostname = "a", .ifile = kDefaultIfile})},
      {web("negated pattern", "Host * !web\n  HostName no\nHost * !db\n  HostName yes\n  User u\n"),
       report({.hostname = "yes", .ifile = kDefaultIfile})},
      {web("question mark matches zero characters", "Host web?\n  HostName q\n  User u\n"),
       report({.hostname = "q", .ifile = kDefaultIfile})},
      {web("patterns are case-sensitive", "Host WEB\n  HostName no\nHost web\n  HostName yes\n  User u\n"),
       report({.hostname = "yes", .ifile = kDefaultIfile})},
      {web("keywords in any case",
           "HOST web\n  HOSTNAME h\n  user u\n  \xC4\xB0"
           "dentityFile /k\n"),
       report({.hostname = "h", .ifile = "/k"})},
      {web("empty user value hands on to the system file", "Host web\n  HostName h\n  User\nHost *\n  User later\n",
           "User sys\n"),
       report({.hostname = "h", .user = "sys", .ifile = kDefaultIfile})},
      {web("comment, quotes, tilde and percent kept",
           "Host web\n  HostName h # comment\n  User \"u v\"\n  IdentityFile ~/%h\n"),
       report({.hostname = "h", .user = "\"u v\"", .ifile = "~/%h"})},
      {web("CR LF and no final line feed", "Host web\r\n  HostName h\r\n  User u\r\n  Port 7"),
       report({.hostname = "h", .port = "7", .ifile = kDefaultIfile})},
  };
  for (const Row& row : rows) expect_report(row.c, row.expected);
}

TEST(HostSettings, PortValidation) {
  struct Row {
    std::string user_port, system_port, expected;
  };
  const Row rows[] = {
      {"Port=2222", "", "2222"},
      {"Port = 2222", "", "2222"},
      {"Port\t2222", "", "2222"},
      {"Port==2222", "", ""},
      // Invalid in the user file: the system file is not asked.
      {"Port 22x", "Port 2", ""},
      {"Port 99999", "", "99999"},
      {"Port 0", "", "0"},
      {"", "Port -22", ""},
  };
  for (const Row& row : rows)
    expect_report(
        web(row.user_port + "|" + row.system_port, kWeb + "  " + row.user_port + "\n", row.system_port + "\n"),
        report({.port = row.expected, .ifile = kDefaultIfile}));
}

TEST(HostSettings, Inclusion) {
  Case user_relative = web("relative include from the user file", "Include conf.d/*.conf none*\n");
  user_relative.home_files[".ssh/conf.d/b.conf"] = "Host web\n  HostName second\n";
  user_relative.home_files[".ssh/conf.d/a.conf"] = kWeb;
  expect_report(user_relative, report({.ifile = kDefaultIfile}));

  Case system_relative = web("relative include from the system file", "", "Include ssh_config.d/*.conf\n");
  system_relative.etc_ssh_files["ssh_config.d/50-web.conf"] = kWeb + "  Port 50\n";
  expect_report(system_relative, report({.port = "50", .ifile = kDefaultIfile}));

  Case five = web("five levels", "Include l1\n");
  for (int level = 1; level <= 5; ++level)
    five.home_files[".ssh/l" + std::to_string(level)] =
        level < 5 ? "Include l" + std::to_string(level + 1) + "\n" : kWeb;
  expect_report(five, report({.ifile = kDefaultIfile}));

  // An empty value in an included file does not end the search.
  Case empty = web("empty included value", "Include a\nHost web\n  User after\n");
  empty.home_files[".ssh/a"] = "Host web\n  HostName h\n  User\n";
  expect_report(empty, report({.hostname = "h", .user = "after", .ifile = kDefaultIfile}));
}

TEST(HostSettings, LoadFailures) {
  const std::string values = kWeb + "  Port 2\n  IdentityFile /k\n";
  std::vector<Case> cases;
  cases.push_back(web("Match in the system file", kWeb, "Host *\n  Port 2\nMatch all\n"));
  {
    Case c = web("Match in an included file, section for another alias", kWeb + "Host db\n  Include db.conf\n");
    c.home_files[".ssh/db.conf"] = "Host x\n  User x\nMatch host x\n";
    cases.push_back(c);
  }
  {
    Case c = web("include matching a directory", "Include conf.d/*\n" + kWeb);
    c.home_files[".ssh/conf.d/a"] = "";
    c.home_files[".ssh/conf.d/sub/x"] = "";
    cases.push_back(c);
  }
  {
    Case c = web("include at level 5", "Include l1\n");
    for (int level = 1; level <= 5; ++level)
      c.home_files[".ssh/l" + std::to_string(level)] = "Include l" + std::to_string(level + 1) + "\n" + kWeb;
    cases.push_back(c);
  }
  cases.push_back(web("include naming itself", "Include config\n" + kWeb));
  {
    Case c = web("include of a FIFO", kWeb + "Include fifo\n");
    c.setup = "mkfifo \"$HOME_DIR/.ssh/fifo\"";
    cases.push_back(c);
  }
  cases.push_back(web("include of /dev/zero", kWeb + "Include /dev/zero\n"));
  cases.push_back(web("malformed include pattern", kWeb + "Include [x\n"));
  {
    Case c = web("user file is a directory", "", values);
    c.setup = "mkdir -p \"$HOME_DIR/.ssh/config\"";
    cases.push_back(c);
  }
  {
    // Root reads any file, so this runs as an ordinary user.
    Case c = web("user file unreadable", "Host web\n  HostName h\n", values);
    c.uid = 65534;
    c.gid = 65534;
    c.setup = "chmod 000 \"$HOME_DIR/.ssh/config\"";
    cases.push_back(c);
  }
  for (const Case& c : cases) expect_not_found(c);
}

// A run as uid 4242, which neither the fixture's user database nor a
// synthesizing NSS module (as nss-systemd is for root and nobody) knows.
Case unknown_uid_case(const std::string& name, const std::string& config, const std::string& system = "") {
  Case c = web(name, config, system);
  c.uid = 4242;
  c.gid = 4242;
  c.passwd = "root:x:0:0:root:/nonexistent:/bin/sh\n";
  return c;
}

TEST(HostSettings, HomeFromTheUserDatabase) {
  // HOME names a directory whose configuration must not be read.
  const std::string decoy =
      "mkdir -p \"$T/envhome/.ssh\"; printf 'Host *\\n HostName decoy\\n User decoy\\n' > \"$T/envhome/.ssh/config\"";
  {
    Case c = web("database home wins over HOME", kWeb);
    c.passwd = "root:x:0:0:root:@TMP@/home:/bin/sh\n";
    c.env = {"HOME=@TMP@/envhome", "PATH=@BIN@"};
    c.setup = decoy;
    expect_report(c, report({.ifile = kDefaultIfile, .mount = "@TMP@/envhome/Servers/web1"}));
  }
  {
    Case c = unknown_uid_case("no entry for the user: HOME", kWeb);
    c.env = {"HOME=@TMP@/home", "PATH=@BIN@"};
    c.cwd = "@TMP@";
    expect_report(c, report({.ifile = kDefaultIfile, .mount = "@TMP@/home/Servers/web1"}));
  }
  {
    // HOME twice: the last entry, which the children get too.
    Case c = unknown_uid_case("no entry for the user: the last HOME", kWeb);
    c.env = {"HOME=@TMP@/envhome", "HOME=@TMP@/home", "PATH=@BIN@"};
    c.cwd = "@TMP@";
    // In a user namespace, where chown fails, the case's files are the
    // uid's already.
    c.setup = decoy + "\nchown 4242 \"$T/envhome\" 2>/dev/null || :";
    expect_report(c, report({.ifile = kDefaultIfile, .mount = "@TMP@/home/Servers/web1"}));
  }
  // A home that is not absolute names no user file: a .ssh/config in the
  // working directory (the fixture's user file here) is not read, and the
  // system file answers.
  const std::string system = "Host web\n  HostName sys\n  User s\n";
  {
    // HOME is not consulted either.
    Case c = web("empty home field", kWeb, system);
    c.passwd = "root:x:0:0:root::/bin/sh\n";
    c.env = {"HOME=@TMP@/envhome", "PATH=@BIN@"};
    c.cwd = "@TMP@/home";
    c.setup = decoy;
    expect_report(
        c, report({.hostname = "sys", .user = "s", .ifile = kDefaultIfile, .mount = "@TMP@/envhome/Servers/sys"}));
  }
  {
    Case c = unknown_uid_case("no entry for the user, relative HOME", "", system);
    c.env = {"HOME=rel", "PATH=@BIN@"};
    c.cwd = "@TMP@";
    c.setup =
        "mkdir -p \"$T/rel/.ssh\"; printf 'Host *\\n HostName decoy\\n User decoy\\n' > \"$T/rel/.ssh/config\"\n"
        "chown -R 4242 \"$T/rel\" 2>/dev/null || :";
    expect_report(c, report({.hostname = "sys", .user = "s", .ifile = kDefaultIfile, .mount = "rel/Servers/sys"}));
  }
}

// The fields of a line of the user database.
std::vector<std::string> colon_fields(const std::string& entry) {
  std::vector<std::string> fields;
  for (size_t pos = 0; pos <= entry.size();) {
    const size_t colon = std::min(entry.find(':', pos), entry.size());
    fields.push_back(entry.substr(pos, colon - pos));
    pos = colon + 1;
  }
  return fields;
}

// The home read from /etc/passwd where the name service switch would give
// the same, against getent, which asks the switch, in the same namespace:
// fixtures for /etc/nsswitch.conf and /etc/passwd, and homes a, b, the
// working directory (a decoy for an empty home field, which names no user
// file) and HOME (for no entry), each with a configuration that names it.
TEST(HostSettings, HomeAsTheUserDatabaseGivesIt) {
  struct Row {
    const char* name;
    std::string nsswitch, passwd;
  };
  const std::string a = "u:x:4242:4242:U:@TMP@/a:/bin/sh\n", b = "u:x:4242:4242:U:@TMP@/b:/bin/sh\n";
  const std::string root = "root:x:0:0:root:/root:/bin/sh\n";
  const Row rows[] = {
      {"files", "passwd: files\n", root + a},
      {"files then others", "passwd:         files systemd\n", root + a},
      {"the first entry", "passwd: files\n", a + b},
      {"comments and white space", "# passwd: compat\npasswd: files\n", "# " + b + "\n  \t" + a},
      {"a + entry first", "passwd: files\n", "+" + b + a},
      {"a - entry first", "passwd: files\n", "-" + b + a},
      {"a uid with a sign", "passwd: files\n", "v:x:+4242:1::@TMP@/b:/bin/sh\n" + a},
      {"fewer fields", "passwd: files\n", "v:x:4242:1\n" + a},
      {"an empty home field", "passwd: files\n", "u:x:4242:4242:U::/bin/sh\n"},
      {"an action after files", "passwd: files [SUCCESS=continue]\n", a},
      {"no entry", "passwd: files\n", root},
      {"no entry, files then systemd", "passwd: files systemd\n", root},
      {"no passwd line", "group: files\n", a},
  };
  for (const Row& row : rows) {
    Case c = web(row.name, "");
    c.uid = 4242;
    c.gid = 4242;
    c.passwd = row.passwd;
    c.env = {"HOME=@TMP@/envhome", "PATH=@BIN@"};
    c.cwd = "@TMP@/cwdhome";
    c.setup = "cat > \"$T/nsswitch.conf\" <<'EOF'\n" + row.nsswitch +
              "EOF\n"
              "mount --bind \"$T/nsswitch.conf\" /etc/nsswitch.conf\n"
              "for h in a b envhome cwdhome; do mkdir -p \"$T/$h/.ssh\";"
              " printf 'Host *\\n  HostName %s\\n  User u\\n' \"$h\" > \"$T/$h/.ssh/config\"; done\n"
              // In a user namespace, where chown fails, the case's files
              // are the uid's already.
              "chown 4242:4242 \"$T/envhome\" 2>/dev/null || :\n"
              "entry=$(getent passwd 4242) || entry=none\n"
              "echo \"getent:$entry\"\n";
    BLACKBOX_RUN(r, c);
    // The home getent gives: its last path element names the configuration.
    const size_t at = r.setup_log.find("getent:");
    ASSERT_NE(at, std::string::npos) << r.setup_log;
    std::string entry = r.setup_log.substr(at + 7, r.setup_log.find('\n', at) - at - 7);
    std::string expected = "envhome";
    if (entry != "none") {
      const std::vector<std::string> fields = colon_fields(entry);
      ASSERT_GE(fields.size(), 6u) << entry;
      expected = fields[5].empty() ? "cwdhome" : fields[5].substr(fields[5].rfind('/') + 1);
    }
    // An empty home field names no user file, and there is no system file.
    const std::string mount = "@TMP@/envhome/Servers/" + expected;
    const std::string want =
        expected == "cwdhome" ? kNotFound : report({.hostname = expected, .ifile = kDefaultIfile, .mount = mount});
    EXPECT_EQ(first_lines(r.out, 6), blackbox::expand(r, want)) << "getent: " << entry << "\nsetup log:\n"
                                                                << r.setup_log;
  }
}

}  // namespace
