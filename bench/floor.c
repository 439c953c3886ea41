/* The floor: the least a program can do that starts a command and waits for
 * it. Runs argv[1] (searched in PATH) with the remaining arguments. */
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  pid_t pid;
  if (posix_spawnp(&pid, argv[1], 0, 0, argv + 1, environ) != 0) return 1;
  int status;
  if (waitpid(pid, &status, 0) < 0) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
