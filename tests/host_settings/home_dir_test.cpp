// The home directory read from /etc/passwd, and every case where the name
// service switch must be asked instead.
#include "host_settings/home_dir.h"

#include <gtest/gtest.h>

namespace {

// Both tests ask for uid 1000, so this line alone is enough for an answer. It ends in a line feed
// so that rows can put other lines before or after it.
const std::string kEntry = "u:x:1000:1000:U:/home/u:/bin/sh\n";

// The passwd text holds a good entry in every row, so whether a home comes back depends on the
// switch configuration alone.
TEST(PasswdFile, SwitchConfigurations) {
  struct Row {
    // A std::string with an explicit length keeps the NUL in the last row: 14 characters and the
    // NUL make 15. A C string would stop before it and repeat the first row, which expects the
    // opposite.
    std::string nsswitch;
    // Stricter than the name: "files [SUCCESS=continue] ldap" does list files first, yet the row
    // is false because the lookup would not end there.
    bool files_first;
  };
  const Row rows[] = {
      {"passwd: files\n", true},
      {"passwd:files", true},
      {"passwd:         files systemd\ngroup: files\n", true},
      {"# comment\n  passwd : files\t[NOTFOUND=return] ldap\n", false},
      {"passwd files\n", true},  // glibc takes the colon as optional
      {"passwd: files   [SUCCESS=continue] ldap\n", false},
      {"passwd: files[SUCCESS=continue]\n", false},
      {"passwd: [SUCCESS=continue] files\n", false},
      {"passwd: ldap files\n", false},
      {"passwd: filesystem\n", false},
      {"passwd: compat\n", false},
      {"passwd:\n", false},
      {"group: files\n", false},  // no passwd line: glibc's built-in default
      {"", false},
      {"passwd: files\npasswd: ldap\n", false},  // which one wins is glibc's business
      {"passwd: files\nPASSWD: ldap\n", false},
      {"#passwd: ldap\npasswd: files\n", true},
      {"passwd: files\r\n", true},
      {std::string("passwd: files\n\0", 15), false},
  };
  for (const Row& row : rows) {
    const std::optional<std::string> home = home_from_passwd_file(row.nsswitch, kEntry, 1000);
    EXPECT_EQ(home.has_value(), row.files_first) << row.nsswitch;
    // EXPECT_EQ does not stop the test, so a home that is wrongly absent still gets here and must
    // not be dereferenced.
    if (home) {
      EXPECT_EQ(*home, "/home/u");
    }
  }
}

// Order matters: "+" before the entry gives no answer, while "+" after it is harmless because the
// entry has already settled the uid. The uid 4294968296 is 2^32 + 1000, which would pass for 1000
// if it were cut to 32 bits.
TEST(PasswdFile, Entries) {
  struct Row {
    const char* name;
    std::string passwd;
    // No value and an empty string differ: an entry with an empty home field is an answer, "", and
    // does not send the caller to the switch.
    std::optional<std::string> home;
  };
  const std::optional<std::string> ask;  // the switch must answer
  const Row rows[] = {
      {"the entry", kEntry, "/home/u"},
      {"the first entry for the uid", "a:x:1000:1:A:/first:/bin/sh\n" + kEntry, "/first"},
      {"other uids pass", "root:x:0:0:root:/root:/bin/bash\n" + kEntry, "/home/u"},
      {"comments, blank lines, leading white space", "# a:x:1000:1::/c:/bin/sh\n\n \t\r\n  #x\n \x0b" + kEntry,
       "/home/u"},
      {"empty home field", "u:x:1000:1000:U::/bin/sh\n", ""},
      {"a colon in the shell", "u:x:1000:1000:U:/h:/bin/sh:x\n", "/h"},
      {"an empty name", ":x:1000:1000:U:/h:/bin/sh\n", "/h"},
      {"leading zeros", "u:x:01000:1:U:/h:/bin/sh\n", "/h"},
      {"a CR at the end of the line", "u:x:1000:1:U:/h:/bin/sh\r\n", "/h"},
      {"no line feed at the end", "u:x:1000:1:U:/h:/bin/sh", "/h"},
      {"no entry", "root:x:0:0:root:/root:/bin/bash\n", ask},
      {"a + entry before", "+u:x:1000:1::/plus:/bin/sh\n" + kEntry, ask},
      {"a - entry before", "-u:x:1000:1::/minus:/bin/sh\n" + kEntry, ask},
      {"a lone +", "+\n" + kEntry, ask},
      {"fewer fields", "a:x:1000:1000\n" + kEntry, ask},
      {"a uid with a sign", "a:x:+1000:1::/s:/bin/sh\n" + kEntry, ask},
      {"a uid with a space", "a:x: 1000:1::/s:/bin/sh\n" + kEntry, ask},
      {"an empty uid", "a:x::1::/s:/bin/sh\n" + kEntry, ask},
      {"a uid beyond 32 bits", "a:x:4294968296:1::/s:/bin/sh\n" + kEntry, ask},
      {"the uid 2^32 - 1, which stands for none", "a:x:4294967295:1::/s:/bin/sh\n" + kEntry, ask},
      {"a negative uid", "a:x:-1:1::/s:/bin/sh\n" + kEntry, ask},
      {"a bad gid", "a:x:1000:x::/s:/bin/sh\n" + kEntry, ask},
      {"a NUL byte", std::string("u:x:1000:1:U:/h\0x:/bin/sh\n", 26), ask},
      {"an unclear line after the entry changes nothing", kEntry + "+\n", "/home/u"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(home_from_passwd_file("passwd: files\n", row.passwd, 1000), row.home) << row.name;
}

}  // namespace
