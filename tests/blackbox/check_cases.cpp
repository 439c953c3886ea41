// hostmount-check as users run it: it lists exactly the aliases that
// hostmount prints its report for, and says why hostmount stops for one.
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
void issue_fixture(Case& c) {
  // git-lab resolves only from two files together: User comes from the git-* section here,
  // HostName from conf.d/git-lab.conf. *.internal and !bad are patterns rather than names, so
  // neither array below has them.
  c.home_files[".ssh/config"] =
      "Include /etc//ssh/extra.conf\n"
      "Host git-*\n  User git\nInclude conf.d/*.conf\n"
      "Host db db-replica\n  HostName db.example.com\n"
      "Host nouser\n  HostName nouser.example.com\n"
      "Host web realhost *.internal !bad\n  HostName web1.example.com\n  User alice\n"
      "  IdentityFile ~/.ssh/id_ed25519\n"
      "Host local\n  HostName 127.0.0.1\n  User me\n";
  c.home_files[".ssh/conf.d/ci.conf"] = "Host ci\n  HostName ci.example.com\n  User ci\n";
  c.home_files[".ssh/conf.d/git-lab.conf"] = "Host git-lab\n  HostName gitlab.example.com\n";
  // Bait: if the relative include in extra.conf were looked up below ~/.ssh, it would find this
  // file and userextra would be listed.
  c.home_files[".ssh/extra.d/one"] = "Host userextra\n  HostName x\n  User u\n";
  c.etc_ssh_files["extra.conf"] = "Include extra.d/*\n";
  c.etc_ssh_files["extra.d/one"] = "Host sysextra\n  HostName extra.example.com\n  User root\n";
  // The include stands before Host sys, which is why sysinc is listed ahead of sys.
  c.etc_ssh_files["ssh_config"] = "Include sys.d/*\nHost sys\n  HostName sys.example.com\n  User root\n";
  c.etc_ssh_files["sys.d/one"] = "Host sysinc\n  HostName inc.example.com\n  User root\n";
}

// The expected listing is joined from this array, so its order counts. It is the order of reading:
// the include at the top of the user's file brings sysextra first, and the names of ssh_config
// come last.
const char* const kListed[] = {"sysextra", "git-lab", "web", "realhost", "local", "sysinc", "sys"};
const char* const kNotListed[] = {"ci", "db", "db-replica", "nouser", "userextra"};

TEST(Check, ListsTheAliasesThatResolve) {
  Case c = check("the listing");
  issue_fixture(c);
  for (const char* alias : kListed) c.expect_stdout += std::string(alias) + "\n";
  blackbox::expect_case(c);
}

// hostmount itself, with an sshfs that only exits 0: status 0 after its
// report for each alias listed, 3 for every other name on a Host line.
void expect_tool_status(const std::string& alias, int status) {
  Case c;
  c.name = "hostmount " + alias;
  c.argv = {"hostmount", alias};
  c.setup = blackbox::kSilentSshfs;
  issue_fixture(c);
  BLACKBOX_RUN(r, c);
  // Only the status is compared; the output is shown when it differs.
  EXPECT_EQ(r.status, status) << r.out;
}

// Holds the listing against hostmount itself on the same fixture. A name added to a Host line of
// the fixture must also go into one of the two arrays, or this test does not cover it.
TEST(Check, TheListingIsWhatTheToolResolves) {
  for (const char* alias : kListed) expect_tool_status(alias, 0);
  for (const char* alias : kNotListed) expect_tool_status(alias, 3);
}

// Ends without a full stop, since each use continues it: with a colon and the settings that have
// no value, or with a comma and the remark about every alias.
const std::string kStop = "stops with \"Hostname not found in ~/.ssh_config\" (status 3)";
// Expected last, and whether or not the alias resolves: it depends only on IdentityFile being the
// default. web names a key, so its explanation goes without it.
const std::string kOnlyDefault =
    "IdentityFile is only the built-in default ~/.ssh/identity: sshfs hands ssh that one\n"
    "file, and ssh tries it instead of its default keys (~/.ssh/id_ed25519, ~/.ssh/id_rsa,\n"
    "...), so without an agent that holds the key the login fails. Name the key with\n"
    "IdentityFile in the alias's section.\n";
const std::string kUserFile = " (found through @HOME@/.ssh/config)";

// What follows a missing setting of an alias on a Host line.
std::string named(const std::string& alias) {
  // Stands between the advice for the missing settings and kOnlyDefault. The row for Web has
  // another sentence in this place, because no Host line spells the name that way.
  return "A Host line names " + alias +
         ". If its section gives them, that section is in a\n"
         "file included in the section of another host: such a file is searched only for that host.\n";
}

// Each explanation gives the four settings with their origin, then the verdict, then advice for
// what is missing. The status is 0 when HostName and User both have a value and 3 otherwise; a
// default Port or IdentityFile does not change it.
TEST(Check, ExplainsTheSettings) {
  struct Row {
    std::string alias, expected;
    int status;
  };
  // The origin is the top file a value was found through, not the included file that sets it:
  // git-lab's HostName stands in conf.d/git-lab.conf, yet ~/.ssh/config is named. db lacks User
  // alone; ci lacks both, although a file sets them; Web differs from web only in case and matches
  // nothing.
  const Row rows[] = {
      {"web",
       "HostName      web1.example.com" + kUserFile + "\nUser          alice" + kUserFile +
           "\nPort          22 (the built-in default)\nIdentityFile  ~/.ssh/id_ed25519" + kUserFile +
           "\nhostmount web prints its report and mounts alice@web1.example.com:/.\n",
       0},
      {"git-lab",
       "HostName      gitlab.example.com" + kUserFile + "\nUser          git" + kUserFile +
           "\nPort          22 (the built-in default)\nIdentityFile  ~/.ssh/identity (the built-in default)\n"
           "hostmount git-lab prints its report and mounts git@gitlab.example.com:/.\n" +
           kOnlyDefault,
       0},
      {"db",
       "HostName      db.example.com" + kUserFile +
           "\nUser          no value\nPort          22 (the built-in default)\n"
           "IdentityFile  ~/.ssh/identity (the built-in default)\nhostmount db " +
           kStop +
           ": User has no value for db.\n"
           "Give User in a Host section for the alias: hostmount does not take your login name.\n" +
           named("db") + kOnlyDefault,
       3},
      {"ci",
       "HostName      no value\nUser          no value\nPort          22 (the built-in default)\n"
       "IdentityFile  ~/.ssh/identity (the built-in default)\nhostmount ci " +
           kStop +
           ": HostName and User have no value for ci.\n"
           "Give HostName in a Host section for the alias: hostmount does not take the alias itself.\n"
           "Give User in a Host section for the alias: hostmount does not take your login name.\n" +
           named("ci") + kOnlyDefault,
       3},
      {"Web",
       "HostName      no value\nUser          no value\nPort          22 (the built-in default)\n"
       "IdentityFile  ~/.ssh/identity (the built-in default)\nhostmount Web " +
           kStop +
           ": HostName and User have no value for Web.\n"
           "Give HostName in a Host section for the alias: hostmount does not take the alias itself.\n"
           "Give User in a Host section for the alias: hostmount does not take your login name.\n"
           "No Host line names Web as written (patterns are compared case-sensitively).\n" +
           kOnlyDefault,
       3},
      {"sys",
       "HostName      sys.example.com (found through /etc/ssh/ssh_config)\n"
       "User          root (found through /etc/ssh/ssh_config)\nPort          22 (the built-in default)\n"
       "IdentityFile  ~/.ssh/identity (the built-in default)\n"
       "hostmount sys prints its report and mounts root@sys.example.com:/.\n" +
           kOnlyDefault,
       0},
  };
  for (const Row& row : rows) {
    Case c = check("explain " + row.alias, {row.alias});
    issue_fixture(c);
    c.expect_stdout = row.expected;
    c.expect_status = row.status;
    blackbox::expect_case(c);
  }
}

// An unusable Port does not stop hostmount: the verdict is still that it mounts, followed by a
// remark on what sshfs gets.
TEST(Check, ExplainsAnInvalidPort) {
  Case c = check("an invalid port", {"web"});
  c.home_files[".ssh/config"] = "Host web\n  HostName w\n  User u\n  Port 22x\n  IdentityFile k\n";
  // Must not step in for the invalid value: the first Port found counts, so neither this 2222 nor
  // the built-in 22 appears in the explanation.
  c.etc_ssh_files["ssh_config"] = "Port 2222\n";
  c.expect_stdout = "HostName      w" + kUserFile + "\nUser          u" + kUserFile +
                    "\nPort          no usable value: \"22x\" in @HOME@/.ssh/config is not valid (a port is decimal "
                    "digits)\nIdentityFile  k" +
                    kUserFile +
                    "\nhostmount web prints its report and mounts u@w:/.\n"
                    "With no usable Port, the report shows none and sshfs gets an empty -p.\n";
  blackbox::expect_case(c);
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

// Asking for help puts the usage on standard output with status 0; a wrong command line puts the
// same text on standard error with status 2.
TEST(Check, CommandLine) {
  const std::string usage =
      "usage: hostmount-check [ALIAS]\n"
      "Without ALIAS, lists the SSH host aliases that hostmount resolves, one per line.\n"
      "With ALIAS, shows the settings hostmount finds for it, and why it stops if it does.\n";
  struct Row {
    std::vector<std::string> args;
    std::string out, err;
    int status;
  };
  // After "--" a name may begin with a dash, so "-x" is an alias there and an unknown option
  // without it. A single "-" is an alias too.
  const Row rows[] = {
      {{"-h"}, usage, "", 0},
      {{"--help"}, usage, "", 0},
      {{"a", "b"}, "", usage, 2},
      {{"-x"}, "", usage, 2},
      {{"--", "a", "b"}, "", usage, 2},
      {{"--", "-x"}, "HostName      x" + kUserFile, "", 0},
      {{"-"}, "HostName      dash" + kUserFile, "", 0},
  };
  for (const Row& row : rows) {
    Case c = check("args", row.args);
    // User and IdentityFile stand before the first Host line and so hold for every host; the
    // sections need only a HostName, which tells the two aliases apart.
    c.home_files[".ssh/config"] = "User u\nIdentityFile k\nHost -x\n  HostName x\nHost -\n  HostName dash\n";
    BLACKBOX_RUN(r, c);
    // This test compares the results itself, so the @HOME@ of kUserFile has to be expanded first.
    const std::string out = blackbox::expand(r, row.out);
    // Compared as a beginning, because the alias rows give only the HostName line of a longer
    // explanation.
    EXPECT_EQ(r.out.substr(0, out.size()), out) << row.args.front();
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.status, row.status);
  }
}

}  // namespace
