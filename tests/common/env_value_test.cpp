#include "common/env_value.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string value_of(std::vector<std::string> entries, const char* name) {
  std::vector<char*> env;
  for (std::string& e : entries) env.push_back(e.data());
  env.push_back(nullptr);
  const char* value = env_value(env.data(), name);
  return value ? "[" + std::string(value) + "]" : "unset";
}

// The entry a child gets is the last of its name (dedup_environment).
TEST(EnvValue, TheLastEntryOfTheName) {
  EXPECT_EQ(value_of({"HOME=/wrong", "PATH=x", "HOME=/home/u"}, "HOME"), "[/home/u]");
  EXPECT_EQ(value_of({"HOME=/home/u", "HOMEDIR=/x", "HOM=/y"}, "HOME"), "[/home/u]");
  EXPECT_EQ(value_of({"HOME=/a", "HOME="}, "HOME"), "[]");
  EXPECT_EQ(value_of({"HOME=/a", "HOME"}, "HOME"), "unset");  // the child sees no value either
  EXPECT_EQ(value_of({"HOME", "HOME=/a=b"}, "HOME"), "[/a=b]");
  EXPECT_EQ(value_of({"PATH=x"}, "HOME"), "unset");
  EXPECT_EQ(value_of({}, "HOME"), "unset");
}

}  // namespace
