// Starts itself again in its own place, over and over, until a signal
// ends it: a process that is most of its time between the two halves of
// starting a program, when its environment cannot be read. Linked
// statically, so that the start is short and that part of it large.
#include <unistd.h>

int main(int, char** argv, char** envp) {
  ::execve("/proc/self/exe", argv, envp);
  return 1;
}
