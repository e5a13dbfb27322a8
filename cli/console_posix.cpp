// The companion's console on Linux and other POSIX systems: names and bytes pass as they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "cli/console.h"

// A directory opens here, and its first read fails with EISDIR.
FILE* OpenForReading(const char* name) {
  return std::fopen(name, "rb");
}

bool KnownFileLength(FILE* file, uint64_t* length) {
  struct stat status = {};
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  *length = static_cast<uint64_t>(status.st_size);
  return true;
}

bool SeekFile(FILE* file, uint64_t offset) {
  static_assert(sizeof(off_t) == 8, "offsets past 2 GiB need a 64-bit off_t");
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

long ReadStandardInput(char* buffer, unsigned capacity) {
  return static_cast<long>(read(STDIN_FILENO, buffer, capacity));
}

uint32_t GrowOutputPipe(uint32_t wanted) {
#ifdef F_SETPIPE_SZ
  const int capacity = fcntl(STDOUT_FILENO, F_GETPIPE_SZ);
  if (capacity <= 0) {
    return 0;  // no pipe
  }
  if (static_cast<uint32_t>(capacity) >= wanted) {
    return static_cast<uint32_t>(capacity);  // never shrunk: its reader may have given it more
  }
  // Past the system's limit for a user the request is refused, and the pipe keeps what it had.
  const int grown = fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(wanted));
  return static_cast<uint32_t>(grown > 0 ? grown : capacity);
#else
  (void)wanted;
  return 0;
#endif
}

// A pipe or a terminal may take part of a write, and a signal may cut one short before any byte went.
bool WriteStandardOutput(const char* bytes, uint32_t length) {
  while (length != 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, length);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    bytes += written;
    length -= static_cast<uint32_t>(written);
  }
  return true;
}

bool ReaderHasGone(int error) {
  return error == EPIPE;
}

int main(int argc, char** argv) {
  // A reader that closes the pipe early shows as EPIPE on a write, which the companion answers itself,
  // rather than as a signal that ends it at once.
  std::signal(SIGPIPE, SIG_IGN);
  return RunCompanion(argc, argv);
}
