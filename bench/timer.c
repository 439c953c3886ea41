/* Runs commands side by side, many times, and prints for each its median wall
 * time and peak memory.
 *
 *   timer [-n MAXRUNS] [-m MINRUNS] [-t SECONDS] [-w WARMUP] -- CMD... [-- CMD...]...
 *
 * One round starts every command once, in turn, so that drift of the machine
 * falls on all of them alike. Rounds repeat until MAXRUNS, or until SECONDS
 * have passed and MINRUNS are done. Each command's standard streams are the
 * null device. For each command one line is printed:
 *
 *   runs median_ns p25_ns p75_ns min_ns maxrss_kb status
 *
 * where maxrss_kb is the largest peak resident set of the command's own
 * process over all runs (its children not included), and status is its exit
 * status (128 + signal number when killed), or -1 if it varied between runs. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

struct command {
  char** argv;
  long long* ns;
  long maxrss_kb;
  int status;
  int runs;
};

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int compare(const void* a, const void* b) {
  long long x = *(const long long*)a, y = *(const long long*)b;
  return (x > y) - (x < y);
}

static int run_once(struct command* c, const posix_spawn_file_actions_t* fa, int record) {
  long long start = now_ns();
  pid_t pid;
  int err = posix_spawnp(&pid, c->argv[0], fa, 0, c->argv, environ);
  if (err != 0) {
    fprintf(stderr, "timer: cannot start %s: %s\n", c->argv[0], strerror(err));
    return -1;
  }
  int wstatus;
  struct rusage usage;
  if (wait4(pid, &wstatus, 0, &usage) < 0) {
    perror("timer: wait4");
    return -1;
  }
  long long elapsed = now_ns() - start;
  int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  if (!record) return 0;
  if (c->runs == 0)
    c->status = status;
  else if (c->status != status)
    c->status = -1;
  if (usage.ru_maxrss > c->maxrss_kb) c->maxrss_kb = usage.ru_maxrss;
  c->ns[c->runs++] = elapsed;
  return 0;
}

int main(int argc, char** argv) {
  int max_runs = 1000, min_runs = 5, warmup = 3;
  double seconds = 10;
  int i = 1;
  for (; i < argc && strcmp(argv[i], "--") != 0; i += 2) {
    if (i + 1 >= argc) return 2;
    if (strcmp(argv[i], "-n") == 0)
      max_runs = atoi(argv[i + 1]);
    else if (strcmp(argv[i], "-m") == 0)
      min_runs = atoi(argv[i + 1]);
    else if (strcmp(argv[i], "-t") == 0)
      seconds = atof(argv[i + 1]);
    else if (strcmp(argv[i], "-w") == 0)
      warmup = atoi(argv[i + 1]);
    else
      return 2;
  }
  if (max_runs < 1 || min_runs < 1) return 2;

  /* Split the rest at every "--" into commands, in place. */
  struct command cmds[16];
  int ncmds = 0;
  for (; i < argc; i++) {
    if (strcmp(argv[i], "--") != 0) continue;
    argv[i] = NULL;
    if (i + 1 < argc && strcmp(argv[i + 1], "--") != 0) {
      if (ncmds == 16) return 2;
      cmds[ncmds++] = (struct command){argv + i + 1, calloc(max_runs, sizeof(long long)), 0, 0, 0};
    }
  }
  if (ncmds == 0) return 2;

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  for (int fd = 0; fd < 3; fd++) posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);

  for (int w = 0; w < warmup; w++)
    for (int c = 0; c < ncmds; c++)
      if (run_once(&cmds[c], &fa, 0) != 0) return 1;
  long long deadline = now_ns() + (long long)(seconds * 1e9);
  for (int r = 0; r < max_runs && (r < min_runs || now_ns() < deadline); r++)
    for (int c = 0; c < ncmds; c++)
      if (run_once(&cmds[c], &fa, 1) != 0) return 1;

  for (int c = 0; c < ncmds; c++) {
    struct command* m = &cmds[c];
    qsort(m->ns, m->runs, sizeof(long long), compare);
    long long median = m->runs % 2 ? m->ns[m->runs / 2] : (m->ns[m->runs / 2 - 1] + m->ns[m->runs / 2]) / 2;
    printf("%d %lld %lld %lld %lld %ld %d\n", m->runs, median, m->ns[m->runs / 4], m->ns[(3 * m->runs) / 4], m->ns[0],
           m->maxrss_kb, m->status);
  }
  return 0;
}
