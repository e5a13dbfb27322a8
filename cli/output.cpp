#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/console.h"

namespace {

// Answers go out in writes of up to the buffer's size; the program empties the buffer itself whenever it
// is about to wait for input, and at its end. Into a pipe the buffer holds what the pipe holds, grown to
// 1 MiB where the system lets it. A write that fits the emptied pipe whole never waits half-done while
// the reader drains it: a 1 MiB buffer into a pipe of 64 KiB took --lines and --json a third longer, as
// writer and reader took turns. And each write wakes the reader once, which on a virtual machine cost
// more than copying the bytes: ten million --json answers into cat took about 0.2 s of system time in
// writes of 64 KiB, 0.1 s in writes of 1 MiB. Into a file or a device the system calls cost little
// either way.
constexpr uint32_t kOutputBufferSize = 64 * 1024;
constexpr uint32_t kLargestOutputBuffer = 1024 * 1024;

// Standard output's buffer, from the first line on: from the heap, not a static array, as MinGW stores a
// zero-filled static in the exe's data, 64 KiB of file for nothing. It serves until the process ends.
// Without it (no memory), every piece is written as it comes.
char* g_outputBuffer = nullptr;
uint32_t g_outputCapacity = 0;  // its size, 0 without it
uint32_t g_outputLength = 0;    // the bytes waiting in it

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

// The size of standard output's buffer, given the capacity of its pipe (0 when it is none).
uint32_t OutputBufferSizeFor(uint32_t pipeCapacity) {
  if (pipeCapacity <= kOutputBufferSize) {
    return kOutputBufferSize;  // no pipe, or one that would not grow: as large writes as before
  }
  return pipeCapacity < kLargestOutputBuffer ? pipeCapacity : kLargestOutputBuffer;
}

}  // namespace

void StartOutput() {
  const uint32_t size = OutputBufferSizeFor(GrowOutputPipe(kLargestOutputBuffer));
  g_outputBuffer = static_cast<char*>(std::malloc(size));
  g_outputCapacity = g_outputBuffer != nullptr ? size : 0;
}

void WriteOutputBytes(const char* bytes, uint32_t length) {
  if (length > g_outputCapacity - g_outputLength) {
    FlushOutput();
  }
  if (g_outputBuffer == nullptr || length > g_outputCapacity - g_outputLength) {
    WriteThrough(bytes, length);  // no buffer, or more than it holds
    return;
  }
  std::memcpy(g_outputBuffer + g_outputLength, bytes, length);
  g_outputLength += length;
}

void WriteOutputLine(const OutputLine& line) {
  constexpr uint32_t kLineEndLength = sizeof kOutputLineEnd - 1;
  if (g_outputBuffer != nullptr && line.length + kLineEndLength <= g_outputCapacity - g_outputLength) {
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
