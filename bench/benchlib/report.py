"""The benchmark's table: the goals first, then the measurements behind them."""

# The whole run, in times the C program that makes its system calls.
WHOLE_RUN_LIMIT = 1.10
# Times faster than ssh -G, by configuration; both with the no-op sshfs on PATH.
SSH_SPEEDUP = {"sections-10000": 13, "sections-100000": 30, "include-200": 9}
# Times F, the C program that makes the run's system calls and reads the
# same files, by configuration (include-2000 is shown, with no goal).
CALLS_LIMIT = {"sections-10000": 1.2, "sections-100000": 1.6, "include-200": 1.2}
# Times the C program that only reads the configuration once, by configuration.
READ_FLOOR_LIMIT = {"sections-100000": 3.5}
INSTRUCTIONS_LIMIT = {"sections-10000": 7_000_000}  # instructions of the whole run
GROWTH_LIMIT = 1.25  # cost per section at the larger size over the smaller
MEMORY_LIMIT_KB = {"sections-100000": 2 * 1024, "include-2000": 2 * 1024}  # peak resident memory
START_CALLS_LIMIT = 8  # system calls between the clone and the child's execve
VALUE_MEMORY_LIMIT = 3.5  # peak resident memory over the size of a huge value


def ms(t):
    return f"{t.ms:.2f} ms [{t.p25_ns / 1e6:.2f}–{t.p75_ns / 1e6:.2f}]"


def mib(kb):
    return f"{kb / 1024:.1f} MiB"


def count(n):
    return f"{n:,}"


def yes(ok):
    return "yes" if ok else "**no**"


class Table:
    def __init__(self):
        self.goals = []  # (goal, measured, target, met)
        self.sections = []  # (heading, markdown lines)
        self.problems = []
        self.annotation = ""
        self.resolved = []  # (case, tool timing, ssh timing, instructions, F timing)
        self.call_rows = []
        self.read_rows = []

    def wrong(self, text):
        self.problems.append(text)

    def all_met(self):
        return not self.problems and all(g[3] for g in self.goals)

    def whole_run(self, whole, calls, floor, noop, empty):
        self.whole, self.empty, self.noop = whole, empty, noop
        ratio = whole.median_ns / calls.median_ns
        static = whole.median_ns / floor.median_ns
        self.goals.append(("whole run, over its system calls in C", f"{ratio:.2f}×", f"≤ {WHOLE_RUN_LIMIT}×",
                           ratio <= WHOLE_RUN_LIMIT))
        self.sections.append(("1. Whole run against its system calls in C (no-op sshfs on PATH)", [
            "| Run | median [p25–p75] | runs | peak memory | status |",
            "|---|---|---|---|---|",
            f"| the no-op sshfs alone (static) | {ms(noop)} | {noop.runs} | {mib(noop.maxrss_kb)} | {noop.status} |",
            f"| static floor: starts the no-op and waits | {ms(floor)} | {floor.runs} | {mib(floor.maxrss_kb)} "
            f"| {floor.status} |",
            f"| C program, glibc shared, making the run's system calls | {ms(calls)} | {calls.runs} "
            f"| {mib(calls.maxrss_kb)} | {calls.status} |",
            f"| hostmount, one-section configuration, runs the no-op sshfs | {ms(whole)} | {whole.runs} "
            f"| {mib(whole.maxrss_kb)} | {whole.status} |",
            f"| hostmount, empty configuration (stops: no host name) | {ms(empty)} | {empty.runs} "
            f"| {mib(empty.maxrss_kb)} | {empty.status} |",
            "",
            f"Ratio whole run / its system calls in C: **{ratio:.2f}×**; over the static floor, which only "
            f"starts the no-op: {static:.2f}×.",
        ] + self.call_rows))

    def same_calls(self, tool, program):
        """Checks, from strace -f, that the C program makes the system calls
        of the tool's run, name for name, in each process."""
        self.call_rows = [
            "",
            f"System calls (`strace -f`), hostmount and the C program, by process: "
            f"{' + '.join(map(str, map(len, tool)))} and {' + '.join(map(str, map(len, program)))}.",
        ]
        if len(tool) != len(program):
            self.wrong(f"system calls in C: {len(program)} processes, hostmount's run has {len(tool)}")
            return
        for n, (mine, theirs) in enumerate(zip(tool, program)):
            if mine != theirs:
                at = next((i for i, (a, b) in enumerate(zip(mine, theirs)) if a != b), min(len(mine), len(theirs)))
                self.wrong(f"system calls in C, process {n}: call {at} is {theirs[at:at + 1]} where hostmount's run "
                           f"makes {mine[at:at + 1]} (bench/syscall_floor.c no longer makes the run's calls)")

    def start(self, tool_calls, floor_calls):
        """System calls of one start of sshfs, between the clone and the
        child's execve (strace -f)."""
        self.goals.append(("system calls of a start, between the clone and the execve", str(tool_calls),
                           f"≤ {START_CALLS_LIMIT}", tool_calls <= START_CALLS_LIMIT))
        self.sections.append(("1b. Starting sshfs: system calls between the clone and the child's execve", [
            "| Program | system calls |",
            "|---|---|",
            f"| hostmount, one-section configuration | {tool_calls} |",
            f"| floor (`posix_spawnp`) | {floor_calls} |",
            "",
            "Counted with `strace -f`: every call of either process after the clone and before the child's "
            "execve.",
        ]))

    def huge_value(self, case, tool):
        """Peak memory of a whole run whose HostName is huge."""
        size = len(case.hostname)
        ratio = tool.maxrss_kb * 1024 / size
        self.goals.append((f"peak memory, {case.name}, over the value's size", f"{ratio:.2f}×",
                           f"≤ {VALUE_MEMORY_LIMIT}×", ratio <= VALUE_MEMORY_LIMIT))
        self.sections.append((f"1c. A HostName of {count(size)} bytes", [
            "| Run | median [p25–p75] | runs | peak memory | peak / value size | status |",
            "|---|---|---|---|---|---|",
            f"| hostmount, no-op sshfs on PATH | {ms(tool)} | {tool.runs} | {mib(tool.maxrss_kb)} | {ratio:.2f}× "
            f"| {tool.status} |",
            "",
            "The whole run: it prints the value twice (host name and mount directory), fails the mount-state "
            "query on the overlong name, and fails to start sshfs, which cannot take so long an argument "
            "(status 1). Peak memory is the run's maximum resident set (`ru_maxrss` of the timer's child), "
            "binary and libraries included.",
        ]))

    def resolve(self, case, tool, ssh, instructions, calls):
        self.resolved.append((case, tool, ssh, instructions, calls))
        if case.name in CALLS_LIMIT:
            ratio = tool.median_ns / calls.median_ns
            self.goals.append((f"resolving, {case.name}: over its system calls in C (F)", f"{ratio:.2f}×",
                               f"≤ {CALLS_LIMIT[case.name]}×", ratio <= CALLS_LIMIT[case.name]))
        if case.name in SSH_SPEEDUP:
            speedup = ssh.median_ns / tool.median_ns
            self.goals.append((f"resolving, {case.name}: faster than ssh -G", f"{speedup:.1f}×",
                               f"≥ {SSH_SPEEDUP[case.name]}×", speedup >= SSH_SPEEDUP[case.name]))
        if case.name in INSTRUCTIONS_LIMIT:
            limit = INSTRUCTIONS_LIMIT[case.name]
            self.goals.append((f"instructions, {case.name}", count(instructions), f"≤ {count(limit)}",
                               instructions <= limit))
        if case.name in MEMORY_LIMIT_KB:
            limit = MEMORY_LIMIT_KB[case.name]
            self.goals.append((f"peak memory, {case.name}", mib(tool.maxrss_kb), f"≤ {mib(limit)}",
                               tool.maxrss_kb <= limit))

    def read_floor(self, case, tool, floor):
        """The run against a program that only reads the configuration once."""
        ratio = tool.median_ns / floor.median_ns
        limit = READ_FLOOR_LIMIT[case.name]
        self.goals.append((f"{case.name}, over reading it once", f"{ratio:.2f}×", f"≤ {limit}×", ratio <= limit))
        size = case.config_bytes()
        self.read_rows += [
            f"| {case.name} | {count(size)} B | {ms(tool)} | {ms(floor)} | **{ratio:.2f}×** "
            f"| {size / floor.median_ns:.1f} / {size / tool.median_ns:.1f} |",
        ]

    def growth(self, base, base_instructions):
        """Cost per section above the one-section run, at each size."""
        self.base, self.base_instructions = base, base_instructions
        rows = ["| Configuration | sections | size | time per section | instructions per section |",
                "|---|---|---|---|---|"]
        per = {}
        for case, tool, _, ir, _ in self.resolved:
            t = (tool.median_ns - base.median_ns) / case.sections
            i = (ir - base_instructions) / case.sections
            per[case.name] = (t, i)
            rows.append(f"| {case.name} | {count(case.sections)} | {count(case.config_bytes())} B "
                        f"| {t:.0f} ns | {i:,.0f} |")
        # Growth is judged by instructions, which are exact: the sizes are
        # timed one after the other, and the load of a shared machine moves
        # between them. The time per section is shown for comparison.
        for small, large in ((1_000, 10_000), (10_000, 100_000)):
            a, b = per[f"sections-{small}"], per[f"sections-{large}"]
            ri = b[1] / a[1] if a[1] > 0 else float("inf")
            rt = b[0] / a[0] if a[0] > 0 else float("inf")
            self.goals.append((f"linear: instructions per section, {count(large)} over {count(small)} "
                               f"(time: {rt:.2f})", f"{ri:.2f}", f"≤ {GROWTH_LIMIT}", ri <= GROWTH_LIMIT))
        self.growth_rows = rows

    def mount_state(self, few, many, calls, before, after):
        mounted_few, unmounted_few, floor_few = few
        mounted, mp_mounted, unmounted, mp_unmounted, floor_many = many
        opened = calls["mounted"][1] or calls["unmounted"][1]
        self.goals.append((f"mount table not opened ({count(after)} mounts, mounted and unmounted)",
                           "opened" if opened else "not opened", "not opened", not opened))
        rows = [
            f"Mount table: {count(before)} entries before, {count(after)} with the added mounts.",
            "",
            "| Directory | hostmount, many mounts | mountpoint -q, many mounts | mountpoint / hostmount "
            "| hostmount / floor: few mounts, many | system calls: hostmount / mountpoint "
            "| mount table read: hostmount / mountpoint |",
            "|---|---|---|---|---|---|---|",
        ]
        for name, f, t, m in (("mounted", mounted_few, mounted, mp_mounted),
                              ("unmounted", unmounted_few, unmounted, mp_unmounted)):
            mine, theirs = calls[name], calls[f"mountpoint {name}"]
            rows.append(f"| {name} | {ms(t)} | {ms(m)} | {m.median_ns / t.median_ns:.2f}× "
                        f"| {f.median_ns / floor_few.median_ns:.2f} / {t.median_ns / floor_many.median_ns:.2f} "
                        f"| {mine[0]} / {theirs[0]} | {'yes' if mine[1] else 'no'} / {'yes' if theirs[1] else 'no'} |")
        rows += ["", "hostmount's whole run is timed: with the mounted directory it reports and ends, with the "
                 "unmounted one it also runs the no-op sshfs. The floor runs beside it with few mounts and with "
                 f"many ({ms(floor_few)} and {ms(floor_many)}). System calls are counted with `strace -f -c`, "
                 "children included."]
        self.mount_rows = rows

    def render(self, machine, revision):
        out = [f"Machine: {machine}. Tool: {revision}.", "", "### Goals", "",
               "| Goal | measured | target | met |", "|---|---|---|---|"]
        out += [f"| {g} | {m} | {t} | {yes(ok)} |" for g, m, t, ok in self.goals]
        for heading, lines in self.sections:
            out += ["", f"### {heading}", ""] + lines
        out += ["", "### 2. Resolving the last section, against `ssh -G`", "",
                "Both run as a user runs them, with the no-op sshfs on PATH: hostmount resolves the alias, creates "
                "the directory, checks the mount state, starts sshfs and waits for it; `ssh -G` prints its "
                "settings and starts no child. "
                f"hostmount's run with a one-section configuration takes {ms(self.whole)} and "
                f"{count(self.base_instructions)} instructions.", "",
                "| Configuration | size | hostmount | F | ssh -G | hostmount / F | ssh -G / hostmount "
                "| ssh -G / F | peak: hostmount / ssh -G | instructions (callgrind) |",
                "|---|---|---|---|---|---|---|---|---|---|"]
        for case, tool, ssh, ir, calls in self.resolved:
            out.append(f"| {case.name} | {count(case.config_bytes())} B | {ms(tool)} | {ms(calls)} | {ms(ssh)} "
                       f"| {tool.median_ns / calls.median_ns:.2f}× | {ssh.median_ns / tool.median_ns:.1f}× "
                       f"| {ssh.median_ns / calls.median_ns:.1f}× | {mib(tool.maxrss_kb)} / {mib(ssh.maxrss_kb)} "
                       f"| {count(ir)} |")
        out += ["", "F is `bench/syscall_floor.c`, glibc shared as in the tool: it makes the run's system calls and "
                "reads the same files in 64 KiB chunks, the included ones too, without parsing them. In each round "
                "the tool runs after the no-op sshfs, not right after `ssh -G`, whose run leaves the caches cold."]
        if self.read_rows:
            out += ["", "Against reading the configuration once: a static C program (`bench/read_floor.c`) that reads "
                    "the file to its end in 64 KiB chunks and looks at none of its bytes, timed beside the two "
                    "above.", "",
                    "| Configuration | size | hostmount | read once | hostmount / read once "
                    "| bytes per ns: read once / hostmount |",
                    "|---|---|---|---|---|---|"] + self.read_rows
        out += ["", "Cost per section, above the one-section run:", ""] + self.growth_rows
        out += ["", "### 3. Mount state", ""] + self.mount_rows
        if self.problems:
            out += ["", "### Wrong answers (the figures above do not count)", ""]
            out += [f"- {p}" for p in self.problems]
        if self.annotation:
            out += ["", "### callgrind_annotate, 10,000 sections", "", "```", self.annotation.rstrip(), "```"]
        return "\n".join(out)
