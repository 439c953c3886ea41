"""The listing of hostmount-check against one hostmount run on the same files.

hostmount-check without an alias reads the files once and resolves every
literal alias on their Host lines; the goal is that it takes at most twice
one hostmount run (which resolves the last section) and that its peak memory
grows linearly with the aliases.
"""

import os

from benchlib import configs

# The listing over one hostmount run on the same files, by configuration.
LISTING_LIMIT = 2.0
# Peak memory per alias at 50,000 sections over that at 10,000 (above the
# one-section run).
LISTING_MEMORY_GROWTH_LIMIT = 1.25


def aliases(case):
    """The aliases the listing gives for a generated configuration: both
    patterns of each section, but the wildcard of every tenth."""
    out = []
    for i in range(1, case.sections + 1):
        name = f"h{i:06d}"
        out += [name] if i % 10 == 0 else [name, f"{name}.example.net"]
    return out


def measure(runner, table, work, home, tool, check_tool):
    """Adds the listing's goals and rows to the table."""
    from benchlib import namespace

    root = os.path.join(work, "listing")  # apart from the cases of the same names elsewhere in the run
    one = configs.sections(root, 1)
    cases = [configs.sections(root, 10_000), configs.sections(root, 50_000), configs.included(root, 2000, 5)]
    with namespace.fixture(one, home):
        (base,) = runner.time([[check_tool]], seconds=3)
    rows = ["| Configuration | aliases | hostmount-check (listing) | hostmount ALIAS | listing / hostmount "
            "| peak: listing / hostmount |",
            "|---|---|---|---|---|---|"]
    per_alias = {}
    for case in cases:
        with namespace.fixture(case, home):
            status, out = runner.run([check_tool])
            expected = aliases(case)
            if status != 0 or out.split("\n")[:-1] != expected:
                table.wrong(f"{case.name}: hostmount-check exited {status}, listed {len(out.splitlines())} aliases, "
                            f"expected {len(expected)}")
            listing, single = runner.time([[check_tool], [tool, case.alias]], seconds=10, min_runs=5)
        ratio = listing.median_ns / single.median_ns
        table.goals.append((f"listing, {case.name}, over one hostmount run", f"{ratio:.2f}×", f"≤ {LISTING_LIMIT}×",
                            ratio <= LISTING_LIMIT))
        per_alias[case.name] = (listing.maxrss_kb - base.maxrss_kb) / len(expected)
        rows.append(f"| {case.name} | {len(expected):,} | {ms(listing)} | {ms(single)} | **{ratio:.2f}×** "
                    f"| {listing.maxrss_kb / 1024:.1f} MiB / {single.maxrss_kb / 1024:.1f} MiB |")
    small, large = per_alias["sections-10000"], per_alias["sections-50000"]
    growth = large / small if small > 0 else float("inf")
    table.goals.append(("linear: listing's memory per alias, 50,000 sections over 10,000", f"{growth:.2f}",
                        f"≤ {LISTING_MEMORY_GROWTH_LIMIT}", growth <= LISTING_MEMORY_GROWTH_LIMIT))
    rows += ["", f"Peak memory per alias above the one-section listing ({base.maxrss_kb / 1024:.1f} MiB): "
             f"{small * 1024:.0f} bytes at 10,000 sections, {large * 1024:.0f} bytes at 50,000.",
             "", "Both run side by side as a user runs them; hostmount resolves the last section and starts the "
             "no-op sshfs, the listing prints every alias that resolves (into the null device)."]
    table.sections.append(("4. Listing every alias (hostmount-check) against one hostmount run", rows))


def ms(t):
    return f"{t.ms:.2f} ms [{t.p25_ns / 1e6:.2f}–{t.p75_ns / 1e6:.2f}]"
