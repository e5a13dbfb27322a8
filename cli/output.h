// Standard output as the companion writes it: in large writes through its own buffer, flushed whenever
// the program is about to wait for input, and stopped at the first write that fails, whose error is
// kept for the end.
#pragma once

#include <cstdint>

#include "cli/output_line.h"

// Grows standard output's pipe and gives standard output its large buffer; before the first line.
void StartOutput();

void WriteOutputBytes(const char* bytes, uint32_t length);
// The line and the line end.
void WriteOutputLine(const OutputLine& line);
void FlushOutput();
// True once a write has failed: nothing more is written, and no more input need be read.
bool OutputHasFailed();
// Standard output as a sink of bytes, for the writer of --lines.
ByteSink OutputSink();

// Flushes what is left; false, after saying why, when a write failed other than for a reader that has
// gone (a pipe closed early), which ends the program as quietly as any filter.
bool FinishOutput();
