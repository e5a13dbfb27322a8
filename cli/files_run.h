// A run of --files: every line that names a file's value is answered against that file's headers, held
// in the file cache (cli/file_cache.h), in the run's direction and printer's form, with the file's path
// in front; a file that cannot be used gives each of its lines an error answer with its reason and code.
// Any other line is passed on unchanged. Pure: the file is read by the reader that the shell gives.
#pragma once

#include <cstdint>

#include "cli/file_cache.h"
#include "cli/file_lines.h"
#include "cli/input_lines.h"
#include "cli/printer.h"
#include "cli/values.h"

struct FilesRun {
  Direction direction;
  bool decimal;
  const char* base;      // --base as given, checked against each file's addresses; nullptr when not given
  WantedLookups wanted;  // --structure, --exports and --mapped, for every file
  const Printer& printer;
  FileCache* cache;
  FileLoader reader;  // reads a file's headers: sets usable and headers, or code and reason (JudgeFileRead)
  LineWriter* writer;
  uint64_t failed;  // the lines whose answer is an error, so far
};

// The filter's events that answer and write through run; their context is run.
FileLineEvents FilesRunEvents(FilesRun* run);

// Reads the named file's headers from source, and while it is still open the long names of its "/N"
// entries (a source of unknown size, a pipe, keeps "/N") and what file->wanted asks for --structure and
// --exports (file->exportsRead says how the export directory read), to be kept with the headers; gives
// the header reader's result, for JudgeFileRead.
HeaderReadResult ReadFileHeadersAndNames(CachedFile* file, const ByteSource& source);

// What the reading of a file came to: opened (else errno is error), and then the header reader's result
// (ReadError: errno is error). Sets file's usable, or its code and reason, as the single FILE's message
// says it ("cannot open: No such file or directory").
void JudgeFileRead(CachedFile* file, bool opened, HeaderReadResult result, int error);
