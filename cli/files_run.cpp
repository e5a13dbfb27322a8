#include "cli/files_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/arguments.h"
#include "cli/conversion_run.h"
#include "cli/header_messages.h"
#include "cli/words.h"

namespace {

// A line's start, its path escaped and its answer, fits where the line writer holds it.
static_assert(6 * kLineStartCapacity + 2 * kLineCapacity <= kFormedStartCapacity, "a formed start fits");

FilesRun* RunOf(void* context) {
  return static_cast<FilesRun*>(context);
}

// The code of a file whose headers cannot be used, for JSON readers: it never changes with the wording.
const char* HeaderReadCode(HeaderReadResult result) {
  switch (result) {
    case HeaderReadResult::NoMzSignature:
    case HeaderReadResult::NoPeSignature:
      return WordOf(FileCode::NotPe);
    case HeaderReadResult::CutShort:
      return WordOf(FileCode::CutShort);
    case HeaderReadResult::TablePast4GiB:
      return WordOf(FileCode::TablePast4GiB);
    case HeaderReadResult::OutOfMemory:
      return WordOf(FileCode::OutOfMemory);
    case HeaderReadResult::ReadError:
      return WordOf(FileCode::CannotRead);
    case HeaderReadResult::Whole:
      break;
  }
  return "";
}

void Fail(CachedFile* file, const char* code, const char* reason) {
  file->usable = false;
  file->code = code;
  std::snprintf(file->reason, sizeof file->reason, "%s", reason);
}

// The reader's verdict, then --base against the file's addresses: 8 digits for a PE32 image.
void LoadAndJudge(void* context, CachedFile* file) {
  FilesRun* run = RunOf(context);
  file->wanted = run->wanted;
  run->reader.load(run->reader.context, file);
  file->options = {run->decimal, false, 0, nullptr, run->wanted.mapped};
  if (!file->usable || run->base == nullptr) {
    return;
  }
  char error[kUsageErrorCapacity];
  if (ReadBase(run->base, !file->headers.pe32Plus, &file->options.base, error, sizeof error)) {
    file->options.rebased = true;
    return;
  }
  FreeReadParts(file);
  Fail(file, WordOf(FileCode::BaseTooLong), error);
}

// An answer that the file gives each of its lines, whatever the value.
OutputLine FileErrorAnswer(const Printer& printer, const ValueText& value, const char* code,
                           const char* reason) {
  AnswerWords words = {};
  words.value = &value;
  words.converted = false;
  std::snprintf(words.reason, sizeof words.reason, "%s", reason);
  words.code = code;
  words.place = nullptr;
  words.placeLink = nullptr;
  return printer.answer(words);
}

// The answer to a line's value: its file's, or the reason why the file gives none.
OutputLine FileLineAnswer(FilesRun* run, const char* path, uint32_t pathLength, bool pathCut,
                          const ValueText& value) {
  if (pathCut) {
    char reason[kReasonCapacity];
    std::snprintf(reason, sizeof reason, "path too long (its rule line passes %u bytes)",
                  static_cast<unsigned>(kLineStartCapacity));
    ++run->failed;
    return FileErrorAnswer(run->printer, value, WordOf(FileCode::PathTooLong), reason);
  }
  const CachedFile* file = FileNamed(run->cache, path, pathLength, {run, LoadAndJudge});
  if (!file->usable) {
    ++run->failed;
    return FileErrorAnswer(run->printer, value, file->code, file->reason);
  }
  // Every name this file's answers show was read before it was closed: the copy reads no file.
  ImageNames names = file->names;
  ValueOptions options = file->options;
  options.names = &names;
  // A run that asks for neither --structure nor --exports reads no file's lookups, which lie in a cache
  // line of their own: all of them ask for nothing.
  static const AnswerLookups kNoLookups = {};
  const bool looksUp = run->wanted.structure || run->wanted.exports;
  ConversionRun conversions = {
      file->headers, run->direction, options, run->printer, 0, looksUp ? file->lookups : kNoLookups};
  const OutputLine answer = AnswerValue(&conversions, value);
  run->failed += conversions.failed;
  return answer;
}

void AnswerFileLine(void* context, const char* path, uint32_t pathLength, bool pathCut,
                    const ValueText& value) {
  FilesRun* run = RunOf(context);
  // Made in place: a line is 1 KiB, and a copy of it per line would show.
  const OutputLine answer = FileLineAnswer(run, path, pathLength, pathCut, value);
  run->printer.startFileAnswer(path, pathLength, pathCut, answer, StartFormedLine(run->writer));
}

void PassOther(void* context) {
  LineWriter* writer = RunOf(context)->writer;
  LineWriterEvents(writer).other(writer);
}

void PassText(void* context, const char* bytes, uint32_t length) {
  LineWriter* writer = RunOf(context)->writer;
  LineWriterEvents(writer).text(writer, bytes, length);
}

void PassEnd(void* context) {
  LineWriter* writer = RunOf(context)->writer;
  LineWriterEvents(writer).end(writer);
}

}  // namespace

FileLineEvents FilesRunEvents(FilesRun* run) {
  return {run, AnswerFileLine, PassOther, PassText, PassEnd};
}

HeaderReadResult ReadFileHeadersAndNames(CachedFile* file, const ByteSource& source) {
  const HeaderReadResult read = ReadPeHeaders(source, &file->headers);
  file->names = ImageNamesOf(&file->headers, nullptr, file->path);
  file->exportsRead = ExportReadResult::Read;
  if (read == HeaderReadResult::Whole) {
    file->exportsRead = ReadRunLookups(source, file->headers, file->wanted, &file->exports, &file->lookups);
  }
  if (read == HeaderReadResult::Whole && source.size != kUnknownSourceSize &&
      HasLongNameFields(file->headers)) {
    file->names.source = &source;
    ReadEveryLongName(&file->names);
    file->names.source = nullptr;
  }
  if (read == HeaderReadResult::Whole) {
    KeepEveryShownName(&file->names);
  }
  return read;
}

void JudgeFileRead(CachedFile* file, bool opened, HeaderReadResult result, int error) {
  char reason[kReasonCapacity];
  if (!opened) {
    // A directory opens on some systems and not on others; either way it is there but cannot be read.
    const bool directory = error == EISDIR;
    std::snprintf(reason, sizeof reason, "%s: %s", directory ? "cannot read" : "cannot open",
                  std::strerror(error));
    Fail(file, WordOf(directory ? FileCode::CannotRead : FileCode::CannotOpen), reason);
  } else if (result == HeaderReadResult::ReadError) {
    std::snprintf(reason, sizeof reason, "cannot read: %s", std::strerror(error));
    Fail(file, HeaderReadCode(result), reason);
  } else if (result != HeaderReadResult::Whole) {
    Fail(file, HeaderReadCode(result), HeaderReadText(result));
  } else {
    file->usable = true;
  }
}
