#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/console.h"

namespace {

// Answers go out in writes of up to this much; the program empties the buffer itself whenever it is
// about to wait for input, and at its end. A pipe's capacity (64 KiB on Linux): into a reader, a larger
// block leaves the reader idle while it fills and the program idle while the reader drains it (1 MiB
// took --lines and --json a third longer); into a file the system calls cost little either way.
constexpr uint32_t kOutputBufferSize = 64 * 1024;

// Standard output's buffer, from the first line on: from the heap, not a static array, as MinGW stores a
// zero-filled static in the exe's data, 64 KiB of file for nothing. It serves until the process ends.
// Without it (no memory), every piece is written as it comes.
char* g_outputBuffer = nullptr;
uint32_t g_outputLength = 0;  // the bytes waiting in it

// The first write to standard output that failed: its error, 0 while none has, and whether its reader
// had gone. From then on nothing more is written, and no more input is read.
struct OutputFailure {
  int error;
  bool readerGone;
};
OutputFailure g_outputFailure = {0, false};

// Right after the write that failed, while the platform still holds why.
void NoteOutputFailure() {
  const int error = errno != 0 ? errno : EIO;  // a failure that named no reason is still one
  g_outputFailure = {error, ReaderHasGone(error)};
}

void WriteThrough(const char* bytes, uint32_t length) {
  if (g_outputFailure.error == 0 && !WriteStandardOutput(bytes, length)) {
    NoteOutputFailure();
  }
}

void WriteToOutput(void*, const char* bytes, uint32_t length) {
  WriteOutputBytes(bytes, length);
}

}  // namespace

void StartOutput() {
  g_outputBuffer = static_cast<char*>(std::malloc(kOutputBufferSize));
}

void WriteOutputBytes(const char* bytes, uint32_t length) {
  if (length > kOutputBufferSize - g_outputLength) {
    FlushOutput();
  }
  if (g_outputBuffer == nullptr || length > kOutputBufferSize - g_outputLength) {
    WriteThrough(bytes, length);  // no buffer, or more than it holds
    return;
  }
  std::memcpy(g_outputBuffer + g_outputLength, bytes, length);
  g_outputLength += length;
}

void WriteOutputLine(const OutputLine& line) {
  constexpr uint32_t kLineEndLength = sizeof kOutputLineEnd - 1;
  if (g_outputBuffer != nullptr && line.length + kLineEndLength <= kOutputBufferSize - g_outputLength) {
    // The usual case, in one step: the line and its end into the buffer.
    std::memcpy(g_outputBuffer + g_outputLength, line.text, line.length);
    std::memcpy(g_outputBuffer + g_outputLength + line.length, kOutputLineEnd, kLineEndLength);
    g_outputLength += line.length + kLineEndLength;
    return;
  }
  WriteOutputBytes(line.text, line.length);
  WriteOutputBytes(kOutputLineEnd, kLineEndLength);
}

void FlushOutput() {
  if (g_outputLength != 0) {
    WriteThrough(g_outputBuffer, g_outputLength);
    g_outputLength = 0;
  }
}

bool OutputHasFailed() {
  return g_outputFailure.error != 0;
}

ByteSink OutputSink() {
  return {nullptr, WriteToOutput};
}

bool FinishOutput() {
  FlushOutput();
  if (g_outputFailure.error != 0 && !g_outputFailure.readerGone) {
    std::fprintf(stderr, "%s: standard output: %s\n", kProgramName, std::strerror(g_outputFailure.error));
    return false;
  }
  return true;
}
