// A lookup's result: the user file, then the system file, validation and
// defaults; and the value rules.
#include "host_settings/lookup.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace {

// Each setting is settled on its own. The first line that applies in a file decides for that file,
// even when its value is empty: "User" followed by a later "User later" still hands on to the
// system file's "sys". An invalid value does not hand on: "Port 22x" gives an empty result
// although the system file says 2.
TEST(ResolveSettings, UserThenSystemThenDefault) {
  struct Row {
    const char* name;
    // No value means that the file is not created at all, which must resolve without an error.
    std::optional<std::string> user, system;
    Setting setting;
    // Empty stands both for a setting without a default and for a port that was rejected.
    std::string expected;
  };
  const Row rows[] = {
      {"no files: port default", std::nullopt, std::nullopt, kPort, "22"},
      {"no files: identity file default", std::nullopt, std::nullopt, kIdentityFile, "~/.ssh/identity"},
      {"no files: no host name", std::nullopt, std::nullopt, kHostName, ""},
      {"no files: no user", std::nullopt, std::nullopt, kUser, ""},
      {"user file wins", "Port 1\n", "Port 2\n", kPort, "1"},
      {"system file next", "User u\n", "Port 2\n", kPort, "2"},
      {"empty user value hands on", "User\nHost *\nUser later\n", "User sys\n", kUser, "sys"},
      {"empty value everywhere: default", "Port\n", "Port\n", kPort, "22"},
      {"invalid user port hides the system one", "Port 22x\n", "Port 2\n", kPort, ""},
      {"invalid system port", std::nullopt, "Port -1\n", kPort, ""},
      {"large port as it stands", "Port 99999\n", std::nullopt, kPort, "99999"},
      {"port zero", "Port 0\n", std::nullopt, kPort, "0"},
      {"second equals sign", "Port==2222\n", std::nullopt, kPort, ""},
      {"value kept as written", "IdentityFile \"~/.ssh/%h key\"\n", std::nullopt, kIdentityFile, "\"~/.ssh/%h key\""},
      {"keyword in any case", "HOSTNAME h\n", std::nullopt, kHostName, "h"},
  };
  for (const Row& row : rows) {
    // A new directory for each row keeps one row's files from being found by the next.
    test_support::ScratchDir t;
    if (row.user) t.write("home/.ssh/config", *row.user);
    if (row.system) t.write("etc/ssh_config", *row.system);
    const Result<ResolvedHost> values =
        resolve_settings({t.path("home/.ssh/config"), t.path("etc/ssh_config"), t.path("home")}, "web");
    // A rejected port is not a load error, so the rows with a bad port must pass here too and show
    // up only as an empty setting.
    ASSERT_FALSE(values.err) << row.name;
    EXPECT_EQ(values.value.settings[row.setting], row.expected) << row.name;
  }
}

// Only an IdentityFile that a file gives counts as given: the built-in
// default, also when a file names the same path, is told apart from it.
TEST(ResolveSettings, IdentityFileGivenByAFileOnly) {
  struct Row {
    const char* name;
    // Written beside the user file as "inc", where the relative "Include inc" of the user file
    // looks for it.
    std::optional<std::string> user, system, included;
    bool given;
  };
  const Row rows[] = {
      {"no files", std::nullopt, std::nullopt, std::nullopt, false},
      {"no IdentityFile anywhere", "Host web\n  User u\n", "Host *\n  Port 2\n", std::nullopt, false},
      {"empty values hand on to the default", "IdentityFile\n", "IdentityFile\n", std::nullopt, false},
      {"in the alias's section", "Host web\n  IdentityFile ~/.ssh/k\n", std::nullopt, std::nullopt, true},
      {"the default's path written out", "IdentityFile ~/.ssh/identity\n", std::nullopt, std::nullopt, true},
      {"in Host * of the system file", "User u\n", "Host *\n  IdentityFile k\n", std::nullopt, true},
      {"in an included file", "Include inc\n", std::nullopt, "IdentityFile k\n", true},
      {"in another host's section only", "Host other\n  IdentityFile k\n", std::nullopt, std::nullopt, false},
  };
  for (const Row& row : rows) {
    test_support::ScratchDir t;
    if (row.user) t.write("home/.ssh/config", *row.user);
    if (row.system) t.write("etc/ssh_config", *row.system);
    if (row.included) t.write("home/.ssh/inc", *row.included);
    const Result<ResolvedHost> r =
        resolve_settings({t.path("home/.ssh/config"), t.path("etc/ssh_config"), t.path("home")}, "web");
    ASSERT_FALSE(r.err) << row.name;
    EXPECT_EQ(r.value.ifile_given, row.given) << row.name;
    // The path is filled in for every row, given or not, so a caller cannot tell a default by
    // looking for an empty setting and needs the flag.
    EXPECT_FALSE(r.value.settings[kIdentityFile].empty()) << row.name;
  }
}

// One bad file fails the whole lookup: the user file is well formed and sets two values, but the
// Match line in the system file leaves none of them.
TEST(ResolveSettings, LoadFailureGivesNoValues) {
  test_support::ScratchDir t;
  t.write("home/.ssh/config", "Port 1\nHostName h\n");
  t.write("etc/ssh_config", "Match all\n");
  const Result<ResolvedHost> values =
      resolve_settings({t.path("home/.ssh/config"), t.path("etc/ssh_config"), t.path("home")}, "web");
  ASSERT_TRUE(values.err);
  // The message starts with the path of the file at fault, here the system file and not the user
  // file.
  EXPECT_EQ(values.err->text, t.path("etc/ssh_config") + ": Match is not supported");
  // Comparing with a default-constructed result also covers the flag and any setting this test
  // does not name, so Port 1 and HostName h cannot slip through.
  EXPECT_EQ(values.value, ResolvedHost{});
}

// A port must consist of the digits 0 to 9 and fit in 64 bits: 18446744073709551615 is 2^64 - 1
// and passes, one more fails. Leading zeros pass, and there is no upper limit at 65535. The other
// settings take any text, so "-1" is a valid user but not a valid port.
TEST(SettingRules, Validation) {
  struct Row {
    Setting setting;
    std::string value;
    bool valid;
  };
  const Row rows[] = {
      {kPort, "22", true},
      {kPort, "0", true},
      {kPort, "0022", true},
      {kPort, "18446744073709551615", true},
      {kPort, "18446744073709551616", false},
      {kPort, "99999999999999999999", false},
      {kPort, "", false},
      {kPort, "+22", false},
      {kPort, "-1", false},
      {kPort, "2 2", false},
      {kPort, "0x16", false},
      {kPort, "2_2", false},
      {kPort, "\xD9\xA2", false},  // a digit, but not 0 to 9
      {kPort, "no", false},
      {kHostName, "anything at all", true},
      {kIdentityFile, "", true},
      {kUser, "-1", true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(setting_value_valid(row.setting, row.value), row.valid)
        << kSettingTable[row.setting].keyword << "=" << row.value;
}

}  // namespace
