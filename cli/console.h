// What the companion asks of its platform: opening FILE, reading standard input, writing standard
// output. console_posix.cpp and console_windows.cpp implement it; each also holds the entry point, which
// hands the command line to RunCompanion as UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr char kProgramName[] = "peoffset-cli";

// The companion itself (main.cpp): argv in UTF-8; returns the exit status.
int RunCompanion(int argc, const char* const* argv);

// The exit statuses: every value converted; some value did not; the command line, the file, standard
// input or standard output failed.
constexpr int kExitAllConverted = 0;
constexpr int kExitSomeValueFailed = 1;
constexpr int kExitUsageOrFileError = 2;

constexpr int ExitStatusFor(uint64_t failedValues) {
  return failedValues == 0 ? kExitAllConverted : kExitSomeValueFailed;
}

// Opens the file named in UTF-8 for reading bytes; nullptr with errno set when it cannot, EISDIR for a
// directory.
FILE* OpenForReading(const char* name);

// The length of an open file when it is a file of known length (not a pipe or a device); such a file can
// be positioned with SeekFile.
bool KnownFileLength(FILE* file, uint64_t* length);

// Positions file at offset, counted in 64 bits from its start; false with errno set.
bool SeekFile(FILE* file, uint64_t offset);

// Reads what standard input has, up to capacity bytes: the count, 0 at its end, -1 with errno set on an
// error.
long ReadStandardInput(char* buffer, unsigned capacity);

// Where standard output is a pipe whose capacity a program may raise (Linux), raises it to wanted bytes if
// it holds fewer, as far as the system allows. Gives back the pipe's capacity then, or 0 where standard
// output is no such pipe.
uint32_t GrowOutputPipe(uint32_t wanted);

// Writes all of bytes to standard output at once, with the platform's own writes (cli/output.h holds the
// buffer); false with errno set when a write failed.
bool WriteStandardOutput(const char* bytes, uint32_t length);

// True when the write to standard output that has just failed with error found its reader gone: a pipe
// whose reader closed it early. Asked right after the failure, as Windows keeps its own reason only
// until the next failure.
bool ReaderHasGone(int error);
