// The command line, the usage text, the report and the exit statuses.
#include <gtest/gtest.h>

#include "blackbox/harness.h"

namespace {

using blackbox::Case;
using blackbox::kDefaultIfile;
using blackbox::kWebReport;
using blackbox::report;
using Args = std::vector<std::string>;

// Holds only for a run whose argv[0] is "hostmount", since the usage text repeats the program name
// as given.
const std::string kUsage = "Usage of hostmount:\n  -e\topen mountpoint in your editor\n";

// A configuration with sections for several aliases, and the report it gives
// for "- -e false" (kWebReport is the one for "web").
const std::string kConfig = blackbox::kWebConfig +
                            "Host - -e false\n"
                            "  HostName other\n"
                            "  User o\n"
                            "Host badport\n"
                            "  HostName bp\n"
                            "  User b\n"
                            "  Port 22x\n"
                            "Host nouser\n"
                            "  HostName nu\n";
// The section sets no IdentityFile, so the report is expected to show kDefaultIfile.
const std::string kOtherReport = report({.hostname = "other", .user = "o", .ifile = kDefaultIfile});

// A silent sshfs that succeeds, and an editor that says how it was called.
const std::string kFakes = blackbox::kSilentSshfs +
                           "printf '#!/bin/sh\\necho \"subl $*\"\\n' > @BIN@/subl\n"
                           "chmod +x @BIN@/subl\n";

// Builds a case that must end with the usage text on standard error. An empty message means usage
// alone, as for help; otherwise the message takes a line of its own before it.
Case rejected(Args argv, std::string message, int status = 2) {
  Case c;
  // Must come before argv is moved from. The first argument labels the case, so {"hostmount",
  // "-e=yes", "web"} is named "-e=yes".
  c.name = argv.size() > 1 ? argv[1] : argv[0];
  c.argv = std::move(argv);
  c.expect_stderr = message.empty() ? kUsage : message + "\n" + kUsage;
  c.expect_status = status;
  return c;
}

// Builds a case that gets past the command line, with kConfig and both fakes in place. Tests that
// need another configuration or output overwrite those fields afterwards.
Case run(Args argv, std::string out, int status = 0) {
  Case c;
  c.name = argv.size() > 1 ? argv[1] : argv[0];
  c.argv = std::move(argv);
  c.home_files[".ssh/config"] = kConfig;
  c.setup = kFakes;
  c.expect_stdout = std::move(out);
  c.expect_status = status;
  c.expect_line_writes = true;
  return c;
}

TEST(CommandLine, NoAlias) {
  // No arguments, flags only, and a "--" with nothing after it all leave no alias. This is
  // answered on standard output without the usage text.
  for (Args argv : {Args{"hostmount"}, Args{"hostmount", "-e"}, Args{"hostmount", "--e=0", "--"}}) {
    Case c;
    c.name = argv.back();
    c.argv = argv;
    c.expect_stdout = "No hostname specified.\n";
    c.expect_status = 80;
    c.expect_line_writes = true;
    blackbox::expect_case(c);
  }
}

TEST(CommandLine, RejectedWithUsage) {
  // Messages name a flag with one hyphen and without its value, so "--x=1" is reported as -x. In a
  // quoted value, control bytes and invalid UTF-8 are escaped while the valid two-byte character
  // stays. Parsing stops at the first error: the last row reports -x although "-e=" after it is
  // wrong too.
  const Case cases[] = {
      rejected({"hostmount", "-e="}, R"(invalid boolean value "" for -e: parse error)"),
      rejected({"hostmount", "-e=yes", "web"}, R"(invalid boolean value "yes" for -e: parse error)"),
      rejected({"hostmount", "-e=\x01\xC3\xA9\xFF\t\"", "web"},
               "invalid boolean value \"\\x01\xC3\xA9\\xff\\t\\\"\" for -e: parse error"),
      rejected({"hostmount", "-x", "web"}, "flag provided but not defined: -x"),
      rejected({"hostmount", "--x=1"}, "flag provided but not defined: -x"),
      rejected({"hostmount", "-E", "web"}, "flag provided but not defined: -E"),
      rejected({"hostmount", "---e"}, "bad flag syntax: ---e"),
      rejected({"hostmount", "-=x"}, "bad flag syntax: -=x"),
      rejected({"hostmount", "-e", "-x", "-e="}, "flag provided but not defined: -x"),
  };
  for (const Case& c : cases) blackbox::expect_case(c);
}

TEST(CommandLine, HelpGoesToStandardErrorWithStatusZero) {
  // Help is recognised after another flag and with a value attached, and the alias that follows is
  // not used.
  for (Args argv : {Args{"hostmount", "-h"}, Args{"hostmount", "-help"}, Args{"hostmount", "--h=1"},
                    Args{"hostmount", "-e", "--help", "web"}})
    blackbox::expect_case(rejected(argv, "", 0));
}

TEST(CommandLine, UsageNamesTheProgramAsInvoked) {
  Case c = rejected({"/opt/tools/hm", "-h"}, "", 0);
  // The whole path is expected, not just its last component.
  c.expect_stderr = "Usage of /opt/tools/hm:\n  -e\topen mountpoint in your editor\n";
  blackbox::expect_case(c);
}

TEST(RunSequence, OptionsAndAliases) {
  // The directory is named after HostName, not the alias: "web" opens Servers/web1.
  const std::string editor = "subl @HOME@/Servers/web1\n";
  const std::string other_editor = "subl @HOME@/Servers/other\n";
  // A boolean flag never takes the next word as its value, so in "-e false" the editor is on and
  // "false" is the alias. After "--" even "-e" is an alias, and a lone "-" is one without it.
  const Case cases[] = {
      run({"hostmount", "web"}, kWebReport),
      run({"hostmount", "-e", "web"}, kWebReport + editor),
      run({"hostmount", "--e", "web"}, kWebReport + editor),
      run({"hostmount", "-e=TRUE", "web"}, kWebReport + editor),
      run({"hostmount", "-e=false", "web"}, kWebReport),
      run({"hostmount", "--e=0", "web"}, kWebReport),
      run({"hostmount", "-e", "-e=f", "web"}, kWebReport),   // the last occurrence counts
      run({"hostmount", "web", "-e"}, kWebReport),           // an ignored extra argument
      run({"hostmount", "web", "-h"}, kWebReport),           // no help after the alias
      run({"hostmount", "web", "nouser", "x"}, kWebReport),  // only the first alias counts
      run({"hostmount", "-e", "false"}, kOtherReport + other_editor),
      run({"hostmount", "--", "-e"}, kOtherReport),
      run({"hostmount", "-"}, kOtherReport),
  };
  for (const Case& c : cases) blackbox::expect_case(c);
}

// An empty argument differs from a missing one, which ends with status 80 in NoAlias.
TEST(RunSequence, EmptyAliasIsLookedUp) {
  // Settings before the first Host line apply to every alias, the empty one too.
  Case c = run({"hostmount", ""}, "");
  c.home_files[".ssh/config"] = "HostName any\nUser a\n";
  c.expect_stdout = report({.hostname = "any", .user = "a", .ifile = kDefaultIfile});
  blackbox::expect_case(c);
}

TEST(RunSequence, InvalidPortIsReportedEmptyAndTheRunGoesOn) {
  // "22x" is not cut to 22: the port is shown empty, and the status stays 0.
  Case c = run({"hostmount", "badport"}, report({.hostname = "bp", .user = "b", .port = "", .ifile = kDefaultIfile}));
  blackbox::expect_case(c);
}

TEST(RunSequence, MissingSettingStopsWithStatusThree) {
  // "nouser" has a HostName but no User, while "unknown" matches no section; both give the same
  // message.
  for (std::string alias : {"nouser", "unknown"}) {
    Case c = run({"hostmount", alias}, "Hostname not found in ~/.ssh_config\n", 3);
    blackbox::expect_case(c);
  }
}

TEST(RunSequence, ValuesArePrintedUnchanged) {
  // Tabs, quotes, percent signs and a tilde reach the report as written.
  Case c = run({"hostmount", "q"}, "");
  // The space in "~/k ey" and the tab in the host name do not end the value, the quotes are not
  // stripped, and %u is not expanded.
  c.home_files[".ssh/config"] = "Host q\n HostName h\tx\n User \"%u\"\n IdentityFile ~/k ey\n";
  c.expect_stdout = report({.hostname = "h\tx", .user = "\"%u\"", .ifile = "~/k ey"});
  blackbox::expect_case(c);
}

}  // namespace
