// The companion's console on Linux and other POSIX systems: names and bytes pass as they are.
#include <unistd.h>

#include "console.h"

FILE* OpenForReading(const char* name) {
  return std::fopen(name, "rb");
}

long ReadStandardInput(char* buffer, unsigned capacity) {
  return static_cast<long>(read(STDIN_FILENO, buffer, capacity));
}

void WriteStandardOutput(const char* bytes, uint32_t length) {
  std::fwrite(bytes, 1, length, stdout);
}

int main(int argc, char** argv) {
  return RunCompanion(argc, argv);
}
