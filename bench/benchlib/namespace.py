"""Mounts made inside the benchmark's private mount namespace.

bench/run starts the measuring half of itself under
`unshare --mount --propagation private`, so every mount made here vanishes
with that process and none reaches the machine's own mount table.
"""

import contextlib
import ctypes
import os

_libc = ctypes.CDLL(None, use_errno=True)
_libc.mount.argtypes = [ctypes.c_char_p] * 3 + [ctypes.c_ulong, ctypes.c_char_p]
_libc.umount2.argtypes = [ctypes.c_char_p, ctypes.c_int]

MS_BIND = 4096


def _check(result, what):
    if result != 0:
        err = ctypes.get_errno()
        raise OSError(err, f"{what}: {os.strerror(err)}")


def mount(source, target, fstype=None, flags=0, data=None):
    enc = lambda s: s.encode() if s is not None else None
    _check(_libc.mount(enc(source), enc(target), enc(fstype), flags, enc(data)), f"mount {target}")


def umount(target):
    _check(_libc.umount2(target.encode(), 0), f"umount {target}")


def bind(source, target):
    mount(source, target, flags=MS_BIND)


def is_private_namespace(outer_ns):
    """True when this process's mount namespace is not `outer_ns` (the
    namespace link of the process that started it) and / is not shared."""
    if os.readlink("/proc/self/ns/mnt") == outer_ns:
        return False
    with open("/proc/self/mountinfo") as f:
        for line in f:
            fields = line.split()
            if fields[4] == "/":
                return not any(x.startswith("shared:") for x in fields[6 : fields.index("-")])
    return False


@contextlib.contextmanager
def fixture(case, home):
    """Binds the case's home over the account's home and its etc_ssh over
    /etc/ssh for the duration of the block."""
    bind(case.home, home)
    try:
        bind(case.etc_ssh, "/etc/ssh")
        try:
            yield
        finally:
            umount("/etc/ssh")
    finally:
        umount(home)


def make_mounts(top, count):
    """Puts `count` bind mounts in the mount table: a tmpfs at `top` with
    `count` directories, each bound onto itself."""
    os.makedirs(top, exist_ok=True)
    mount("tmpfs", top, "tmpfs", 0, "size=4m,nr_inodes=0")
    for i in range(count):
        d = os.path.join(top, f"m{i:05d}")
        os.mkdir(d)
        bind(d, d)


def mount_count():
    with open("/proc/self/mountinfo") as f:
        return sum(1 for _ in f)
