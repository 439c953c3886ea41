/* Stands in for sshfs: does nothing and succeeds, so that a run measures the
 * cost of starting a child and not the child's work. */
int main(void) { return 0; }
