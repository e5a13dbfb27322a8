// Standard input, read in pieces and fed to a run of conversions: whatever is written is flushed before
// the program waits for more input, so that a reader sees each answer before it sends the next value,
// while a pipe of many values still gets its answers in large writes. Reading stops early, and quietly,
// once output has failed.
#pragma once

#include "cli/conversion_run.h"
#include "cli/files_run.h"

// Values separated by white space, each answered on a line of its own as it comes. False after a read
// error, which has been told.
bool AnswerInputValues(ConversionRun* run);
// --lines: line by line, one output line for each input line. False after a read error.
bool AnswerInputLines(ConversionRun* run);
// --files: line by line, one output line for each input line, each answered against the file it names.
// False after a read error.
bool AnswerInputFiles(FilesRun* run);
