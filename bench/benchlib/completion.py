"""bash's TAB for hostmount against the listing it asks for.

With nothing typed, the completion offers every alias, so TAB costs the
listing plus bash's own work: reading the list and building COMPREPLY. Both
run in one bash, in turn, as a user's shell runs them (the listing with its
start from bash); the goal is that TAB takes at most twice the listing.

The completion starts two programs, side by side in one pipeline:
`hostmount-check -list -plain`, into a temporary file that the shell makes
itself, and the rm that removes it once it is open. mapfile builds COMPREPLY
from the file, and -plain's status says whether any alias needs quoting.
"""

import os
import statistics
import subprocess

from benchlib import configs, listing

TAB_LIMIT = 2.0
COMPLETION = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                          "completions", "hostmount.bash")

# Prints "L us" for a listing into the null device and "T us count" for a
# TAB with nothing typed, in turn, $2 rounds after one of warming up.
SCRIPT = r'''
source "$1"
for ((r = 0; r <= $2; r++)); do
  s=$EPOCHREALTIME; command hostmount-check -list -- "" >/dev/null; e=$EPOCHREALTIME
  ((r)) && echo "L $((${e/./} - ${s/./}))"
  COMP_WORDS=(hostmount ""); COMP_CWORD=1
  s=$EPOCHREALTIME; _hostmount; e=$EPOCHREALTIME
  ((r)) && echo "T $((${e/./} - ${s/./})) ${#COMPREPLY[@]}"
done
'''


def measure(table, work, home, check_tool, quick):
    """Adds the TAB goals and rows to the table."""
    from benchlib import namespace

    root = os.path.join(work, "completion")
    env = {"HOME": home, "PATH": f"{os.path.dirname(check_tool)}:/usr/bin:/bin", "LC_ALL": "C.UTF-8"}
    rows = ["| Configuration | aliases | listing | TAB, nothing typed | TAB / listing |", "|---|---|---|---|---|"]
    for sections in (10_000, 50_000, 100_000):
        case = configs.sections(root, sections)
        expected = len(listing.aliases(case))
        with namespace.fixture(case, home):
            out = subprocess.run(["bash", "--norc", "--noprofile", "-c", SCRIPT, "bash", COMPLETION,
                                  "5" if quick else "21"], env=env, capture_output=True, text=True, check=True).stdout
        lines = [line.split() for line in out.splitlines()]
        listed = statistics.median(int(f[1]) for f in lines if f[0] == "L")
        tab = statistics.median(int(f[1]) for f in lines if f[0] == "T")
        counts = {int(f[2]) for f in lines if f[0] == "T"}
        if counts != {expected}:
            table.wrong(f"{case.name}: TAB offered {sorted(counts)} aliases, expected {expected}")
        ratio = tab / listed
        table.goals.append((f"bash TAB, {case.name}, over the listing", f"{ratio:.2f}×", f"≤ {TAB_LIMIT}×",
                            ratio <= TAB_LIMIT))
        rows.append(f"| {case.name} | {expected:,} | {listed / 1000:.2f} ms | {tab / 1000:.2f} ms | **{ratio:.2f}×** |")
    rows += ["", "Medians of rounds that run the listing from bash (into the null device) and the completion "
             "function with nothing typed, in turn, in one bash with bash-completion not loaded. The completion "
             "starts hostmount-check -list -plain into a temporary file the shell makes and, beside it, the rm "
             "that removes the file; mapfile builds COMPREPLY from the file."]
    table.sections.append(("5. bash TAB with nothing typed against the listing", rows))
