"""Running commands and measuring them: wall time and peak memory through the
timer helper, system calls through strace, instructions through callgrind."""

import os
import re
import shutil
import subprocess
from dataclasses import dataclass


@dataclass
class Timing:
    runs: int
    median_ns: int
    p25_ns: int
    p75_ns: int
    min_ns: int
    maxrss_kb: int
    status: int

    @property
    def ms(self):
        return self.median_ns / 1e6


def resolve(command):
    """The command with its program found in this process's PATH, since the
    commands measured get a PATH of the no-op sshfs alone."""
    return [shutil.which(command[0]) or command[0]] + command[1:]


class Runner:
    """Runs commands with a fixed environment: HOME and PATH only."""

    def __init__(self, timer, env, quick=False):
        self.timer = timer
        self.env = env
        self.quick = quick

    def time(self, commands, seconds, max_runs=2000, min_runs=10, path=None):
        """Times the commands side by side; one Timing per command. `path`
        replaces PATH for this measurement."""
        if self.quick:
            seconds, max_runs, min_runs = seconds / 5, max(max_runs // 5, 5), 3
        args = [self.timer, "-n", str(max_runs), "-m", str(min_runs), "-t", str(seconds), "-w", "3"]
        for c in commands:
            args += ["--"] + resolve(c)
        out = subprocess.run(args, env=self._env(path), check=True, capture_output=True, text=True).stdout
        return [Timing(*map(int, line.split())) for line in out.splitlines()]

    def _env(self, path):
        return self.env if path is None else dict(self.env, PATH=path)

    def run(self, command, path=None):
        """Runs a command once; gives its exit status and standard output."""
        p = subprocess.run(resolve(command), env=self._env(path), stdin=subprocess.DEVNULL, capture_output=True)
        return p.returncode, p.stdout.decode(errors="replace")

    def syscalls(self, command, log):
        """Counts the system calls of the command and its children."""
        subprocess.run(resolve(["strace", "-f", "-c", "-o", log, "--"] + resolve(command)), env=self.env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=False)
        with open(log) as f:
            lines = f.read().splitlines()
        total = next(l for l in reversed(lines) if l.rstrip().endswith("total"))
        return int(total.split()[3])

    def traced_calls(self, command, log):
        """The system calls of the command and its children, in order, as
        (pid, name) pairs: a resumed call counts where it began, and signals
        and exits are no calls."""
        subprocess.run(resolve(["strace", "-f", "-qq", "-o", log, "--"] + resolve(command)), env=self.env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        calls = []
        with open(log) as f:
            for line in f:
                pid, _, call = line.strip().partition(" ")
                call = call.lstrip()
                if call.startswith(("<...", "---", "+++")):
                    continue
                calls.append((pid, call.split("(", 1)[0]))
        return calls

    def start_syscalls(self, command, log):
        """System calls made between the first clone (or clone3, fork,
        vfork) and the execve of the child it starts, by either process:
        what starting a child costs beyond the exec itself."""
        parent, count = None, 0
        for pid, name in self.traced_calls(command, log):
            if parent is None:
                if name in ("clone", "clone3", "fork", "vfork"):
                    parent = pid
                continue
            if name == "execve" and pid != parent:
                return count
            count += 1
        raise RuntimeError(f"no start of a child in {log}")

    def call_names(self, command, log):
        """The names of the system calls of the command and of each child,
        in order: one list per process, in the order they appear."""
        processes = {}
        for pid, name in self.traced_calls(command, log):
            processes.setdefault(pid, []).append(name)
        return list(processes.values())

    def opened(self, command, log):
        """The paths the command and its children opened (or tried to)."""
        subprocess.run(resolve(["strace", "-f", "-e", "trace=open,openat,openat2", "-o", log, "--"] + resolve(command)),
                       env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=False)
        with open(log) as f:
            return re.findall(r'open(?:at2?)?\((?:[^,]*, )?"([^"]*)"', f.read())

    def instructions(self, command, out_file, path=None):
        """Instructions executed by the command itself (not its children),
        counted by callgrind."""
        subprocess.run(resolve(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}"] + resolve(command)),
                       env=self._env(path), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        with open(out_file) as f:
            for line in f:
                if line.startswith("summary:") or line.startswith("totals:"):
                    return int(line.split()[1])
        raise RuntimeError(f"no instruction count in {out_file}")
