/* The floor of reading: the least a program can do that reads a file once.
 * Reads argv[1] to its end in 64 KiB chunks, as the tool's reader does, and
 * looks at none of its bytes. */
#include <fcntl.h>
#include <unistd.h>

static char buffer[1 << 16];

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) continue;
  close(fd);
  return n < 0;
}
