// peoffset-cli: converts raw file offsets of a PE image to addresses and back, in bulk, on the PE reader's
// mapping. This file holds the shell: it reads the command line, opens the file and reads its headers,
// and hands the work to the listing or to a run of conversions over the values; standard output is
// cli/output.h's, standard input cli/input_pump.h's, the decisions are in the pure files and the
// platform's part in console_*.cpp.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/conversion_run.h"
#include "cli/file_cache.h"
#include "cli/file_source.h"
#include "cli/files_run.h"
#include "cli/header_messages.h"
#include "cli/image_names.h"
#include "cli/input_pump.h"
#include "cli/output.h"
#include "cli/printer.h"
#include "cli/run_lookups.h"
#include "cli/section_listing.h"
#include "cli/values.h"
#include "pe/exports.h"
#include "pe/mapped_layout.h"
#include "pe/pe_headers.h"

namespace {

// A usage error, and where the usage is told.
void ReportUsageError(const char* file, const char* message) {
  if (file != nullptr) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, file, message);
  } else {
    std::fprintf(stderr, "%s: %s\n", kProgramName, message);
  }
  std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgramName);
}

// --base, read as the image's addresses are: it has their digits, which only the headers tell. False,
// after the usage error, when it is none.
bool ReadGivenBase(const Arguments& arguments, const PeHeaders& headers, ValueOptions* options) {
  if (arguments.base == nullptr) {
    return true;
  }
  char error[kUsageErrorCapacity];
  if (!ReadBase(arguments.base, !headers.pe32Plus, &options->base, error, sizeof error)) {
    ReportUsageError(arguments.file, error);
    return false;
  }
  options->rebased = true;
  return true;
}

// The listing reads the long names from the file, which is still open.
int ListSections(const Arguments& arguments, const Printer& printer, const PeHeaders& headers,
                 const ByteSource& file) {
  ValueOptions options = {};
  if (!ReadGivenBase(arguments, headers, &options)) {
    return kExitUsageOrFileError;
  }
  SectionListing listing = {};
  if (!PrepareSectionListing(file, headers, options.rebased ? &options.base : nullptr, &listing)) {
    std::fprintf(stderr, "%s: %s: not enough memory for its section listing\n", kProgramName, arguments.file);
    return kExitUsageOrFileError;
  }
  const uint32_t lines = printer.listingLineCount(listing);
  for (uint32_t line = 0; line < lines && !OutputHasFailed(); ++line) {
    WriteOutputLine(printer.listingLine(listing, line));
  }
  FreeSectionListing(&listing);
  return kExitAllConverted;
}

// A FILE's export directory that gives no table: one note, and no answer names an export.
void NoteExportsUnread(const char* file, ExportReadResult read) {
  std::fprintf(stderr, "%s: %s: --exports: %s (%s); no answer names an export\n", kProgramName, file,
               ExportNoteText(read), ExportReadWord(read));
}

// What --structure and --exports read of the file, once, before it is closed; a directory that gives no
// table gives one note, and no answer names an export. --mapped reads the export directory at its RVAs.
void ReadLookups(const Arguments& arguments, const PeHeaders& headers, const ByteSource& file,
                 ExportTable* table, AnswerLookups* lookups) {
  const ExportReadResult read = ReadRunLookups(
      file, headers, {arguments.structure, arguments.exports, arguments.mapped}, table, lookups);
  if (read != ExportReadResult::Read) {
    NoteExportsUnread(arguments.file, read);
  }
}

// The one warning of a file that the headers show to be laid out as mapped, read without --mapped.
void WarnOfMappedLayout(const char* file, bool mapped, const PeHeaders& headers) {
  if (!mapped && LaidOutAsMapped(headers, headers.sectionAlignment)) {
    std::fprintf(stderr,
                 "%s: %s: warning: laid out as the loader maps it (a memory dump?): the file is SizeOfImage "
                 "long and the raw data end before it; the answers read it as on disk, --mapped reads "
                 "it as mapped\n",
                 kProgramName, file);
  }
}

// names: the entries' names, long ones read from FILE while it is open, and the module's.
int AnswerAll(const Arguments& arguments, const Printer& printer, const PeHeaders& headers,
              const AnswerLookups& lookups, ImageNames* names) {
  ConversionRun run = {
      headers, arguments.direction, {arguments.decimal, false, 0, nullptr, arguments.mapped}, printer, 0,
      lookups};
  if (!ReadGivenBase(arguments, headers, &run.options)) {
    return kExitUsageOrFileError;
  }
  run.options.names = names;
  bool (*answerInput)(ConversionRun*) = arguments.lines ? AnswerInputLines : AnswerInputValues;
  bool inputRead = true;
  if (arguments.valueCount == 0) {
    inputRead = answerInput(&run);
  }
  for (int i = 0; i < arguments.valueCount && !OutputHasFailed(); ++i) {
    const char* value = arguments.values[i];
    if (std::strcmp(value, "-") == 0) {
      inputRead = answerInput(&run) && inputRead;
    } else {
      WriteOutputLine(AnswerValue(&run, ValueTextOf(value)));
    }
  }
  return inputRead ? ExitStatusFor(run.failed) : kExitUsageOrFileError;
}

// --files: the reader of a named file's headers, as FILE's are read; the file is closed once they are.
void ReadNamedFile(void*, CachedFile* file) {
  FILE* opened = OpenForReading(file->path);
  if (opened == nullptr) {
    JudgeFileRead(file, false, HeaderReadResult::ReadError, errno);
    return;
  }
  FileSource state = {};
  // The long names are read while the file is open, and kept with its headers; errno is the header
  // reader's when it failed, as no name is read then.
  const HeaderReadResult read = ReadFileHeadersAndNames(file, FileByteSource(opened, &state));
  const int readError = errno;
  std::fclose(opened);
  JudgeFileRead(file, true, read, readError);
  // Each file that is read says, as FILE does, that it gives no export table or looks like a dump.
  if (file->usable) {
    if (file->wanted.exports && file->exportsRead != ExportReadResult::Read) {
      NoteExportsUnread(file->path, file->exportsRead);
    }
    WarnOfMappedLayout(file->path, file->wanted.mapped, file->headers);
  }
}

int AnswerFiles(const Arguments& arguments, const Printer& printer) {
  FileCache cache;
  if (!StartFileCache(&cache, kCachedFileCount, kCachedFileBytes)) {
    std::fprintf(stderr, "%s: not enough memory for --files\n", kProgramName);
    return kExitUsageOrFileError;
  }
  LineWriter writer(printer, {nullptr, nullptr}, OutputSink());
  FilesRun run = {arguments.direction,
                  arguments.decimal,
                  arguments.base,
                  {arguments.structure, arguments.exports, arguments.mapped},
                  printer,
                  &cache,
                  {nullptr, ReadNamedFile},
                  &writer,
                  0};
  const bool read = AnswerInputFiles(&run);
  FreeFileCache(&cache);
  return read ? ExitStatusFor(run.failed) : kExitUsageOrFileError;
}

int RunArguments(const Arguments& arguments, const Printer& printer) {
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
  if (arguments.files) {
    return AnswerFiles(arguments, printer);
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
    status = ListSections(arguments, printer, headers, source);
  } else {
    // The file is closed before the first value is converted, once what --structure and --exports read
    // of it has been read, unless an entry is named /N: then it stays open for the long names, each read
    // the first time an answer needs it. A file that cannot seek cannot go back to its string table, and
    // its /N stay as they are.
    WarnOfMappedLayout(arguments.file, arguments.mapped, headers);
    ExportTable exports = {};
    AnswerLookups lookups = {};
    ReadLookups(arguments, headers, source, &exports, &lookups);
    // Each export's name is escaped once for the run, where they fit in the bound.
    ExportNameTexts exportNames = {nullptr, nullptr};
    if (lookups.exportTable != nullptr && MakeExportNameTexts(exports, &exportNames)) {
      lookups.exportNames = &exportNames;
    }
    const bool longNames = state.seekable && HasLongNameFields(headers);
    if (!longNames) {
      std::fclose(file);
      file = nullptr;
    }
    ImageNames names = ImageNamesOf(&headers, longNames ? &source : nullptr, arguments.file);
    names.keepsShown = true;
    status = AnswerAll(arguments, printer, headers, lookups, &names);
    FreeImageNames(&names);
    FreeExportNameTexts(&exportNames);
    FreeExportTable(&exports);
  }
  if (file != nullptr) {
    std::fclose(file);
  }
  FreePeHeaders(&headers);
  return status;
}

}  // namespace

int RunCompanion(int argc, const char* const* argv) {
  StartOutput();
  const char** values =
      static_cast<const char**>(std::calloc(static_cast<size_t>(argc) + 1, sizeof(const char*)));
  if (values == nullptr) {
    std::fprintf(stderr, "%s: not enough memory for the command line\n", kProgramName);
    return kExitUsageOrFileError;
  }
  const Arguments arguments = ParseArguments(argc, argv, values);
  // The output's form, chosen once.
  int status = RunArguments(arguments, PrinterFor(arguments.json));
  std::free(values);
  if (!FinishOutput()) {
    status = kExitUsageOrFileError;
  }
  return status;
}
