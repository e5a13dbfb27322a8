/*
 * Each Answer function puts its parsing state in a struct and hands it, with a callback, to
 * ReadPieces, which flushes, reads and passes on one piece at a time. A value or line may be split
 * between pieces, so the scanner or filter lives in that struct across calls. Once reading stops,
 * for whatever reason, the function ends the scanner or filter to deal with what is still pending.
 */
#include "cli/input_pump.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/console.h"
#include "cli/output.h"

namespace {

constexpr unsigned kInputPieceSize = 64 * 1024;

// Standard input in pieces, each given to take; false after a read error.
bool ReadPieces(void (*take)(void* context, const char* piece, uint32_t length), void* context) {
  char piece[kInputPieceSize];
  for (;;) {
    FlushOutput();
    if (OutputHasFailed()) {
      // Counts as success: the result tells of read errors alone.
      return true;
    }
    const long got = ReadStandardInput(piece, sizeof piece);
    if (got < 0) {
      std::fprintf(stderr, "%s: standard input: %s\n", kProgramName, std::strerror(errno));
      return false;
    }
    if (got == 0) {
      return true;
    }
    take(context, piece, static_cast<uint32_t>(got));
  }
}

struct ScannedValues {
  ConversionRun* run;
  ValueScanner scanner;
};

void AnswerScannedValues(void* context, const char* piece, uint32_t length) {
  ScannedValues* values = static_cast<ScannedValues*>(context);
  uint32_t at = 0;
  while (at < length) {
    // The scanner moves at itself, so one piece can yield several values: "10 20 " gives two
    // answers before the loop ends.
    if (ScanPiece(&values->scanner, piece, length, &at)) {
      WriteOutputLine(AnswerValue(values->run, values->scanner.value));
    }
  }
}

struct FilteredLines {
  LineFilter filter;
  LineWriter* writer;
  LineEvents events;
};

void FilterPiece(void* context, const char* piece, uint32_t length) {
  FilteredLines* lines = static_cast<FilteredLines*>(context);
  FilterLines(&lines->filter, piece, length, lines->events);
  // Must come before the next FlushOutput in ReadPieces, or this piece's answers could wait in the
  // writer during a blocking read.
  FlushLineWriter(lines->writer);
}

struct FilteredFileLines {
  FileLineFilter filter;
  LineWriter* writer;
  FileLineEvents events;
};

void FilterFilePiece(void* context, const char* piece, uint32_t length) {
  FilteredFileLines* lines = static_cast<FilteredFileLines*>(context);
  FilterFileLines(&lines->filter, piece, length, lines->events);
  FlushLineWriter(lines->writer);
}

}  // namespace

bool AnswerInputValues(ConversionRun* run) {
  ScannedValues values = {run, {}};
  const bool read = ReadPieces(AnswerScannedValues, &values);
  // A last value without white space after it, such as 20 in "10 20", is answered here.
  if (ScanEnd(&values.scanner)) {
    WriteOutputLine(AnswerValue(run, values.scanner.value));
  }
  return read;
}

bool AnswerInputLines(ConversionRun* run) {
  LineWriter writer(run->printer, AnswerSourceOf(run), OutputSink());
  FilteredLines lines = {};
  lines.writer = &writer;
  lines.filter.decimal = run->options.decimal;
  lines.events = LineWriterEvents(&writer);
  const bool read = ReadPieces(FilterPiece, &lines);
  EndLines(&lines.filter, lines.events);
  return read;
}

bool AnswerInputFiles(FilesRun* run) {
  // The filter holds two lines' starts: from the heap, not the stack.
  FilteredFileLines* lines = static_cast<FilteredFileLines*>(std::calloc(1, sizeof(FilteredFileLines)));
  if (lines == nullptr) {
    std::fprintf(stderr, "%s: not enough memory for --files\n", kProgramName);
    return false;
  }
  // The zeros from calloc are the filter's starting state; the writer is borrowed from run, so
  // freeing lines leaves it alone.
  lines->writer = run->writer;
  lines->events = FilesRunEvents(run);
  const bool read = ReadPieces(FilterFilePiece, lines);
  EndFileLines(&lines->filter, lines->events);
  std::free(lines);
  return read;
}
