// The pattern list of a Host line: spaces, negation, and what takes in none.
#include "host_settings/host_line.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct ListRow {
  std::string patterns, alias;
  bool applies;
};

TEST(HostLine, PatternLists) {
  const ListRow rows[] = {
      {"web db", "db", true},   {"  web   db ", "web", true},
      {"* !db", "db", false},   {"* !db", "web", true},
      {"!db", "web", false},                             // only negated patterns: applies to none
      {"!db !web", "x", false}, {"!db *", "db", false},  // order does not matter
      {"", "web", false},                                // no patterns at all
      {"   ", "", false},       {"!", "", false},        // negated empty pattern matches the empty alias
      {"* !", "", false},       {"* !", "a", true},
      {"!!x *", "!x", false},   // a second "!" is literal
      {"web\t", "web", false},  // the tab belongs to the pattern
      {"web\t", "web\t", true}, {"a\tb", "a", false},
  };
  for (const ListRow& row : rows)
    EXPECT_EQ(host_patterns_apply(row.patterns, prepare_alias(row.alias)), row.applies)
        << "patterns \"" << row.patterns << "\" alias \"" << row.alias << "\"";
}

}  // namespace
