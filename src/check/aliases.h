// The aliases hostmount resolves: the literal names on the Host lines of the
// files it reads, kept where the tool would print its report for them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "host_settings/alias_listing.h"
#include "host_settings/config_pass.h"

// The aliases for which the tool prints its report, from one reading of
// the files, in the order of their Host lines, each followed by a line
// feed: as they are printed. The tree keeps HostName and User, and of their
// values only whether they are empty, but for those that value_may_refuse
// takes (run_plan.h).
struct AliasListing {
  std::string aliases;
  bool no_files = false;  // neither the user nor the system file exists
};

// A load failure gives its error, and `where` (if not null) where it
// happened.
Result<AliasListing> resolving_aliases(const ConfigPaths& paths, LoadFailure* where = nullptr,
                                       const LoadLimits& limits = {});

// The aliases of a listing that begin with `prefix`, as views into it.
std::vector<std::string_view> alias_lines(std::string_view aliases, std::string_view prefix = "");

// Whether the tool goes on to its report for the alias of these origins in
// a listing's tree: as plan_run of its settled values.
bool alias_resolves(const ConfigTree& tree, std::string_view alias, const AliasOrigins& origins);
