/*
 * Runs parse_flags over tables of argument lists and checks the outcome, the value left in one
 * boolean option and the arguments that remain. Each run goes through parse(), which starts from a
 * fresh option table, so no state passes between rows. Failing runs are judged by outcome and
 * message, help runs by outcome alone.
 */
#include "cli/flag_parser.h"

#include <gtest/gtest.h>

namespace {

struct Parse {
  ParsedCommandLine result;
  bool e = false;
};

Parse parse(std::vector<std::string> args) {
  Parse p;
  // The table holds the address of p.e, so the parser's result for -e lands in the object handed
  // back.
  const BoolOption options[] = {{"e", &p.e, "open mountpoint in your editor"}};
  p.result = parse_flags(options, args);
  return p;
}

using Outcome = ParsedCommandLine::Outcome;
using Args = std::vector<std::string>;

}  // namespace

TEST(ParseFlags, AcceptedForms) {
  struct Row {
    Args in;
    bool e;
    Args left;
  };
  const Row rows[] = {
      {{}, false, {}},
      {{"web"}, false, {"web"}},
      {{"-e", "web"}, true, {"web"}},
      {{"--e", "web"}, true, {"web"}},
      {{"-e", "false"}, true, {"false"}},     // the next argument is never a value
      {{"--", "-e"}, false, {"-e"}},          // "--" ends the options
      {{"-", "-e"}, false, {"-", "-e"}},      // "-" alone is an alias
      {{"", "-e"}, false, {"", "-e"}},        // so is the empty string
      {{"web", "-e"}, false, {"web", "-e"}},  // nothing after the alias is an option
      {{"web", "-h"}, false, {"web", "-h"}},
      {{"-e", "-e=0", "x"}, false, {"x"}},  // the last occurrence counts
      {{"-e=0", "--e", "x"}, true, {"x"}},
  };
  for (const Row& row : rows) {
    Parse p = parse(row.in);
    EXPECT_EQ(p.result.outcome, Outcome::ok);
    EXPECT_EQ(p.e, row.e);
    EXPECT_EQ(p.result.args, row.left);
  }
}

TEST(ParseFlags, BooleanSpellings) {
  for (const char* v : {"1", "t", "T", "TRUE", "true", "True"}) {
    // "-e=0" comes first so that a spelling accepted but ignored would leave e false and fail.
    Parse p = parse({"-e=0", std::string("-e=") + v});
    EXPECT_EQ(p.result.outcome, Outcome::ok);
    EXPECT_TRUE(p.e) << v;
  }
  for (const char* v : {"0", "f", "F", "FALSE", "false", "False"}) {
    // "-e" sets true first, since e starts false and an ignored value would otherwise go
    // unnoticed.
    Parse p = parse({"-e", std::string("--e=") + v});
    EXPECT_EQ(p.result.outcome, Outcome::ok);
    EXPECT_FALSE(p.e) << v;
  }
}

TEST(ParseFlags, Errors) {
  // An undefined flag is named with one dash and without its value, so --x=1 is reported as -x; a
  // syntax error repeats the argument as typed.
  const std::pair<Args, std::string> rows[] = {
      {{"-e="}, R"(invalid boolean value "" for -e: parse error)"},
      {{"-e=yes"}, R"(invalid boolean value "yes" for -e: parse error)"},
      {{"-e=tRUE"}, R"(invalid boolean value "tRUE" for -e: parse error)"},
      {{"-e=a\nb"}, R"(invalid boolean value "a\nb" for -e: parse error)"},
      {{"-x"}, "flag provided but not defined: -x"},
      {{"--x=1"}, "flag provided but not defined: -x"},
      {{"-E"}, "flag provided but not defined: -E"},
      {{"-ee"}, "flag provided but not defined: -ee"},
      {{"---e"}, "bad flag syntax: ---e"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"--=x"}, "bad flag syntax: --=x"},
      {{"-x", "-="}, "flag provided but not defined: -x"},  // the first error stops parsing
  };
  for (const auto& [in, message] : rows) {
    Parse p = parse(in);
    EXPECT_EQ(p.result.outcome, Outcome::error);
    EXPECT_EQ(p.result.message, message);
  }
}

TEST(ParseFlags, Help) {
  // Help needs no entry in the option table, takes even a value that is no boolean, and ends
  // parsing before the undefined -x can cause an error.
  for (Args in :
       {Args{"-h"}, Args{"-help"}, Args{"--help"}, Args{"--h=1"}, Args{"-h=nonsense"}, Args{"-e", "-h", "-x"}}) {
    EXPECT_EQ(parse(in).result.outcome, Outcome::help);
  }
}
