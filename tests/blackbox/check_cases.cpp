// hostmount-check as users run it: it lists exactly the aliases that
// hostmount prints its report for, and says why hostmount stops for one.
#include <cstdlib>

#include <gtest/gtest.h>

#include "blackbox/harness.h"

namespace {

using blackbox::Case;

// argv[0] is set here and args follow it, so an empty args asks for the listing and one name for
// an explanation. The caller adds the configuration files and what it expects.
Case check(const std::string& name, std::vector<std::string> args = {}) {
  Case c;
  c.name = name;
  c.binary = HOSTMOUNT_CHECK_BINARY;
  c.argv = {"hostmount-check"};
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  return c;
}

// Of the names on its Host lines, sysextra, git-lab, web, realhost, local,
// sysinc and sys resolve. ci and git-lab are in a file included in the
// section for git-*, read for every alias but searched only for git-*; db,
// db-replica and nouser have no User. /etc//ssh/extra.conf is a system file,
// so its relative include is below /etc/ssh, and userextra is never read.
// hostmount refuses the values of dash, up, tok (its HostName becomes
// tok/..), brack and a@b (whose host name would stand in for the alias);
// odd's only look unusual.
void mixed_aliases_fixture(Case& c) {
  c.home_files[".ssh/config"] =
      "Include /etc//ssh/extra.conf\n"
      "Host git-*\n  User git\nInclude conf.d/*.conf\n"
      "Host db db-replica\n  HostName db.example.com\n"
      "Host nouser\n  HostName nouser.example.com\n"
      "Host web realhost *.internal !bad\n  HostName web1.example.com\n  User alice\n"
      "  IdentityFile ~/.ssh/id_ed25519\n"
      "Host local\n  HostName 127.0.0.1\n  User me\n"
      "Host dash\n  HostName dash.example.com\n  User -oallow_other\n"
      "Host up\n  HostName ..\n  User u\n"
      "Host tok\n  HostName %h/..\n  User u\n"
      "Host brack\n  HostName brack.example.com\n  User r]o:ot\n"
      "Host a@b\n  HostName h@y\n  User u\n"
      "Host odd\n  HostName odd/x%%.example\n  User u@x\n";
  c.home_files[".ssh/conf.d/ci.conf"] = "Host ci\n  HostName ci.example.com\n  User ci\n";
  c.home_files[".ssh/conf.d/git-lab.conf"] = "Host git-lab\n  HostName gitlab.example.com\n";
  c.home_files[".ssh/extra.d/one"] = "Host userextra\n  HostName x\n  User u\n";
  c.etc_ssh_files["extra.conf"] = "Include extra.d/*\n";
  c.etc_ssh_files["extra.d/one"] = "Host sysextra\n  HostName extra.example.com\n  User root\n";
  c.etc_ssh_files["ssh_config"] = "Include sys.d/*\nHost sys\n  HostName sys.example.com\n  User root\n";
  c.etc_ssh_files["sys.d/one"] = "Host sysinc\n  HostName inc.example.com\n  User root\n";
}

const char* const kListed[] = {"sysextra", "git-lab", "web", "realhost", "local", "odd", "sysinc", "sys"};
const char* const kNotListed[] = {"ci", "db", "db-replica", "nouser", "userextra", "dash", "up", "tok", "brack", "a@b"};

TEST(Check, ListsTheAliasesThatResolve) {
  Case c = check("the listing");
  mixed_aliases_fixture(c);
  for (const char* alias : kListed) c.expect_stdout += std::string(alias) + "\n";
  blackbox::expect_case(c);
}

// -list keeps the aliases that begin with the prefix, byte for byte, in the
// order of the whole listing.
TEST(Check, ListsTheAliasesThatBeginWithAPrefix) {
  struct Row {
    std::vector<std::string> args;
    std::string out;
  };
  const Row rows[] = {
      {{"-list", "sys"}, "sysextra\nsysinc\nsys\n"},
      {{"-list", "sysi"}, "sysinc\n"},
      {{"-list", "Sys"}, ""},
      {{"-list", "sys*"}, ""},
      {{"-list", "web1"}, ""},
      {{"-list", "--", "-"}, ""},
      {{"--list=true", "local"}, "local\n"},
  };
  for (const Row& row : rows) {
    Case c = check("-list " + row.args.back(), row.args);
    mixed_aliases_fixture(c);
    c.expect_stdout = row.out;
    blackbox::expect_case(c);
  }
  std::string all;
  for (const char* alias : kListed) all += std::string(alias) + "\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-list"}, {"-list", "--", ""}, {"-list=false"}}) {
    Case c = check("-list, all", args);
    mixed_aliases_fixture(c);
    c.expect_stdout = all;
    blackbox::expect_case(c);
  }
}

// -plain lists the same and ends with status 4 when an alias listed is no
// word that printf %q leaves as it is, or begins with "-": byte by byte, so
// that a byte that is no character counts too. Only the aliases listed count.
TEST(Check, PlainTellsWhetherAnAliasListedNeedsQuoting) {
  struct Row {
    std::string hosts;
    std::vector<std::string> args;
    std::string out;
    int status;
  };
  const Row rows[] = {
      {"web a-b A.Z:0=9@x_y%z+q/r", {"-list", "-plain"}, "web\na-b\nA.Z:0=9@x_y%z+q/r\n", 0},
      {"web k;x", {"-list", "-plain"}, "web\nk;x\n", 4},
      {"web k;x", {"-list", "-plain", "w"}, "web\n", 0},
      {"web -dash", {"-plain"}, "web\n-dash\n", 4},
      {"web ~root", {"-list", "-plain", "--", ""}, "web\n~root\n", 4},
      {"web b\\s", {"-plain"}, "web\nb\\s\n", 4},
      {"web c\351f", {"-plain"}, "web\nc\351f\n", 4},
      {"web caf\303\251", {"-plain"}, "web\ncaf\303\251\n", 4},
      {std::string("web a\0b", 7), {"-plain"}, std::string("web\na\0b\n", 8), 4},
  };
  for (const Row& row : rows) {
    Case c = check("-plain " + row.hosts, row.args);
    c.home_files[".ssh/config"] = "Host " + row.hosts + "\n  HostName h\n  User u\n";
    c.expect_stdout = row.out;
    c.expect_status = row.status;
    blackbox::expect_case(c);
  }
}

// hostmount itself, with an sshfs that only exits 0: status 0 after its
// report for each alias listed, 3 for every other name on a Host line.
void expect_tool_status(const std::string& alias, int status) {
  Case c;
  c.name = "hostmount " + alias;
  c.argv = {"hostmount", alias};
  c.setup = blackbox::kSilentSshfs;
  mixed_aliases_fixture(c);
  BLACKBOX_RUN(r, c);
  EXPECT_EQ(r.status, status) << r.out;
}

// Holds the listing against hostmount itself on the same fixture. A name added to a Host line of
// the fixture must also go into one of the two arrays, or this test does not cover it.
TEST(Check, TheListingIsWhatTheToolResolves) {
  for (const char* alias : kListed) expect_tool_status(alias, 0);
  for (const char* alias : kNotListed) expect_tool_status(alias, 3);
}

const std::string kStop = "stops with \"Hostname not found in ~/.ssh_config\" (status 3)";
// The last lines for an alias that resolves: whether ssh is handed the
// IdentityFile, or left its own default keys.
std::string ifile_note(const std::string& alias, bool given) {
  if (given) return "sshfs hands ssh this IdentityFile, which it tries as for ssh " + alias + ".\n";
  return "No file gives IdentityFile: the report shows the built-in default, sshfs hands ssh no\n"
         "IdentityFile, and ssh tries its own default keys (~/.ssh/id_rsa, ~/.ssh/id_ecdsa,\n"
         "~/.ssh/id_ed25519, ...) as for ssh " +
         alias + ".\n";
}
const std::string kSshOptions = "ssh -G " + blackbox::kForcedSshOptions + " -x -a -oClearAllForwardings=yes";
// The keepalive ssh gets where the sections set none.
const std::string kSshKeepalive = " -oServerAliveInterval=15 -oServerAliveCountMax=3";

// " (found through FILE, line N)" for a file below the home's .ssh.
std::string found(const std::string& file, int line) {
  return " (found through @HOME@/.ssh/" + file + ", line " + std::to_string(line) + ")";
}

// What follows the settings of an alias that resolves and is not mounted:
// the mount directory, and the commands with the words shown as given; an
// empty ifile_word for an IdentityFile that no file gives.
struct Mounting {
  std::string alias, hostname, user, port = "22", ifile = "", ifile_word = "", host_word, remote;
};
std::string mounting(const Mounting& m) {
  const std::string mount = "@HOME@/Servers/" + m.hostname;
  return "Mount         " + mount + ": not there yet (hostmount creates it), so not mounted\nhostmount " + m.alias +
         " prints its report and runs sshfs:\n  sshfs -p " + (m.port.empty() ? "''" : m.port) + " -o '" +
         blackbox::sshfs_options(m.ifile_word.empty() ? std::nullopt : std::optional<std::string_view>(m.ifile),
                                 m.hostname) +
         "' " + m.remote + ":/ " + mount +
         "\nThe ssh that sshfs starts gets these options; ssh -G shows every setting it then uses:\n  " + kSshOptions +
         " -oPort=" + m.port + " " + (m.ifile_word.empty() ? "" : m.ifile_word + " ") + m.host_word + kSshKeepalive +
         " -2 -s -- " + m.remote + " sftp\n";
}

// The explanation of each alias of the mixed fixture, and its status.
struct ExplainRow {
  std::string alias, expected;
  int status;
};

void expect_explanations(const std::vector<ExplainRow>& rows) {
  for (const ExplainRow& row : rows) {
    Case c = check("explain " + row.alias, {row.alias});
    mixed_aliases_fixture(c);
    c.expect_stdout = row.expected;
    c.expect_status = row.status;
    blackbox::expect_case(c);
  }
}

TEST(Check, ExplainsTheSettings) {
  expect_explanations({
      {"web",
       "HostName      web1.example.com" + found("config", 10) + "\nUser          alice" + found("config", 11) +
           "\nPort          22 (the built-in default)\nIdentityFile  ~/.ssh/id_ed25519" + found("config", 12) + "\n" +
           mounting({.alias = "web",
                     .hostname = "web1.example.com",
                     .user = "",
                     .ifile = "~/.ssh/id_ed25519",
                     .ifile_word = "'-oIdentityFile=~/.ssh/id_ed25519'",
                     .host_word = "-oHostName=web1.example.com",
                     .remote = "alice@web"}) +
           ifile_note("web", true),
       0},
      // Each value from the file and line that gave it: the host name from
      // an included file, the user from the section that includes it.
      {"git-lab",
       "HostName      gitlab.example.com" + found("conf.d/git-lab.conf", 2) + "\nUser          git" +
           found("config", 3) +
           "\nPort          22 (the built-in default)\nIdentityFile  ~/.ssh/identity (the built-in default)\n" +
           mounting({.alias = "git-lab",
                     .hostname = "gitlab.example.com",
                     .user = "",
                     .host_word = "-oHostName=gitlab.example.com",
                     .remote = "git@git-lab"}) +
           ifile_note("git-lab", false),
       0},
      {"sys",
       "HostName      sys.example.com (found through /etc/ssh/ssh_config, line 3)\n"
       "User          root (found through /etc/ssh/ssh_config, line 4)\nPort          22 (the built-in default)\n"
       "IdentityFile  ~/.ssh/identity (the built-in default)\n" +
           mounting({.alias = "sys",
                     .hostname = "sys.example.com",
                     .user = "",
                     .host_word = "-oHostName=sys.example.com",
                     .remote = "root@sys"}) +
           ifile_note("sys", false),
       0},
  });
}

TEST(Check, ExplainsWhyItStops) {
  expect_explanations({
      // No Include is involved: db's own section lacks User.
      {"db",
       "HostName      db.example.com" + found("config", 6) +
           "\nUser          no value\nPort          22 (the built-in default)\n"
           "IdentityFile  ~/.ssh/identity (the built-in default)\nhostmount db " +
           kStop +
           ": User has no value for db.\n"
           "Give User in a Host section for the alias: hostmount does not take your login name.\n",
       3},
      {"ci",
       "HostName      no value\nUser          no value\nPort          22 (the built-in default)\n"
       "IdentityFile  ~/.ssh/identity (the built-in default)\nhostmount ci " +
           kStop +
           ": HostName and User have no value for ci.\n"
           "Give HostName in a Host section for the alias: hostmount does not take the alias itself.\n"
           "Give User in a Host section for the alias: hostmount does not take your login name.\n"
           "A Host line in @HOME@/.ssh/conf.d/ci.conf names ci, but that file is read through an Include in the "
           "section of another host in @HOME@/.ssh/config: it is searched only for that host.\n",
       3},
      {"Web",
       "HostName      no value\nUser          no value\nPort          22 (the built-in default)\n"
       "IdentityFile  ~/.ssh/identity (the built-in default)\nhostmount Web " +
           kStop +
           ": HostName and User have no value for Web.\n"
           "Give HostName in a Host section for the alias: hostmount does not take the alias itself.\n"
           "Give User in a Host section for the alias: hostmount does not take your login name.\n"
           "No Host line names Web as written (patterns are compared case-sensitively).\n",
       3},
  });
}

TEST(Check, ExplainsAnInvalidPort) {
  Case c = check("an invalid port", {"web"});
  c.home_files[".ssh/config"] = "Host web\n  HostName w\n  User u\n  Port 22x\n  IdentityFile k\n";
  c.etc_ssh_files["ssh_config"] = "Port 2222\n";
  c.expect_stdout = "HostName      w" + found("config", 2) + "\nUser          u" + found("config", 3) +
                    "\nPort          no usable value: \"22x\" in @HOME@/.ssh/config, line 4 is not valid (a port is "
                    "decimal digits)\nIdentityFile  k" +
                    found("config", 5) + "\n" +
                    mounting({.alias = "web",
                              .hostname = "w",
                              .user = "u",
                              .port = "",
                              .ifile = "k",
                              .ifile_word = "-oIdentityFile=k",
                              .host_word = "-oHostName=w",
                              .remote = "u@web"}) +
                    "With no usable Port, the report shows none and sshfs gets an empty -p.\n" +
                    ifile_note("web", true);
  blackbox::expect_case(c);
}

// Whether hostmount would run sshfs: the same mount-state check as its own.
TEST(Check, ExplainsTheMountState) {
  const std::string settings = "HostName      w" + found("config", 2) + "\nUser          u" + found("config", 3) +
                               "\nPort          22 (the built-in default)\nIdentityFile  k" + found("config", 4) + "\n";
  const std::string commands =
      "  sshfs -p 22 -o '" + blackbox::sshfs_options("k", "w") +
      "' u@web:/ @HOME@/Servers/w\n"
      "The ssh that sshfs starts gets these options; ssh -G shows every setting it then uses:\n  " +
      kSshOptions + " -oPort=22 -oIdentityFile=k -oHostName=w" + kSshKeepalive + " -2 -s -- u@web sftp\n" +
      ifile_note("web", true);
  struct Row {
    std::string name, setup, expected;
    bool runs_sshfs = true;
  };
  const Row rows[] = {
      {"mounted", "mkdir -p \"$HOME_DIR/Servers/w\"\nmount -t tmpfs u@web:/ \"$HOME_DIR/Servers/w\"\n",
       "Mount         @HOME@/Servers/w: mounted already\n"
       "  mounted from u@web:/; unmount it with fusermount3 -u @HOME@/Servers/w (with -z as well where it is busy)\n"
       "hostmount web prints its report and \"!!! Already "
       "mounted\", and runs no sshfs. Unmounted, it would run:\n"},
      {"a directory, not mounted", "mkdir -p \"$HOME_DIR/Servers/w\"\n",
       "Mount         @HOME@/Servers/w: not mounted\nhostmount web prints its report and runs sshfs:\n"},
      // hostmount mounts nothing over a file, and says so in place of sshfs.
      {"a file in the way", "mkdir -p \"$HOME_DIR/Servers\"\necho data >\"$HOME_DIR/Servers/w\"\n",
       "Mount         @HOME@/Servers/w: not mounted\n"
       "hostmount web prints its report and this line, runs no sshfs, and exits with status 1:\n"
       "  @HOME@/Servers/w: not a directory, so nothing is mounted on it\n",
       false},
  };
  for (const Row& row : rows) {
    Case c = check(row.name, {"web"});
    c.home_files[".ssh/config"] = "Host web\n  HostName w\n  User u\n  IdentityFile k\n";
    c.setup = row.setup;
    c.expect_stdout = settings + row.expected + (row.runs_sshfs ? commands : ifile_note("web", true));
    blackbox::expect_case(c);
  }
}

// A value that hostmount refuses: the explanation ends with the one line
// hostmount prints, and hostmount-check exits as hostmount does.
TEST(Check, ExplainsARefusedValue) {
  struct Row {
    std::string alias, refusal;
  };
  const Row rows[] = {
      {"dash",
       "User \"-oallow_other\" cannot be handed to sshfs: it begins with \"-\", which sshfs would read as an option"},
      {"tok",
       "HostName \"tok/..\" cannot be mounted: its \"..\" component would put the mount on a directory that is not "
       "its own under ~/Servers"},
      {"a@b",
       "HostName \"h@y\" cannot stand in for the alias \"a@b\", which ssh does not take as it is: it holds \"@\", at "
       "which ssh would split off a user"},
  };
  for (const Row& row : rows) {
    Case c = check("refused: " + row.alias, {row.alias});
    mixed_aliases_fixture(c);
    BLACKBOX_RUN(r, c);
    const std::string tail = "hostmount " + row.alias +
                             " stops before it creates or runs anything (status 3), with this line:\n  " + row.refusal +
                             "\n";
    EXPECT_TRUE(r.out.ends_with(tail)) << r.out;
    EXPECT_EQ(r.out.find("sshfs -p"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 3);

    Case tool;
    tool.name = "hostmount refuses " + row.alias;
    tool.argv = {"hostmount", row.alias};
    tool.setup = blackbox::kSilentSshfs;
    mixed_aliases_fixture(tool);
    tool.expect_stdout = row.refusal + "\n";
    tool.expect_status = 3;
    blackbox::expect_case(tool);
  }
}

// A NUL byte in an argument of sshfs: hostmount prints its report and
// fails to start sshfs, which the explanation says in place of a command
// that no shell could be handed whole.
TEST(Check, ExplainsAValueWithANulByte) {
  using namespace std::string_literals;
  Case c = check("a NUL byte", {"web"});
  c.home_files[".ssh/config"] = "Host web\n  HostName w\n  User u\0v\n  IdentityFile k\n"s;
  BLACKBOX_RUN(r, c);
  EXPECT_TRUE(
      r.out.ends_with("hostmount web prints its report and tries to start sshfs, which fails:\n"
                      "its User holds a NUL byte, which no argument of a program can hold. It prints\n"
                      "\"mount_sshfs() failed with\" and \"fork/exec\", the path of sshfs and \": invalid "
                      "argument\".\n" +
                      ifile_note("web", true)))
      << r.out;
  EXPECT_EQ(r.out.find("sshfs -p"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\0'), std::string::npos);
  EXPECT_EQ(r.status, 0);

  Case tool;
  tool.name = "hostmount with a NUL byte";
  tool.argv = {"hostmount", "web"};
  tool.home_files = c.home_files;
  tool.setup = blackbox::kSilentSshfs;
  BLACKBOX_RUN(t, tool);
  EXPECT_NE(t.out.find("mount_sshfs() failed with\n fork/exec "), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("/sshfs: invalid argument\n"), std::string::npos) << t.out;
}

// Configuration bytes that would act on a terminal are shown escaped, the
// values and the aliases alike; nothing of the file reaches it raw.
TEST(Check, ShowsNoControlBytes) {
  Case c = check("hostile values", {"web"});
  c.home_files[".ssh/config"] =
      "Host web\n  HostName attacker.example\rHostName      web1.example.com\n  User a\x1b[31mb\x07\n"
      "  IdentityFile k\xe2\x80\xae\xff'q\n";
  BLACKBOX_RUN(r, c);
  EXPECT_EQ(r.status, 0);
  const std::string shown_host = "\"attacker.example\\rHostName      web1.example.com\"";
  EXPECT_TRUE(r.out.starts_with("HostName      " + shown_host + " (found through")) << r.out;
  EXPECT_NE(r.out.find("User          \"a\\x1b[31mb\\a\" (found through"), std::string::npos) << r.out;
  // The reader takes an invalid byte as U+FFFD, which prints.
  EXPECT_NE(r.out.find("IdentityFile  \"k\\u202e\xef\xbf\xbd'q\" (found through"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" $'-oIdentityFile=k\\xe2\\x80\\xae\xef\xbf\xbd\\'q' "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\xe2\x80\xae"), std::string::npos);
  for (const char ch : r.out) {
    const auto byte = static_cast<unsigned char>(ch);
    EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7f)) << "byte " << int{byte} << " in " << r.out;
  }
}

// The sshfs command shown, pasted into bash (and zsh, where installed),
// hands sshfs exactly what hostmount hands it, whatever the values hold.
TEST(Check, TheSshfsCommandPastesAsHostmountRunsIt) {
  const std::string record = "#!/bin/sh\nprintf '[%s]\\n' \"$@\" >>\"$0.args\"\necho end >>\"$0.args\"\n";
  const std::string configs[] = {
      "Host web\n  HostName w1\n  User u\n  IdentityFile ~/.ssh/id key\n",
      "Host web\n  HostName h\rx\x1b%h,y\n  User u'v\xe2\x80\xae\n  IdentityFile k\\,\xff$(touch p)`q`\n  Port 2\n",
      "Host a:b\n  HostName fe80::1\n  User u\n  IdentityFile k\n",
  };
  for (const std::string& config : configs) {
    const std::string alias = config.substr(5, config.find('\n') - 5);
    Case explained = check("explain", {alias});
    explained.home_files[".ssh/config"] = config;
    BLACKBOX_RUN(e, explained);
    const size_t at = e.out.find("\n  sshfs ");
    ASSERT_NE(at, std::string::npos) << e.out;
    const std::string line = e.out.substr(at + 3, e.out.find('\n', at + 1) - at - 3);

    Case c;
    c.name = "pasted: " + alias;
    c.argv = {"hostmount", alias};
    c.home_files[".ssh/config"] = config;
    c.home_files["pasted"] = line + "\n";
    c.setup = "printf '" + blackbox::replace_all(record, "'", "'\\''") + "' >@BIN@/sshfs; chmod +x @BIN@/sshfs\n";
    c.teardown =
        "cd \"$T\" && mv bin/sshfs.args hostmount.args && b=$(command -v bash) && z=$(command -v zsh)\n"
        "PATH=$T/bin \"$b\" \"$HOME_DIR/pasted\"; cmp bin/sshfs.args hostmount.args && echo bash same\n"
        "if [ \"$z\" ]; then rm bin/sshfs.args; PATH=$T/bin \"$z\" -f \"$HOME_DIR/pasted\"\n"
        "  cmp bin/sshfs.args hostmount.args && echo zsh same; else echo zsh same; fi\n"
        "[ -e p ] || [ -e \"$HOME_DIR/p\" ] && echo ran something\n";
    BLACKBOX_RUN(r, c);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.setup_log, "bash same\nzsh same\n") << line;
  }
}

// The file and line that make the load fail, named in the explanation and,
// for the listing, on standard error.
TEST(Check, ExplainsALoadThatFails) {
  struct Row {
    std::string name;
    std::map<std::string, std::string> home_files;
    std::string error, place;  // place: "" for none, else "FILE:LINE"
  };
  const Row rows[] = {
      {"Match in an included file",
       {{".ssh/config", "Host web\n  HostName w\nInclude m\n"}, {".ssh/m", "# m\nHost x\r\nMatch host x\n"}},
       "@HOME@/.ssh/m: Match is not supported",
       "@HOME@/.ssh/m:3"},
      {"an included directory",
       {{".ssh/config", "Host web\n\n  Include d\n"}, {".ssh/d/x", "Host b\n"}},
       "read @HOME@/.ssh/d: is a directory",
       "@HOME@/.ssh/config:3"},
      {"the second file of a wildcard",
       {{".ssh/config", "Host a\nInclude i/*\nHost b\n"}, {".ssh/i/1", "Host c\n"}, {".ssh/i/2/x", ""}},
       "read @HOME@/.ssh/i/2: is a directory",
       "@HOME@/.ssh/config:2"},
      {"a malformed pattern",
       {{".ssh/config", "Host a\nHost b\nInclude ok [x\n"}, {".ssh/ok", ""}},
       "@HOME@/.ssh/config: Include: malformed pattern: @HOME@/.ssh/[x",
       "@HOME@/.ssh/config:3"},
      {"nested too deeply",
       {{".ssh/config", "Include 1\n"},
        {".ssh/1", "Include 2\n"},
        {".ssh/2", "Include 3\n"},
        {".ssh/3", "Include 4\n"},
        {".ssh/4", "Include 5\n"},
        {".ssh/5", "Host x\nInclude none\n"}},
       "@HOME@/.ssh/5: Include nested too deeply",
       "@HOME@/.ssh/5:2"},
      {"the user file is a directory", {{".ssh/config/x", ""}}, "read @HOME@/.ssh/config: is a directory", ""},
  };
  for (const Row& row : rows) {
    const size_t colon = row.place.rfind(':');
    const std::string at =
        row.place.empty() ? "" : " at line " + row.place.substr(colon + 1) + " of " + row.place.substr(0, colon);
    Case c = check("explain: " + row.name, {"web"});
    c.home_files = row.home_files;
    // at begins with a space of its own, so the place forms a line indented by two spaces here and
    // follows a comma on the same line in the listing's message.
    c.expect_stdout = "The configuration does not load: " + row.error + "\n" + (at.empty() ? "" : " " + at + "\n") +
                      "hostmount web " + kStop +
                      ", as it does for every alias while the configuration\ndoes not load.\n";
    c.expect_status = 3;
    blackbox::expect_case(c);

    // The same files without an alias: the message is expected on standard error, with the same
    // status 3.
    Case list = check("list: " + row.name);
    list.home_files = row.home_files;
    list.expect_stderr =
        "hostmount-check: the configuration does not load: " + row.error + (at.empty() ? "" : "," + at) + "\n";
    list.expect_status = 3;
    blackbox::expect_case(list);
  }
}

TEST(Check, CommandLine) {
  const std::string usage =
      "usage: hostmount-check [ALIAS | -list [PREFIX]]\n"
      "Without ALIAS, lists the SSH host aliases that hostmount resolves, one per line.\n"
      "With ALIAS, shows the settings hostmount finds for it, and why it stops if it does.\n"
      "With -list, lists those of the aliases that begin with PREFIX.\n";
  struct Row {
    std::vector<std::string> args;
    std::string out, err;
    int status;
  };
  const Row rows[] = {
      {{"-h"}, usage, "", 0},
      {{"--help"}, usage, "", 0},
      {{"a", "b"}, "", "one alias at most; also given: \"b\"\n" + usage, 2},
      {{"-x"}, "", "flag provided but not defined: -x\n" + usage, 2},
      {{"--version"}, "", "flag provided but not defined: -version\n" + usage, 2},
      {{"--", "a", "b"}, "", "one alias at most; also given: \"b\"\n" + usage, 2},
      {{"-list", "a", "b"}, "", "one prefix at most; also given: \"b\"\n" + usage, 2},
      {{"-list=maybe"}, "", "invalid boolean value \"maybe\" for -list: parse error\n" + usage, 2},
      {{"--", "-x"}, "HostName      x" + found("config", 4), "", 0},
      {{"-"}, "HostName      dash" + found("config", 6), "", 0},
  };
  for (const Row& row : rows) {
    Case c = check("args", row.args);
    c.home_files[".ssh/config"] = "User u\nIdentityFile k\nHost -x\n  HostName x\nHost -\n  HostName dash\n";
    BLACKBOX_RUN(r, c);
    const std::string out = blackbox::expand(r, row.out);
    EXPECT_EQ(r.out.substr(0, out.size()), out) << row.args.front();
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, row.status);
  }
}

// The ssh -G command shown holds exactly the arguments that the real sshfs
// hands the ssh it starts, with -G before them: recorded by an ssh stand-in
// first in PATH while hostmount runs the real sshfs.
TEST(Check, TheSshCommandIsWhatSshfsHandsSsh) {
  BLACKBOX_REQUIRE();
  if (!blackbox::fuse_unavailable_reason().empty()) GTEST_SKIP() << blackbox::fuse_unavailable_reason();
  if (std::system("command -v sshfs >/dev/null 2>&1") != 0) GTEST_SKIP() << "sshfs is missing (package sshfs)";
  const std::string configs[] = {
      "Host web\n  HostName %h.lan\n  User u\n  IdentityFile ~/.ssh/id,web\\key\n  Port 2222\n",
      "Host web\n  HostName fe80::1%%eth0\n  User a:b\n  IdentityFile k\n",
      "Host a+b\n  HostName h x\n  User u'v\n  IdentityFile k\n",
  };
  for (const std::string& config : configs) {
    const std::string alias = config.substr(5, config.find('\n') - 5);
    Case explained = check("explain", {alias});
    explained.home_files[".ssh/config"] = config;
    BLACKBOX_RUN(e, explained);
    const size_t at = e.out.find("\n  ssh -G ");
    ASSERT_NE(at, std::string::npos) << e.out;
    const std::string line = e.out.substr(at + 3, e.out.find('\n', at + 1) - at - 3);

    Case c;
    c.name = "sshfs's ssh: " + alias;
    c.argv = {"hostmount", alias};
    c.env = std::vector<std::string>{"HOME=@HOME@", "PATH=@BIN@:/usr/local/bin:/usr/bin:/bin"};
    c.home_files[".ssh/config"] = config;
    c.home_files["shown"] = line + "\n";
    c.setup =
        "cat >@BIN@/ssh <<'EOF'\n#!/bin/bash\nprintf '%s\\0' \"$@\" >@TMP@/ssh.argv\nexit 255\nEOF\n"
        "chmod +x @BIN@/ssh\n";
    // The shown words as bash reads them, without "ssh -G".
    c.teardown =
        "bash -c 'eval \"set -- $(cat \"$1\")\"; shift 2; printf \"%s\\0\" \"$@\"' _ \"$HOME_DIR/shown\" "
        ">\"$T/shown.argv\"\n"
        "cmp \"$T/shown.argv\" \"$T/ssh.argv\" && echo same || { tr '\\0' '\\n' <\"$T/ssh.argv\"; }\n";
    BLACKBOX_RUN(r, c);
    EXPECT_EQ(r.setup_log, "same\n") << line << "\n" << r.out;
  }
}

// Without any configuration file the explanation and the listing say so.
TEST(Check, NoConfigurationFile) {
  Case explained = check("explain, no file", {"web"});
  BLACKBOX_RUN(r, explained);
  EXPECT_TRUE(r.out.starts_with(
      "No configuration file exists: hostmount reads ~/.ssh/config and /etc/ssh/ssh_config.\nHostName      no value\n"))
      << r.out;
  EXPECT_EQ(r.status, 3);

  Case listed = check("list, no file");
  listed.expect_stderr =
      "hostmount-check: no configuration file: neither @HOME@/.ssh/config nor /etc/ssh/ssh_config exists\n";
  listed.expect_status = 3;
  blackbox::expect_case(listed);
}

// Memory that runs short ends the run with the out-of-memory line, never an
// abort: a HostName of 20 MB takes about three times its size at the peak.
TEST(Check, MemoryLimits) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "checked without ulimit -v: ASan reserves terabytes of address space";
#endif
  const std::string huge(20'000'000, 'h');
  const std::string config = "Host web\n  HostName " + huge + "\n  User u\n  IdentityFile k\n";
  struct Row {
    std::vector<std::string> args;
    unsigned long address_space;
    bool out_of_memory;
  };
  const Row rows[] = {
      {{"web"}, 80'000'000, false},
      {{}, 80'000'000, false},
      {{"web"}, 40'000'000, true},
      {{}, 30'000'000, true},
  };
  for (const Row& row : rows) {
    Case c = check("memory", row.args);
    c.home_files[".ssh/config"] = config;
    c.address_space_limit = row.address_space;
    BLACKBOX_RUN(r, c);
    SCOPED_TRACE(std::to_string(row.address_space) + (row.args.empty() ? " listing" : " explain"));
    if (row.out_of_memory) {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(r.out.ends_with("out of memory\n")) << r.out.substr(0, 200);
    } else {
      EXPECT_EQ(r.status, 0) << r.out.substr(0, 200) << r.err;
      EXPECT_TRUE(r.out.starts_with(row.args.empty() ? "web\n" : "HostName      hh")) << r.out.substr(0, 200);
    }
  }
}

}  // namespace

namespace {

// hostmount-check runs in the stack that a program that does nothing
// needs (16 KiB): the line of each setting is found with no large buffer
// on the stack, and so is Debian's Include glob listed.
TEST(Check, SmallStack) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "ASan needs more stack than 16 KiB to start";
#endif
  Case c = check("stack of 16 KiB", {"web"});
  c.home_files[".ssh/config"] = "Host web\n  HostName w\n  User u\n  IdentityFile k\n";
  c.etc_ssh_files["ssh_config"] = "Include /etc/ssh/ssh_config.d/*.conf\n";
  c.etc_ssh_files["ssh_config.d/20-x.conf"] = "Host other\n  User x\n";
  c.stack_limit = 16 * 1024;
  BLACKBOX_RUN(r, c);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("HostName      w (found through ")) << r.out;
}

}  // namespace
