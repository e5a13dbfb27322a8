// peoffset-cli: converts raw file offsets of a PE image to addresses and back, in bulk, on the PE reader's
// mapping. This file holds the shell: it reads the command line, the file's headers and the values, and
// writes each answer; the decisions are in the pure files, the platform's part in console_*.cpp.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/answers.h"
#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/file_source.h"
#include "cli/header_messages.h"
#include "cli/input_lines.h"
#include "cli/section_listing.h"
#include "cli/values.h"
#include "pe/pe_headers.h"

namespace {

constexpr unsigned kInputPieceSize = 64 * 1024;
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

void WriteOutputBytes(const char* bytes, uint32_t length) {
  if (g_outputFailure.error == 0 && !WriteStandardOutput(bytes, length)) {
    NoteOutputFailure();
  }
}

void FlushOutput() {
  if (g_outputFailure.error == 0 && !FlushStandardOutput()) {
    NoteOutputFailure();
  }
}

// Every line of output ends so, the answers to --lines too.
constexpr char kLineEnd[] = "\n";

void WriteLine(const OutputLine& line) {
  WriteOutputBytes(line.text, line.length);
  WriteOutputBytes(kLineEnd, sizeof kLineEnd - 1);
}

// A usage error, and where the usage is told.
void ReportUsageError(const char* file, const char* message) {
  if (file != nullptr) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, file, message);
  } else {
    std::fprintf(stderr, "%s: %s\n", kProgramName, message);
  }
  std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgramName);
}

struct Conversions {
  const PeHeaders& header;
  Direction direction;
  bool json;
  ValueOptions options;
  uint64_t failed;
};

OutputLine AnswerLine(Conversions* run, const ValueText& value) {
  const ValueOutcome outcome = ConvertValue(run->header, run->direction, value, run->options);
  if (outcome.status != ValueStatus::Converted) {
    ++run->failed;
  }
  return FormatValueLine(run->header, run->direction, value, outcome, run->json, run->options);
}

void Answer(Conversions* run, const ValueText& value) {
  WriteLine(AnswerLine(run, value));
}

// Standard input in pieces, each given to take: whatever is written is flushed before the program waits
// for more input, so a reader sees each answer before it sends the next value, while a pipe of many
// values still gets its answers in large writes. False after a read error; reading stops early, and
// quietly, once output has failed.
bool ReadPieces(void (*take)(void* context, const char* piece, uint32_t length), void* context) {
  char piece[kInputPieceSize];
  for (;;) {
    FlushOutput();
    if (g_outputFailure.error != 0) {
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
  Conversions* run;
  ValueScanner scanner;
};

void AnswerScannedValues(void* context, const char* piece, uint32_t length) {
  ScannedValues* values = static_cast<ScannedValues*>(context);
  for (uint32_t i = 0; i < length; ++i) {
    if (ScanByte(&values->scanner, piece[i])) {
      Answer(values->run, values->scanner.value);
    }
  }
}

// Values from standard input, separated by white space, answered as they come.
bool AnswerStandardInput(Conversions* run) {
  ScannedValues values = {run, {}};
  const bool read = ReadPieces(AnswerScannedValues, &values);
  if (ScanEnd(&values.scanner)) {
    Answer(run, values.scanner.value);
  }
  return read;
}

OutputLine AnswerLineOf(void* context, const ValueText& value) {
  return AnswerLine(static_cast<Conversions*>(context), value);
}

void WriteOutput(void*, const char* bytes, uint32_t length) {
  WriteOutputBytes(bytes, length);
}

struct FilteredLines {
  LineFilter filter;
  LineWriter* writer;
  LineEvents events;
};

void FilterPiece(void* context, const char* piece, uint32_t length) {
  FilteredLines* lines = static_cast<FilteredLines*>(context);
  FilterLines(&lines->filter, piece, length, lines->events);
  FlushLineWriter(lines->writer);
}

// --lines: standard input line by line, one output line for each.
bool AnswerStandardInputLines(Conversions* run) {
  LineWriter writer = {};
  writer.json = run->json;
  writer.answerContext = run;
  writer.answer = AnswerLineOf;
  writer.sink = {nullptr, WriteOutput};
  writer.lineEnd = kLineEnd;
  writer.lineEndLength = sizeof kLineEnd - 1;
  FilteredLines lines = {};
  lines.writer = &writer;
  lines.filter.decimal = run->options.decimal;
  lines.events = LineWriterEvents(&writer);
  const bool read = ReadPieces(FilterPiece, &lines);
  EndLines(&lines.filter, lines.events);
  return read;
}

// --base, read as the image's addresses are: it has their digits, which only the headers tell. False,
// after the usage error, when it is none.
bool ReadGivenBase(const Arguments& arguments, const PeHeaders& header, ValueOptions* options) {
  if (arguments.base == nullptr) {
    return true;
  }
  char error[kUsageErrorCapacity];
  if (!ReadBase(arguments.base, !header.pe32Plus, &options->base, error, sizeof error)) {
    ReportUsageError(arguments.file, error);
    return false;
  }
  options->rebased = true;
  return true;
}

// The listing reads the long names from the file, which is still open.
int ListSections(const Arguments& arguments, const PeHeaders& header, const ByteSource& file) {
  ValueOptions options = {};
  if (!ReadGivenBase(arguments, header, &options)) {
    return kExitUsageOrFileError;
  }
  SectionListing listing = {};
  if (!PrepareSectionListing(file, header, options.rebased ? &options.base : nullptr, &listing)) {
    std::fprintf(stderr, "%s: %s: not enough memory for its section listing\n", kProgramName, arguments.file);
    return kExitUsageOrFileError;
  }
  const uint32_t lines = SectionListingLineCount(listing, arguments.json);
  for (uint32_t line = 0; line < lines && g_outputFailure.error == 0; ++line) {
    WriteLine(FormatSectionListingLine(listing, line, arguments.json));
  }
  FreeSectionListing(&listing);
  return kExitAllConverted;
}

int AnswerAll(const Arguments& arguments, const PeHeaders& header) {
  Conversions run = {header, arguments.direction, arguments.json, {arguments.decimal, false, 0}, 0};
  if (!ReadGivenBase(arguments, header, &run.options)) {
    return kExitUsageOrFileError;
  }
  bool (*answerInput)(Conversions*) = arguments.lines ? AnswerStandardInputLines : AnswerStandardInput;
  bool inputRead = true;
  if (arguments.valueCount == 0) {
    inputRead = answerInput(&run);
  }
  for (int i = 0; i < arguments.valueCount && g_outputFailure.error == 0; ++i) {
    const char* value = arguments.values[i];
    if (std::strcmp(value, "-") == 0) {
      inputRead = answerInput(&run) && inputRead;
    } else {
      Answer(&run, ValueTextOf(value));
    }
  }
  return inputRead ? ExitStatusFor(run.failed) : kExitUsageOrFileError;
}

int RunArguments(const Arguments& arguments) {
  switch (arguments.action) {
    case Action::Help:
      WriteOutputBytes(kUsageText, static_cast<uint32_t>(std::strlen(kUsageText)));
      return kExitAllConverted;
    case Action::Version: {
      char version[kLineCapacity];
      const int length = std::snprintf(version, sizeof version, "%s %s\n", kProgramName, PEOFFSET_VERSION);
      WriteOutputBytes(version, static_cast<uint32_t>(length));
      return kExitAllConverted;
    }
    case Action::UsageError:
      ReportUsageError(nullptr, arguments.error);
      return kExitUsageOrFileError;
    case Action::Convert:
    case Action::ListSections:
      break;
  }

  FILE* file = OpenForReading(arguments.file);
  if (file == nullptr) {
    // A directory opens on some systems and not on others; either way it is there but cannot be read.
    const char* what = errno == EISDIR ? "cannot read" : "cannot open";
    std::fprintf(stderr, "%s: %s: %s: %s\n", kProgramName, arguments.file, what, std::strerror(errno));
    return kExitUsageOrFileError;
  }
  FileSource state = {};
  const ByteSource source = FileByteSource(file, &state);
  PeHeaders headers = {};
  const HeaderReadResult read = ReadPeHeaders(source, &headers);
  const int readError = errno;
  int status = kExitUsageOrFileError;
  if (read == HeaderReadResult::ReadError) {
    std::fprintf(stderr, "%s: %s: cannot read: %s\n", kProgramName, arguments.file, std::strerror(readError));
  } else if (read != HeaderReadResult::Whole) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, arguments.file, HeaderReadText(read));
  } else if (arguments.action == Action::ListSections) {
    status = ListSections(arguments, headers, source);
  } else {
    // The file is closed before the first value is converted: only its headers are needed.
    std::fclose(file);
    file = nullptr;
    status = AnswerAll(arguments, headers);
  }
  if (file != nullptr) {
    std::fclose(file);
  }
  FreePeHeaders(&headers);
  return status;
}

}  // namespace

int RunCompanion(int argc, const char* const* argv) {
  // Answers go out in large writes; the program flushes them itself whenever it is about to wait for
  // input, and at its end. The C library's own buffer for a pipe is a page.
  // From the heap, not a static array: MinGW stores a zero-filled static in the exe's data, 64 KiB of
  // file for nothing. It serves until the process ends. Without it, stdout keeps its own buffer.
  g_outputBuffer = static_cast<char*>(std::malloc(kOutputBufferSize));
  if (g_outputBuffer != nullptr) {
    std::setvbuf(stdout, g_outputBuffer, _IOFBF, kOutputBufferSize);
  }
  const char** values =
      static_cast<const char**>(std::calloc(static_cast<size_t>(argc) + 1, sizeof(const char*)));
  if (values == nullptr) {
    std::fprintf(stderr, "%s: not enough memory for the command line\n", kProgramName);
    return kExitUsageOrFileError;
  }
  const Arguments arguments = ParseArguments(argc, argv, values);
  int status = RunArguments(arguments);
  std::free(values);
  FlushOutput();
  // A reader that closed the pipe early has taken what it wanted: the program ends as quietly as any
  // filter, with the status of what it did. Any other failed write is a failure of its own.
  if (g_outputFailure.error != 0 && !g_outputFailure.readerGone) {
    std::fprintf(stderr, "%s: standard output: %s\n", kProgramName, std::strerror(g_outputFailure.error));
    status = kExitUsageOrFileError;
  }
  return status;
}
