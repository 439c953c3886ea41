// What a run of hostmount does with an alias's settings, decided before it
// creates or runs anything. hostmount follows it, and hostmount-check tells
// it, so the two never differ.
#pragma once

#include <string>
#include <string_view>

#include "host_settings/lookup.h"

enum class RunStep {
  stop,    // a setting the run needs has no value
  refuse,  // a value cannot be carried to the mount
  go_on,   // the report, the mount state, sshfs
};

struct RunPlan {
  RunStep step = RunStep::go_on;
  std::string line;  // what the run prints for stop and refuse, its last line
  // For go_on: the setting whose value, in an argument of sshfs, holds a
  // NUL byte, so that sshfs cannot be started; "" for none.
  std::string_view nul_in;
};

// Both end the run with this status.
constexpr int kStopStatus = 3;

RunPlan plan_run(std::string_view alias, const ResolvedHost& host);

// Whether plan_run may decide otherwise for this value of HostName or User
// than for a plain name such as "x": false for letters, digits, ".", "_"
// and "-", neither first "-" nor all of "." or "..". What a listing, which
// keeps as little as it can, must keep of a value.
bool value_may_refuse(std::string_view value);
