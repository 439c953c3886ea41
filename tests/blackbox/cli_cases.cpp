// The command line, the usage text and the exit statuses of hostmount.
#include <gtest/gtest.h>

#include "blackbox/harness.h"

namespace {

using blackbox::Case;

const std::string kUsage = "Usage of hostmount:\n  -e\topen mountpoint in your editor\n";

TEST(CommandLine, NoAlias) {
  for (auto argv : std::vector<std::vector<std::string>>{{"hostmount"}, {"hostmount", "-e"}, {"hostmount", "--e=0"}}) {
    Case c;
    c.name = argv.back();
    c.argv = argv;
    c.expect_stdout = "No hostname specified.\n";
    c.expect_status = 80;
    c.expect_line_writes = true;
    blackbox::expect_case(c);
  }
}

}  // namespace
