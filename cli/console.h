// What the companion asks of its platform: opening FILE, reading standard input, writing standard
// output. console_posix.cpp and console_windows.cpp implement it; each also holds the entry point, which
// hands the command line to RunCompanion as UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr char kProgramName[] = "peoffset-cli";

// The companion itself (main.cpp): argv in UTF-8; returns the exit status.
int RunCompanion(int argc, const char* const* argv);

// Opens the file named in UTF-8 for reading bytes; nullptr with errno set when it cannot.
FILE* OpenForReading(const char* name);

// Reads what standard input has, up to capacity bytes: the count, 0 at its end, -1 with errno set on an
// error.
long ReadStandardInput(char* buffer, unsigned capacity);

// Writes bytes to standard output.
void WriteStandardOutput(const char* bytes, uint32_t length);
