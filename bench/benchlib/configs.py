"""Generated SSH client configurations.

Every section looks like one a user would write: a Host line of two patterns,
as real files often have (the short name and the full domain name, every
tenth section the short name and a wildcard), and the settings hostmount asks
for plus one it does not. Only the last section matches the alias the
benchmark resolves, so a reader has to walk through all of them.
"""

import os


def settings(i):
    """The host name, user, port and identity file of section i."""
    name = f"h{i:06d}"
    return f"{name}.example.net", f"deploy{i % 1000}", str(2200 + i % 100), f"~/.ssh/id_{name}"


def section(i):
    name = f"h{i:06d}"
    patterns = f"{name} {name}.*" if i % 10 == 0 else f"{name} {name}.example.net"
    hostname, user, port, ifile = settings(i)
    return (
        f"Host {patterns}\n"
        f"    HostName {hostname}\n"
        f"    User {user}\n"
        f"    Port {port}\n"
        f"    IdentityFile {ifile}\n"
        f"    ForwardAgent no\n"
        "\n"
    )


def alias(i):
    """The alias that only section i matches, and the host name it gives."""
    return f"h{i:06d}", settings(i)[0]


class Case:
    """A fixture: a home directory and an /etc/ssh directory to bind over the
    real ones, and the alias to resolve with its expected host name."""

    def __init__(self, root, name):
        self.name = name
        self.dir = os.path.join(root, "cases", name)
        self.home = os.path.join(self.dir, "home")
        self.etc_ssh = os.path.join(self.dir, "etc_ssh")
        self.alias = ""
        self.hostname = ""
        self.sections = 0
        self.included = None  # the directory below ~/.ssh whose files the user file includes
        os.makedirs(os.path.join(self.home, ".ssh"), mode=0o700)
        os.makedirs(self.etc_ssh)

    def write(self, relative, text):
        path = os.path.join(self.home, ".ssh", relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def config_bytes(self):
        """Total size of the configuration files, in bytes."""
        total = 0
        for top in (os.path.join(self.home, ".ssh"), self.etc_ssh):
            for d, _, files in os.walk(top):
                total += sum(os.path.getsize(os.path.join(d, f)) for f in files)
        return total


def empty(root):
    """No configuration at all: the run stops for want of a host name."""
    c = Case(root, "empty")
    c.alias = "h000001"
    return c


def sections(root, n, name=None):
    """One user file of n Host sections; the alias matches the last."""
    c = Case(root, name or f"sections-{n}")
    c.write("config", "".join(section(i) for i in range(1, n + 1)))
    c.alias, c.hostname = alias(n)
    c.sections = n
    return c


def included(root, files, per_file):
    """A user file that includes `files` files of `per_file` sections each;
    the alias matches the last section of the last file."""
    c = Case(root, f"include-{files}")
    c.write("config", "Include conf.d/*.conf\n")
    n = 0
    for f in range(files):
        text = "".join(section(n + i) for i in range(1, per_file + 1))
        n += per_file
        c.write(f"conf.d/part{f:04d}.conf", text)
    c.alias, c.hostname = alias(n)
    c.sections = n
    c.included = "conf.d"
    return c


def huge_hostname(root, size):
    """One section whose HostName is `size` bytes: the peak memory of a run
    against the size of the value."""
    c = Case(root, f"hostname-{size // 1_000_000}MB")
    c.hostname = "h" * size
    c.write("config", f"Host huge\n    HostName {c.hostname}\n    User u\n    IdentityFile ~/.ssh/id\n")
    c.alias = "huge"
    c.sections = 1
    return c


def mount_state(root):
    """Two hosts: one whose mount directory the benchmark mounts, one not."""
    c = Case(root, "mount-state")
    c.write(
        "config",
        "Host mounted\n    HostName mounted.example.net\n    User u\n    IdentityFile ~/.ssh/id\n\n"
        "Host unmounted\n    HostName unmounted.example.net\n    User u\n    IdentityFile ~/.ssh/id\n",
    )
    c.alias, c.hostname = "mounted", "mounted.example.net"
    c.sections = 2
    return c
