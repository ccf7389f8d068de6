// Runs one command and prints its wall time in seconds and its peak
// resident memory in KiB, from the kernel's own accounting of the child.
//
//   measure DIRECTORY STDIN COMMAND [ARGUMENT...]
//   measure --touch GIB    touches that much memory and gives it back, so
//                          that the runs after it find memory warm
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--touch") == 0) {
    std::size_t bytes = std::strtoull(argv[2], nullptr, 10) << 30;
    char* memory = static_cast<char*>(std::malloc(bytes));
    if (memory == nullptr) return 1;
    std::memset(memory, 1, bytes);
    std::free(memory);
    return 0;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: measure DIRECTORY STDIN COMMAND [ARGUMENT...]\n");
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    int in = open(argv[2], O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || chdir(argv[1]) != 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f %ld\n", seconds, usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
