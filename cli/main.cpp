// peoffset-cli: converts raw file offsets of a PE image to addresses and back, in bulk, on the engine's
// mapping. This file holds the thin shell: the file and standard input and output, and the entry point.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "arguments.h"
#include "header_file.h"
#include "header_image.h"
#include "values.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr char kProgramName[] = "peoffset-cli";
constexpr unsigned kInputPieceSize = 64 * 1024;

FILE* OpenForReading(const char* name);
long ReadStandardInput(char* buffer, unsigned capacity);

void WriteLine(const OutputLine& line) {
  std::fwrite(line.text, 1, line.length, stdout);
  std::fputc('\n', stdout);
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

int Run(int argc, const char* const* argv) {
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

#ifdef _WIN32

// Names and values reach the program as UTF-8, whatever the ANSI code page, so that any file name opens.
char* ToUtf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  char* utf8 = static_cast<char*>(std::malloc(size > 0 ? size : 1));
  if (utf8 != nullptr) {
    utf8[0] = '\0';
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, size, nullptr, nullptr);
  }
  return utf8;
}

FILE* OpenForReading(const char* name) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
  wchar_t* wide = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * (size > 0 ? size : 1)));
  if (wide == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  wide[0] = L'\0';
  MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, size);
  FILE* file = _wfopen(wide, L"rb");
  std::free(wide);
  return file;
}

long ReadStandardInput(char* buffer, unsigned capacity) {
  return _read(0, buffer, capacity);
}

#else

FILE* OpenForReading(const char* name) {
  return std::fopen(name, "rb");
}

long ReadStandardInput(char* buffer, unsigned capacity) {
  return static_cast<long>(read(0, buffer, capacity));
}

#endif

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** wideArgv) {
  char** argv = static_cast<char**>(std::calloc(static_cast<size_t>(argc) + 1, sizeof(char*)));
  bool converted = argv != nullptr;
  for (int i = 0; converted && i < argc; ++i) {
    argv[i] = ToUtf8(wideArgv[i]);
    converted = argv[i] != nullptr;
  }
  const int status = converted ? Run(argc, argv) : kExitUsageOrFileError;
  if (!converted) {
    std::fprintf(stderr, "%s: not enough memory for the command line\n", kProgramName);
  }
  for (int i = 0; argv != nullptr && i < argc; ++i) {
    std::free(argv[i]);
  }
  std::free(argv);
  return status;
}
#else
int main(int argc, char** argv) {
  return Run(argc, argv);
}
#endif
