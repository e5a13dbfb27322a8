// Standard input read line by line (--lines), so that the output of other tools goes straight in: each
// line's value is its first field, after leading blanks and up to the first blank or ':'. A line whose
// first field is a number gets its answer and the rest of the line; any other line is passed on
// unchanged, each in the printer's form (cli/printer.h). Pure: the filter takes input in pieces of any size
// and keeps only the start of a line, so lines of any length run in constant memory.
#pragma once

#include <cstdint>

#include "cli/output_line.h"
#include "cli/printer.h"
#include "cli/values.h"

// A line with more leading blanks than this has no value: it is passed on unchanged.
constexpr uint32_t kLeadingBlanksCapacity = 256;

// What the filter found, in input order.
struct LineEvents {
  void* context;
  // The line's first field is a number (hexadecimal, or decimal with --decimal, of at most
  // kValueTextCapacity bytes); what follows its separator comes as text.
  void (*number)(void* context, const ValueText& value);
  // The line has no number: all of it comes as text.
  void (*other)(void* context);
  void (*text)(void* context, const char* bytes, uint32_t length);
  void (*end)(void* context);
  // A line that lies whole in one piece, in one event instead of the four: its value (none: the line
  // has no number) and its text, without the line end.
  void (*line)(void* context, const ValueText* value, const char* text, uint32_t length);
  // The input has ended, after its last line.
  void (*finish)(void* context);
};

enum class LinePart { Start, Field, Rest };

// Zero-initialise it, then set decimal.
struct LineFilter {
  bool decimal;
  LinePart part;
  bool started;    // some byte of the current line has been read
  bool pendingCr;  // a CR was read last: it belongs to the line end if an LF follows
  uint32_t blankCount;
  char blanks[kLeadingBlanksCapacity];
  ValueText field;
};

// A line ends at LF or at the end of the input; a CR just before it belongs to the line end, and the
// output's own line end replaces both.
void FilterLines(LineFilter* filter, const char* bytes, uint32_t length, const LineEvents& events);
// The end of the input ends the last line, if it has any byte; then finish.
void EndLines(LineFilter* filter, const LineEvents& events);

// The answer to a value, as the command-line values get it.
struct AnswerSource {
  void* context;
  OutputLine (*answer)(void* context, const ValueText& value);
};

// A line's text (its rest after the value, or all of a line without a number) is held up to this many
// bytes, so that its output goes out whole once the line has ended and a pause in the input never leaves
// part of it written; only the output of a line with a longer text goes out in pieces before its end.
constexpr uint32_t kLineHoldCapacity = 64 * 1024;

// The lines the filter's events make, in the printer's form: the answer and the rest of the line, or
// the line passed on. Nothing of a line reaches the sink before its end, unless its text outgrows the
// hold; a line goes to the sink within one write where it fits in what is gathered (kGatheredCapacity).
// --files: the start of an answered line that the caller forms (the path, then the answer) takes at most
// this many bytes: a path of up to 4096 bytes escaped for JSON (6 bytes each at most), and the answer.
constexpr uint32_t kFormedStartCapacity = 6 * 4096 + 2 * kLineCapacity;

// The output of lines is gathered for the sink up to this many bytes, so that the many short lines of a
// piece go to it in few writes; a line that fits stays whole within one write.
constexpr uint32_t kGatheredCapacity = 4 * 1024;

struct GatheredOutput {
  char text[kGatheredCapacity];
  uint32_t length;
  uint32_t lineStart;  // where the line being written starts: the bytes before it are of ended lines
};

struct LineWriter {
  LineWriter(const Printer& printer, AnswerSource answer, ByteSink sink);
  const Printer& printer;
  AnswerSource answer;
  ByteSink sink;
  GatheredOutput pending;  // output of ended lines, or of a long line's pieces, not yet given to the sink
  HeldText held;           // what the printer holds back of the line's text
  OutputLine answerLine;   // the line's answer, when its first field is a number
  bool answered;
  bool spilled;  // the line's text outgrew the hold: its start has been written
  uint32_t keptLength;
  char kept[kLineHoldCapacity];  // the line's text, up to the hold
  bool formed;                   // the line's start is formedStart, as the caller formed it
  uint32_t formedLength;
  char formedStart[kFormedStartCapacity];
};

// The events that write through writer; their context is writer.
LineEvents LineWriterEvents(LineWriter* writer);
// Writes the output of the lines that have ended (and of a long line's pieces), before the program waits
// for input and once the input has ended; a line that has not ended stays held.
void FlushLineWriter(LineWriter* writer);
// Starts an answered line whose start the caller writes through the sink this gives (a --files line:
// its path and its answer); the start is held with the line's text, as any line's is.
ByteSink StartFormedLine(LineWriter* writer);
