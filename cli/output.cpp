#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/console.h"

namespace {

constexpr size_t kOutputBufferSize = 64 * 1024;
char* g_outputBuffer = nullptr;  // standard output's buffer, from the first line on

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

void WriteToOutput(void*, const char* bytes, uint32_t length) {
  WriteOutputBytes(bytes, length);
}

}  // namespace

void StartOutput() {
  // Answers go out in large writes; the program flushes them itself whenever it is about to wait for
  // input, and at its end. The C library's own buffer for a pipe is a page.
  // From the heap, not a static array: MinGW stores a zero-filled static in the exe's data, 64 KiB of
  // file for nothing. It serves until the process ends. Without it, stdout keeps its own buffer.
  g_outputBuffer = static_cast<char*>(std::malloc(kOutputBufferSize));
  if (g_outputBuffer != nullptr) {
    std::setvbuf(stdout, g_outputBuffer, _IOFBF, kOutputBufferSize);
  }
}

void WriteOutputBytes(const char* bytes, uint32_t length) {
  if (g_outputFailure.error == 0 && !WriteStandardOutput(bytes, length)) {
    NoteOutputFailure();
  }
}

void WriteOutputLine(const OutputLine& line) {
  WriteOutputBytes(line.text, line.length);
  WriteOutputBytes(kOutputLineEnd, sizeof kOutputLineEnd - 1);
}

void FlushOutput() {
  if (g_outputFailure.error == 0 && !FlushStandardOutput()) {
    NoteOutputFailure();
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
