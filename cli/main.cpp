// peoffset-cli: converts raw file offsets of a PE image to addresses and back, in bulk, on the engine's
// mapping. This file holds the shell: it reads the command line, the file's headers and the values, and
// writes each answer; the decisions are in the pure files, the platform's part in console_*.cpp.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "answers.h"
#include "arguments.h"
#include "console.h"
#include "header_file.h"
#include "header_image.h"
#include "section_listing.h"
#include "values.h"

namespace {

constexpr unsigned kInputPieceSize = 64 * 1024;

void WriteLine(const OutputLine& line) {
  WriteStandardOutput(line.text, line.length);
  WriteStandardOutput("\n", 1);
}

struct Conversions {
  const HeaderImage& header;
  Direction direction;
  bool json;
  uint64_t failed;
};

void Answer(Conversions* run, const ValueText& value) {
  const ValueOutcome outcome = ConvertValue(run->header, run->direction, value);
  if (outcome.status != ValueStatus::Converted) {
    ++run->failed;
  }
  WriteLine(FormatValueLine(run->header, run->direction, value, outcome, run->json));
}

// Values from standard input, answered as they come: whatever is written is flushed before the program
// waits for more input, so a reader sees each answer before it sends the next value, while a pipe of
// many values still gets its answers in large writes.
bool AnswerStandardInput(Conversions* run) {
  char piece[kInputPieceSize];
  ValueScanner scanner = {};
  for (;;) {
    std::fflush(stdout);
    const long got = ReadStandardInput(piece, sizeof piece);
    if (got < 0) {
      std::fprintf(stderr, "%s: standard input: %s\n", kProgramName, std::strerror(errno));
      return false;
    }
    if (got == 0) {
      break;
    }
    for (long i = 0; i < got; ++i) {
      if (ScanByte(&scanner, piece[i])) {
        Answer(run, scanner.value);
      }
    }
  }
  if (ScanEnd(&scanner)) {
    Answer(run, scanner.value);
  }
  return true;
}

int AnswerAll(const Arguments& arguments, const HeaderImage& header) {
  if (arguments.action == Action::ListSections) {
    for (uint32_t line = 0; line < SectionListingLineCount(header); ++line) {
      WriteLine(FormatSectionListingLine(header, line));
    }
    return kExitAllConverted;
  }
  Conversions run = {header, arguments.direction, arguments.json, 0};
  bool inputRead = true;
  if (arguments.valueCount == 0) {
    inputRead = AnswerStandardInput(&run);
  }
  for (int i = 0; i < arguments.valueCount; ++i) {
    const char* value = arguments.values[i];
    if (std::strcmp(value, "-") == 0) {
      inputRead = AnswerStandardInput(&run) && inputRead;
    } else {
      Answer(&run, ValueTextOf(value));
    }
  }
  return inputRead ? ExitStatusFor(run.failed) : kExitUsageOrFileError;
}

int RunArguments(const Arguments& arguments) {
  switch (arguments.action) {
    case Action::Help:
      std::fputs(kUsageText, stdout);
      return kExitAllConverted;
    case Action::Version:
      std::printf("%s %s\n", kProgramName, PEOFFSET_VERSION);
      return kExitAllConverted;
    case Action::UsageError:
      std::fprintf(stderr, "%s: %s\n", kProgramName, arguments.error);
      return kExitUsageOrFileError;
    case Action::Convert:
    case Action::ListSections:
      break;
  }

  FILE* file = OpenForReading(arguments.file);
  if (file == nullptr) {
    std::fprintf(stderr, "%s: %s: cannot open: %s\n", kProgramName, arguments.file, std::strerror(errno));
    return kExitUsageOrFileError;
  }
  HeaderBytes headers = {nullptr, 0};
  const HeaderReadResult read = ReadHeaders(file, &headers);
  const int readError = errno;
  // The file is closed before the first value is converted: only its headers are needed.
  std::fclose(file);

  int status = kExitUsageOrFileError;
  const HeaderVerdict verdict = JudgeHeaders(headers.bytes, headers.length);
  if (read == HeaderReadResult::ReadError) {
    std::fprintf(stderr, "%s: %s: cannot read: %s\n", kProgramName, arguments.file, std::strerror(readError));
  } else if (read == HeaderReadResult::OutOfMemory) {
    std::fprintf(stderr, "%s: %s: not enough memory for its headers\n", kProgramName, arguments.file);
  } else if (verdict != HeaderVerdict::Whole) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, arguments.file, HeaderVerdictText(verdict));
  } else {
    status = AnswerAll(arguments, HeaderImageOver(headers.bytes, headers.length));
  }
  std::free(headers.bytes);
  std::fflush(stdout);
  return status;
}

}  // namespace

int RunCompanion(int argc, const char* const* argv) {
  const char** values =
      static_cast<const char**>(std::calloc(static_cast<size_t>(argc) + 1, sizeof(const char*)));
  if (values == nullptr) {
    std::fprintf(stderr, "%s: not enough memory for the command line\n", kProgramName);
    return kExitUsageOrFileError;
  }
  const Arguments arguments = ParseArguments(argc, argv, values);
  const int status = RunArguments(arguments);
  std::free(values);
  return status;
}
