// The forms in which an explanation shows a value and a command's words:
// byte for byte, since the pasting tests only see that a shell reads them
// back, not which form was taken.
#include "check/output_line.h"

#include <string>

#include <gtest/gtest.h>

namespace {

std::string joined(const OutputLine& line) {
  std::string s;
  for (const std::string_view piece : line.pieces) s += piece;
  return s;
}

TEST(OutputLine, WordForms) {
  struct Row {
    std::string word, shown;
  };
  const Row rows[] = {
      {"-oPort=22", "-oPort=22"},
      {"", "''"},
      {"=x", "'=x'"},
      {"~/.ssh/id key", "'~/.ssh/id key'"},
      {"u'v", "'u'\\''v'"},
      {"\xc3\xa9", "'\xc3\xa9'"},
      {"a\x1b[1m", "$'a\\x1b[1m'"},
      {"k\\'\xff", "$'k\\\\\\'\\xff'"},
      {"\xe2\x80\xae\xc3\xa9", "$'\\xe2\\x80\\xae\xc3\xa9'"},
  };
  for (const Row& row : rows) {
    OutputLine line;
    line.word(row.word);
    EXPECT_EQ(joined(line), row.shown) << row.word;
  }
}

// A word goes after a space unless the line ends in one; a value is
// shown as quote.h shows it.
TEST(OutputLine, Joins) {
  OutputLine line;
  line.text("  ");
  line.words({"ssh", "-G"});
  line.owned_word("a b");
  line.text(" at ");
  line.value("plain");
  line.text(", ");
  line.value("a\rb");
  EXPECT_EQ(joined(line), "  ssh -G 'a b' at plain, \"a\\rb\"");
}

}  // namespace
