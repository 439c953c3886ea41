/* The floor of a whole run: a C program, glibc shared as in the tool, that
 * makes the system calls of a run of hostmount and nothing else of its work.
 *
 *   syscall_floor HOSTNAME USER PORT IFILE [INCLUDED]
 *
 * In the order of the run: the home directory from /etc/nsswitch.conf and
 * /etc/passwd (read, not parsed), the user's and the system's configuration
 * (read in 64 KiB chunks, not parsed), $HOME/Servers/HOSTNAME created as
 * mkdir -p does, the six lines of the report, the lock for the mount
 * directory (a file of the runtime directory, else the directory itself),
 * the mount-state query (statx without syncing of each component, openat2
 * refusing to cross a mount), the check that a directory stands there, the
 * PATH
 * search for sshfs, and its start (clone with CLONE_VM|CLONE_VFORK on a stack
 * of its own, exec) and wait. bench/run checks with strace that the calls
 * are those of the tool, name for name. With INCLUDED, a directory below
 * ~/.ssh that the user file includes all of, the files it holds are also
 * read, in the order of their names and through a second buffer, after the
 * user file: the floor of a run through included files. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

enum { kChunk = 1 << 16, kStack = 1 << 16 };

/* Kept, so that the compiler does not drop its allocation. */
void* volatile first_block;

/* Opens, fstats and reads a file to its size (a short read that reaches it
 * is the end), then closes it; a missing file is passed over. buf == NULL
 * reads it whole, at once, into a block of its size and one byte more. */
static void read_file(const char* path, char* buf, size_t chunk) {
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) == 0) {
    char* whole = buf ? NULL : malloc((size_t)st.st_size + 1);
    if (whole) buf = whole, chunk = (size_t)st.st_size + 1;
    off_t total = 0;
    ssize_t n;
    while (buf && (n = read(fd, buf, chunk)) > 0 && (total += n) < st.st_size) continue;
    free(whole);
  }
  close(fd);
}

static int by_name(const void* a, const void* b) { return strcmp(*(char* const*)a, *(char* const*)b); }

/* Lists the directory and reads each regular-looking entry (not a dot
 * file) in the order of the names. */
static void read_directory(const char* dir, char* buf, size_t chunk) {
  DIR* d = opendir(dir);
  if (!d) return;
  size_t n = 0, cap = 256;
  char** names = malloc(cap * sizeof *names);
  for (struct dirent* e; (e = readdir(d)) != NULL;) {
    if (e->d_name[0] == '.') continue;
    if (n == cap) names = realloc(names, (cap *= 2) * sizeof *names);
    names[n++] = strdup(e->d_name);
  }
  closedir(d);
  qsort(names, n, sizeof *names, by_name);
  char* path = malloc(strlen(dir) + 512);
  for (size_t i = 0; i < n; i++) {
    sprintf(path, "%s/%s", dir, names[i]);
    read_file(path, buf, chunk);
    free(names[i]);
  }
  free(path);
  free(names);
}

/* A stat that the file system is not asked for, as the tool makes each:
 * a mount on the path, perhaps hung, is seen from outside. */
static int outside(const char* path, int follow, struct statx* st) {
  return statx(AT_FDCWD, path, AT_STATX_DONT_SYNC | (follow ? 0 : AT_SYMLINK_NOFOLLOW),
               STATX_TYPE | STATX_MODE | STATX_INO, st);
}

/* mkdir -p: a stat of the path, and where it is missing, of each parent up
 * to one that exists; then mkdir downwards. */
static void make_directories(char* path) {
  struct statx st;
  if (outside(path, 1, &st) == 0) return;
  char* cut[64];
  int n = 0;
  for (char* slash = strrchr(path, '/'); slash && slash != path && n < 64; slash = strrchr(path, '/')) {
    *slash = '\0';
    cut[n++] = slash;
    if (outside(path, 1, &st) == 0) break;
  }
  while (n > 0) {
    mkdir(path, 0777);
    *cut[--n] = '/';
  }
  mkdir(path, 0777);
}

static void print(const char* label, const char* value) {
  struct iovec iov[4] = {{(void*)label, strlen(label)}, {" ", 1}, {(void*)value, strlen(value)}, {"\n", 1}};
  writev(1, iov, 4);
}

/* The walk that resolves the mount directory: a stat of each component,
 * not following it, then of the whole. */
static void resolve(char* mount) {
  struct statx st;
  for (char* p = strchr(mount + 1, '/');; p = strchr(p + 1, '/')) {
    if (p) *p = '\0';
    outside(mount, 0, &st);
    if (!p) break;
    *p = '/';
  }
  outside(mount, 1, &st);
}

/* The mount-state query: the walk, then the directory's name opened below
 * its parent without crossing a mount. */
static void query_mount(char* mount) {
  resolve(mount);
  char* slash = strrchr(mount, '/');
  *slash = '\0';
  int dir = open(mount, O_RDONLY | O_CLOEXEC | O_PATH | O_DIRECTORY);
  *slash = '/';
  struct open_how how = {.flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_PATH, .resolve = RESOLVE_NO_XDEV};
  int fd = (int)syscall(SYS_openat2, dir, slash + 1, &how, sizeof how);
  close(dir);
  if (fd >= 0) close(fd);
}

/* The lock for the mount directory: the walk, a stat of the directory and
 * of its parent, the lock file of the runtime directory, and flock; where
 * there is no such file, the directory opened below its parent without
 * crossing a mount, and flock. */
static int lock_mount(char* mount) {
  struct statx st, up;
  resolve(mount);
  outside(mount, 0, &st);
  char* slash = strrchr(mount, '/');
  *slash = '\0';
  outside(mount, 0, &up);
  *slash = '/';
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  char runtime[64];
  if (xdg && xdg[0] == '/')
    snprintf(runtime, sizeof runtime, "%s", xdg);
  else
    snprintf(runtime, sizeof runtime, "/run/user/%u", (unsigned)getuid());
  char path[256];
  snprintf(path, sizeof path, "%s/hostmount-%u.%u.%llu-0.lock", runtime, up.stx_dev_major, up.stx_dev_minor,
           (unsigned long long)up.stx_ino);
  int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    flock(fd, LOCK_EX | LOCK_NB);
    return fd;
  }
  *slash = '\0';
  int dir = open(mount, O_CLOEXEC | O_PATH | O_DIRECTORY);
  *slash = '/';
  struct open_how how = {.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, .resolve = RESOLVE_NO_XDEV};
  fd = (int)syscall(SYS_openat2, dir, slash + 1, &how, sizeof how);
  close(dir);
  if (fd >= 0) flock(fd, LOCK_EX | LOCK_NB);
  return fd;
}

/* The first executable NAME in PATH: a stat, then access for execution. */
static char* find_program(const char* name) {
  const char* list = getenv("PATH");
  while (list && *list) {
    size_t len = strcspn(list, ":");
    char* path = malloc(len + strlen(name) + 2);
    sprintf(path, "%.*s/%s", (int)len, list, name);
    struct stat st;
    if (stat(path, &st) == 0 && S_ISREG(st.st_mode) && faccessat(AT_FDCWD, path, X_OK, AT_EACCESS) == 0) return path;
    free(path);
    list += len + (list[len] == ':');
  }
  return NULL;
}

struct start {
  const char* path;
  char** argv;
  int null_fd;
};

static int child(void* arg) {
  const struct start* s = arg;
  dup2(s->null_fd, 0);
  execve(s->path, s->argv, environ);
  return 127;
}

/* The files the tool reads: the home directory's two, then the user's and
 * the system's configuration, the included directory's files between. */
static int read_configuration(const char* home, const char* included_dir) {
  read_file("/etc/nsswitch.conf", NULL, 0);
  read_file("/etc/passwd", NULL, 0);
  getuid();
  /* The read buffer, where the tool's heap grows for it: one brk. */
  char* buf = sbrk(kChunk + 8192);
  if (buf == (void*)-1) return 1;
  char* user_file = malloc(strlen(home) + 16);
  sprintf(user_file, "%s/.ssh/config", home);
  read_file(user_file, buf, kChunk);
  if (included_dir) {
    char* included = malloc(strlen(home) + strlen(included_dir) + 8);
    sprintf(included, "%s/.ssh/%s", home, included_dir);
    char* second = malloc(kChunk);
    read_directory(included, second, kChunk);
    free(second);
    free(included);
  }
  read_file("/etc/ssh/ssh_config", buf, kChunk);
  return 0;
}

/* Starts sshfs as the tool does and waits for it; its exit status, or 1. */
static int run_sshfs(const char* hostname, const char* user, const char* port, const char* ifile, char* mount) {
  char* path = find_program("sshfs");
  if (!path) return 1;
  char* options = malloc(strlen(ifile) + strlen(hostname) + 256);
  sprintf(options,
          "IdentityFile=%s,HostName=%s,ssh_command=ssh -oRemoteCommand=none -oRequestTTY=no -oStdinNull=no,"
          "ServerAliveInterval=15,ServerAliveCountMax=3,reconnect,idmap=user,dir_cache=no",
          ifile, hostname);
  char* remote = malloc(strlen(user) + strlen(hostname) + 4);
  sprintf(remote, "%s@%s:/", user, hostname);
  char* args[] = {"sshfs", "-p", (char*)port, "-o", options, remote, mount, NULL};
  struct start s = {path, args, open("/dev/null", O_RDONLY | O_CLOEXEC)};
  fcntl(1, F_GETFD);
  fcntl(2, F_GETFD);
  struct sigaction dfl = {.sa_handler = SIG_DFL}, old;
  sigaction(SIGCHLD, &dfl, &old);
  char* stack = mmap(NULL, kStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stack == MAP_FAILED) return 1;
  pid_t pid = clone(child, stack + kStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &s);
  munmap(stack, kStack);
  close(s.null_fd);
  if (pid < 0) return 1;
  int status;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) return 2;
  const char *hostname = argv[1], *user = argv[2], *port = argv[3], *ifile = argv[4];
  const char* home = getenv("HOME");
  if (!home) return 2;
  /* The heap as the tool's start leaves it: its first block is taken
   * before main. */
  first_block = malloc(1);
  if (read_configuration(home, argc == 6 ? argv[5] : NULL) != 0) return 1;

  char* mount = malloc(strlen(home) + strlen(hostname) + 10);
  sprintf(mount, "%s/Servers/%s", home, hostname);
  make_directories(mount);
  print("Hostname:\t", hostname);
  print("User:\t\t", user);
  print("Port:\t\t", port);
  print("Ifile:\t\t", ifile);
  print("Mount:\t\t", mount);
  struct iovec rule[2] = {{"---", 3}, {"\n", 1}};
  writev(1, rule, 2);
  int lock = lock_mount(mount);
  query_mount(mount);
  struct statx there;
  outside(mount, 1, &there);

  const int status = run_sshfs(hostname, user, port, ifile, mount);
  if (lock >= 0) close(lock);
  return status == 0 ? 0 : 1;
}
