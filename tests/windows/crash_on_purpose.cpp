// Dereferences null on a thread of its own when asked to, so the check of the Wine wrapper sees
// whether a crash fails the run. Without arguments it exits 0.
#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "crash") == 0) {
    std::thread([] {
      volatile int* nowhere = nullptr;
      *nowhere = 1;
    }).join();
  }
  std::puts("no crash");
  return 0;
}
