// The companion's two forms of output, one printer each: plain lines for people, JSON lines for
// scripts. A printer writes the answer to a value, the lines of --lines (an answered line's start, a
// passed-on line's start, the text of either, its end; or an answered line whole) and the section
// listing. The program chooses its printer once, from the command line; what the lines say is decided
// before, in cli/answers.h and cli/section_listing.h. Pure.
#pragma once

#include <cstdint>

#include "cli/answers.h"
#include "cli/output_line.h"
#include "cli/section_listing.h"

// The last bytes of a piece of a line's text that may start a UTF-8 sequence which the next piece ends,
// held back so that a character split across two reads is not taken for two broken ones (JSON only).
struct HeldText {
  uint32_t length;
  char bytes[3];
  bool notUtf8;  // some byte of the line's text so far is not part of UTF-8
};

// The bytes of a line's text as the writer of --lines holds them, for the printer that keeps them exactly
// where they are not UTF-8: the text's first bytes, all of it unless cut.
struct HeldLineBytes {
  const char* bytes;
  uint32_t length;
  bool cut;       // the text was longer than what is held
  bool answered;  // the text is an answered line's rest, not a line passed on
};

struct Printer {
  OutputLine (*answer)(const AnswerWords& words);
  // --lines: an answered line starts with the value's answer, a line without a number with nothing of
  // its own; then comes the text of the line (the rest after the value, or all of it) in pieces, and the
  // line's end, given the bytes of the text that the writer holds. Each writes to sink; held starts empty
  // for each line.
  void (*startAnsweredLine)(const OutputLine& answer, const ByteSink& sink);
  void (*startPassedLine)(const ByteSink& sink);
  void (*lineText)(HeldText* held, const char* bytes, uint32_t length, const ByteSink& sink);
  void (*endLine)(HeldText* held, const HeldLineBytes& bytes, const ByteSink& sink);
  // An answered line whose text came whole, written at once at out, which has room bytes: the same bytes
  // as its start and its text (the writer adds the line's end). Its length, or 0 where it does not fit;
  // nullptr for a printer that writes such lines only piece by piece.
  uint32_t (*answeredLineAt)(const OutputLine& answer, const char* text, uint32_t length, char* out,
                             uint32_t room);
  // The listing of `sections`, line by line.
  uint32_t (*listingLineCount)(const SectionListing& listing);
  OutputLine (*listingLine)(const SectionListing& listing, uint32_t line);
  // --files: an answered line starts with its file's path (pathLength bytes, no NUL; cut: it went on
  // past them) and the value's answer; the line's text and end follow as with --lines.
  void (*startFileAnswer)(const char* path, uint32_t pathLength, bool cut, const OutputLine& answer,
                          const ByteSink& sink);
};

// "VALUE RESULT NAME" or "VALUE: reason (place)"; "ANSWER\tREST" or the line unchanged; the listing as
// an aligned table under its bases and the table's position; "PATH ANSWER\tREST", the path escaped as a
// section name is.
extern const Printer kPlainPrinter;
// One object per answer (value, result, section and name, or value, error, code and where); the
// answer's object with a key "rest", or {"line": LINE}, each text that is not UTF-8 followed by its
// exact bytes in base64 ("value_bytes", "rest_bytes", "line_bytes"); the image's object, then one per
// entry; with --files, the answer's object with "file" first.
extern const Printer kJsonPrinter;

const Printer& PrinterFor(bool json);
