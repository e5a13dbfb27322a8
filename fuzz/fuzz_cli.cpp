// Fuzz target: the companion's path, from a file's bytes and what standard input holds to every line it
// writes. The headers are read as the companion reads them (ReadPeHeaders over memory, and over sources
// that hold the reader to its contract) and judged and measured against the reference reading
// (pe_reference.h). Then every value of standard input is scanned, both as values between white space and
// line by line (--lines), hexadecimal and decimal, and converted in every direction with ImageBase and
// with --base, together with the edges of every section and of the headers, the file and the image; each
// answer is written as a plain line and as JSON. The section listing is written both ways too. Every
// line must be the one that the reference reading of the companion's rules (cli_reference.h) gives, and
// every JSON line must pass the tests' strict reader (tests/support/json_line.h); the JSON lines are also
// kept for the check against the companion's schema (tests/support/json_record.h).
//
// Those 40 ways (the 24 and, with --structure and --exports, on disk and mapped, 16 more) cost 40 times
// one: the corpus replay runs them all for every input, and a libFuzzer run
// (which calls LLVMFuzzerInitialize) runs the one way the input chooses, so that it makes 10 million
// executions in an hour rather than a night, and mutates the way as it mutates the rest.
//
// Input layout: see cli_input_layout.h.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/conversion_run.h"
#include "cli/file_cache.h"
#include "cli/file_lines.h"
#include "cli/files_run.h"
#include "cli/header_messages.h"
#include "cli/image_names.h"
#include "cli/input_lines.h"
#include "cli/output_line.h"
#include "cli/printer.h"
#include "cli/run_lookups.h"
#include "cli/section_listing.h"
#include "cli/values.h"
#include "fuzz/cli_input_layout.h"
#include "fuzz/cli_reference.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/pe_reference.h"
#include "pe/exports.h"
#include "pe/pe_headers.h"
#include "pe/value_place.h"
#include "tests/support/json_line.h"
#include "tests/support/json_record.h"

namespace {

using cli_reference::Dir;
using cli_reference::Members;
using reference::From;

// Standard input goes to the line filter in 32-bit lengths.
constexpr size_t kMaxInputLength = 0xFFFFFFFF;
// The listing's reference sweeps every entry against the earlier ones; past this many it is left out.
constexpr size_t kMaxEntriesForListing = 4096;
// The NAME+HEX edges are written for this many entries' names at most.
constexpr size_t kMaxNamedEntries = 64;
constexpr char kLineEnd = '\n';

// Set by libFuzzer's initialisation: a fuzzing run checks one way per execution, the corpus replay all.
bool g_oneWayPerInput = false;

struct Input {
  std::vector<uint8_t> file;  // its own buffer of exactly its length, so that a read past it is caught
  std::string standardInput;
  size_t pieceSize;  // the size of each read of standard input; 0: one read
  uint8_t way;       // the way values are run when only one is (kCliWay* bits)
  uint64_t base;     // --base
};

uint64_t ByteAt(const uint8_t* data, size_t size, size_t at) {
  return at < size ? data[at] : 0;
}

Input SplitInput(const uint8_t* data, size_t size) {
  Input in = {};
  const size_t fileLength = ByteAt(data, size, kCliFileLengthAt) | ByteAt(data, size, kCliFileLengthAt + 1)
                                                                       << 8;
  in.pieceSize = ByteAt(data, size, kCliPieceSizeAt);
  in.way = static_cast<uint8_t>(ByteAt(data, size, kCliWayAt));
  for (size_t i = 0; i < kCliBaseSize; ++i) {
    in.base |= ByteAt(data, size, kCliBaseAt + i) << (8 * i);
  }
  const size_t fileStart = std::min(kCliFileStart, size);
  const size_t fileEnd = fileStart + std::min(fileLength, size - fileStart);
  in.file.assign(data + fileStart, data + fileEnd);
  in.standardInput.assign(reinterpret_cast<const char*>(data) + fileEnd, size - fileEnd);
  return in;
}

// --- The headers.

// A source over the file that holds a reader to its word: no byte asked for at or past a size it was told
// and, for the header reader, no byte read twice and none behind one read, so that a pipe, which stands
// where the bytes it gave ended, serves. It counts the reads, notes how far they asked, and fails every
// read from a chosen one on, as a file or a pipe can.
struct CheckedSource {
  const std::vector<uint8_t>* file;
  bool sizeKnown;
  bool inOrder;
  uint32_t failFrom;  // the first read that fails, counted from 1; 0: none does
  uint32_t reads;
  uint64_t next;      // the first byte not read yet
  uint64_t furthest;  // the end of the furthest read asked for
};

bool ReadChecked(void* context, uint64_t offset, uint8_t* buffer, uint32_t length, uint32_t* got) {
  CheckedSource* source = static_cast<CheckedSource*>(context);
  const uint64_t size = source->file->size();
  Require(!source->inOrder || offset >= source->next,
          "the header reader reads each byte once, going forward");
  Require(!source->sizeKnown || offset + length <= size, "no byte is asked for past the source's size");
  ++source->reads;
  source->furthest = std::max(source->furthest, offset + length);
  if (source->failFrom != 0 && source->reads >= source->failFrom) {
    return false;
  }
  const uint64_t available = offset < size ? size - offset : 0;
  *got = static_cast<uint32_t>(std::min<uint64_t>(available, length));
  if (*got > 0) {
    std::memcpy(buffer, source->file->data() + offset, *got);
  }
  source->next = offset + *got;
  return true;
}

CheckedSource SourceOver(const Input& in, bool sizeKnown, bool inOrder, uint32_t failFrom) {
  return {&in.file, sizeKnown, inOrder, failFrom, 0, 0, 0};
}

ByteSource ByteSourceOf(CheckedSource* checked) {
  return {checked, checked->sizeKnown ? checked->file->size() : kUnknownSourceSize, ReadChecked};
}

HeaderReadResult ResultOf(reference::Verdict verdict) {
  switch (verdict) {
    case reference::Verdict::Whole:
      return HeaderReadResult::Whole;
    case reference::Verdict::NoMzSignature:
      return HeaderReadResult::NoMzSignature;
    case reference::Verdict::NoPeSignature:
      return HeaderReadResult::NoPeSignature;
    case reference::Verdict::CutShort:
      return HeaderReadResult::CutShort;
    case reference::Verdict::TablePast4GiB:
      return HeaderReadResult::TablePast4GiB;
  }
  return HeaderReadResult::ReadError;
}

void CheckEntry(const SectionHeader& actual, const reference::Entry& expected) {
  Require(std::memcmp(actual.name, expected.name, reference::kNameSize) == 0, "an entry's name field");
  Require(actual.virtualSize == expected.virtualSize && actual.virtualAddress == expected.virtualAddress &&
              actual.sizeOfRawData == expected.sizeOfRawData &&
              actual.pointerToRawData == expected.pointerToRawData,
          "an entry's sizes and places");
  Require(actual.pointerToRelocations == expected.pointerToRelocations &&
              actual.pointerToLinenumbers == expected.pointerToLinenumbers &&
              actual.numberOfRelocations == expected.numberOfRelocations &&
              actual.numberOfLinenumbers == expected.numberOfLinenumbers &&
              actual.characteristics == expected.characteristics,
          "an entry's other fields");
}

// The verdict, its message, and on Whole every field the companion uses and where the headers end.
void CheckJudgement(HeaderReadResult result, const PeHeaders& actual, const reference::Headers& expected,
                    uint64_t fileSize) {
  if (result != ResultOf(expected.verdict)) {
    std::fprintf(stderr, "ReadPeHeaders: %d, the reference: %d\n", static_cast<int>(result),
                 static_cast<int>(ResultOf(expected.verdict)));
  }
  Require(result == ResultOf(expected.verdict), "ReadPeHeaders' verdict");
  if (result != HeaderReadResult::Whole) {
    Require(actual.sections == nullptr, "no entries unless the headers are whole");
    RequireSameText(HeaderReadText(result), cli_reference::VerdictText(expected.verdict),
                    "the message of a file that cannot be used");
    return;
  }
  Require(actual.fileSize == fileSize, "the file's size");
  Require(actual.table.lfanew == expected.lfanew &&
              actual.table.optionalHeaderSize == expected.optionalHeaderSize &&
              actual.table.start == expected.tableStart && actual.table.count == expected.count,
          "where the section table lies");
  Require(actual.pe32Plus == expected.pe32Plus, "PE32 or PE32+");
  Require(actual.imageBase == expected.imageBase, "ImageBase");
  Require(actual.sizeOfImage == expected.sizeOfImage, "SizeOfImage");
  Require(actual.sizeOfHeaders == expected.sizeOfHeaders, "SizeOfHeaders");
  Require(
      actual.sectionAlignment == expected.sectionAlignment && actual.fileAlignment == expected.fileAlignment,
      "SectionAlignment and FileAlignment");
  Require(actual.standardFieldsEnd == expected.standardFieldsEnd &&
              actual.directoriesStart == expected.directoriesStart,
          "where the optional header's standard and Windows-specific fields end");
  Require(actual.numberOfRvaAndSizes == expected.numberOfRvaAndSizes &&
              actual.directoryCount == expected.directoryCount,
          "NumberOfRvaAndSizes and the directories read");
  for (uint32_t i = 0; i < kMaxDataDirectories; ++i) {
    const bool counted = i < expected.directoryCount;
    Require(actual.directories[i].virtualAddress == (counted ? expected.directoryAddress[i] : 0) &&
                actual.directories[i].size == (counted ? expected.directorySize[i] : 0),
            "a data directory");
  }
  Require(actual.pointerToSymbolTable == expected.pointerToSymbolTable &&
              actual.numberOfSymbols == expected.numberOfSymbols,
          "where the symbols lie");
  Require((actual.sections == nullptr) == (expected.count == 0), "entries exactly when the table has some");
  for (size_t i = 0; i < expected.entries.size(); ++i) {
    CheckEntry(actual.sections[i], expected.entries[i]);
  }
  Require(HeadersEnd(actual) == reference::HeadersEnd(expected), "HeadersEnd");
}

// The same reading through a source that checks the reader, told the file's size or not (a pipe): the
// same verdict and fields, and on Whole no byte asked for past the headers' reach and the optional
// header's fields up to the data directories counted (or the DOS header).
// Then the reading again for each of its reads failing: a read error, and no entries held.
void CheckReaderContract(const Input& in, const reference::Headers& expected, bool sizeKnown) {
  CheckedSource checked = SourceOver(in, sizeKnown, true, 0);
  PeHeaders headers = {};
  const HeaderReadResult result = ReadPeHeaders(ByteSourceOf(&checked), &headers);
  CheckJudgement(result, headers, expected, sizeKnown ? in.file.size() : kUnknownSourceSize);
  if (result == HeaderReadResult::Whole) {
    Require(checked.furthest <= std::max(reference::ReadExtent(expected), reference::kDosHeaderSize),
            "the header reader asks for nothing past the headers");
  }
  FreePeHeaders(&headers);
  for (uint32_t failing = 1; failing <= checked.reads; ++failing) {
    CheckedSource failed = SourceOver(in, sizeKnown, true, failing);
    Require(ReadPeHeaders(ByteSourceOf(&failed), &headers) == HeaderReadResult::ReadError &&
                headers.sections == nullptr,
            "a failed read of the headers is a read error, with no entries held");
  }
}

LongNameResult LongNameResultOf(reference::LongName::Kind kind) {
  switch (kind) {
    case reference::LongName::NotLong:
      return LongNameResult::NotLong;
    case reference::LongName::Found:
      return LongNameResult::Found;
    case reference::LongName::OutsideTable:
      return LongNameResult::OutsideTable;
  }
  return LongNameResult::ReadError;
}

// Each entry's long name as the reference reads it; and again for each of its reads failing.
void CheckLongNames(const Input& in, const PeHeaders& headers, const reference::Headers& expected) {
  for (size_t i = 0; i < expected.entries.size(); ++i) {
    const reference::LongName name = reference::ReadLongName(in.file.data(), in.file.size(), expected,
                                                             expected.entries[i], kLongNameCapacity);
    uint8_t bytes[kLongNameCapacity];
    uint32_t length = 0;
    bool cut = false;
    CheckedSource checked = SourceOver(in, true, false, 0);
    const LongNameResult result = ReadLongSectionName(ByteSourceOf(&checked), headers, headers.sections[i],
                                                      bytes, kLongNameCapacity, &length, &cut);
    Require(result == LongNameResultOf(name.kind), "whether a name is long, and found in the string table");
    if (result == LongNameResult::Found) {
      Require(std::vector<uint8_t>(bytes, bytes + length) == name.bytes && cut == name.cut, "a long name");
    }
    for (uint32_t failing = 1; failing <= checked.reads; ++failing) {
      CheckedSource failed = SourceOver(in, true, false, failing);
      Require(ReadLongSectionName(ByteSourceOf(&failed), headers, headers.sections[i], bytes,
                                  kLongNameCapacity, &length, &cut) == LongNameResult::ReadError,
              "a failed read of a long name is a read error");
    }
  }
}

// --- JSON lines.

bool SameMember(const JsonMember& actual, const cli_reference::Member& expected) {
  switch (expected.kind) {
    case cli_reference::Member::String:
      return actual.isString && actual.text == expected.text;
    case cli_reference::Member::Number:
      return !actual.isString && !actual.isBoolean && actual.number == expected.number;
    case cli_reference::Member::Boolean:
      return actual.isBoolean && actual.number == expected.number;
    case cli_reference::Member::Bytes: {
      std::string decoded;
      return actual.isString && cli_reference::DecodeBase64(actual.text, &decoded) &&
             decoded == expected.text;
    }
    case cli_reference::Member::Array:
      return actual.isArray && actual.text == expected.text;
  }
  return false;
}

// The line is UTF-8, one JSON object that the strict reader takes, with exactly the members expected.
void RequireJsonMembers(const std::string& line, const Members& expected, const char* what) {
  std::map<std::string, JsonMember> object;
  const bool parsed = cli_reference::IsUtf8(line) && ParseJsonLine(line, &object);
  bool same = parsed && object.size() == expected.list.size();
  for (const auto& member : expected.list) {
    const auto found = object.find(member.first);
    same = same && found != object.end() && SameMember(found->second, member.second);
  }
  if (!same) {
    PrintEscaped("line", line);
    for (const auto& member : expected.list) {
      const bool text = member.second.kind == cli_reference::Member::String ||
                        member.second.kind == cli_reference::Member::Bytes;
      PrintEscaped(member.first.c_str(), text ? member.second.text : std::to_string(member.second.number));
    }
  }
  Require(parsed, "a JSON line passes the strict reader");
  Require(same, what);
}

// A line the companion writes: its members as expected, and the line kept for the check against the
// schema (tests/support/json_record.h).
void RequireJsonLine(const std::string& line, const Members& expected, const char* what) {
  RecordJsonLine(line);
  RequireJsonMembers(line, expected, what);
}

// The lines of an output, each ended by a line end.
std::vector<std::string> OutputLines(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = output.find(kLineEnd, start)) != std::string::npos; start = end + 1) {
    lines.push_back(output.substr(start, end - start));
  }
  Require(start == output.size(), "the output ends with a line end");
  return lines;
}

// --- Values.

struct DirectionPair {
  Direction engine;
  Dir reference;
};
constexpr DirectionPair kDirections[] = {
    {Direction::OffsetToAddress, Dir::OffsetToAddress}, {Direction::AddressToOffset, Dir::AddressToOffset},
    {Direction::OffsetToRva, Dir::OffsetToRva},         {Direction::RvaToOffset, Dir::RvaToOffset},
    {Direction::AddressToRva, Dir::AddressToRva},       {Direction::RvaToAddress, Dir::RvaToAddress},
};
constexpr size_t kDirectionCount = sizeof kDirections / sizeof kDirections[0];

// FILE as the runs name it: its module's name is Fuzzed.dll, after both kinds of separator.
constexpr char kFileName[] = "dir\\sub/Fuzzed.dll";

// What --structure and --exports read of the file once, for each layout (on disk, mapped), as the
// companion reads it and as the reference takes it: the string table's size, and the export table (the
// reference looks up in the entries the PE reader read, whose reading tests/pe checks on fixtures).
struct FileLookups {
  uint64_t stringTableSize;
  ExportTable tables[2];
  bool read[2];
  // Each table's names escaped once, as a single FILE's run holds them (none: each answer escapes its own).
  ExportNameTexts names[2];
  bool named[2];
  std::vector<cli_reference::Export> exports[2];
};

// One way of running the companion on the file: a direction and its options, and --structure and
// --exports.
struct Run {
  const PeHeaders* headers;
  const reference::Headers* expected;
  DirectionPair direction;
  ValueOptions options;  // its names: the companion's, read from the file
  bool json;             // --lines only: the writer's form
  const cli_reference::Names* expectedNames;
  bool structure;
  bool exports;
  const FileLookups* lookups;
};

AnswerLookups AnswerLookupsOf(const Run& run) {
  const FileLookups& l = *run.lookups;
  const int layout = run.options.mapped ? 1 : 0;
  AnswerLookups lookups = {run.structure, l.stringTableSize, run.exports,
                           l.read[layout] ? &l.tables[layout] : nullptr};
  lookups.structureRanges = StructureRangesOf(*run.headers);
  if (l.named[layout]) {
    lookups.exportNames = &l.names[layout];
  }
  return lookups;
}

cli_reference::Lookups ReferenceLookupsOf(const Run& run) {
  const FileLookups& l = *run.lookups;
  const int layout = run.options.mapped ? 1 : 0;
  return {run.structure,      l.stringTableSize,         run.exports,       l.read[layout],
          &l.exports[layout], run.expected->sizeOfImage, run.options.mapped};
}

// o2r and r2o take --base and ignore it: such a run must write exactly what the same run without it
// wrote, which is checked against the reference.
bool IgnoresBase(const Run& run) {
  const Dir dir = run.direction.reference;
  return run.options.rebased && (dir == Dir::OffsetToRva || dir == Dir::RvaToOffset);
}

Run WithoutBase(Run run) {
  run.options.rebased = false;
  return run;
}

// What the reference says a value's lines are, worked out once per run for each value text.
struct ExpectedLines {
  bool converted;
  std::string plain;
  Members json;
};
using ExpectedMemo = std::map<std::string, ExpectedLines>;

const ExpectedLines& ExpectedFor(const Run& run, ExpectedMemo* memo, const cli_reference::Value& value) {
  const std::string& key = value.whole;
  const auto found = memo->find(key);
  if (found != memo->end()) {
    return found->second;
  }
  const cli_reference::Answer answer =
      cli_reference::AnswerTo(*run.expected, *run.expectedNames, run.direction.reference, value,
                              run.options.decimal, run.options.rebased, run.options.base, run.options.mapped);
  const cli_reference::Lookups lookups = ReferenceLookupsOf(run);
  const cli_reference::Looked looked =
      cli_reference::LookUp(*run.expected, *run.expectedNames, run.direction.reference, value,
                            run.options.decimal, run.options.rebased, run.options.base, answer, lookups);
  ExpectedLines& lines = (*memo)[key];
  lines = {answer.converted,
           cli_reference::PlainLine(value, answer) + cli_reference::PlainFields(lookups, looked),
           cli_reference::JsonMembers(value, answer)};
  cli_reference::AddJsonMembers(lookups, looked, &lines.json);
  return lines;
}

std::string TextOf(const OutputLine& line) {
  return std::string(line.text, line.length);
}

// The run's conversions, on lookups that the caller keeps for them.
ConversionRun ConversionsOf(const Run& run, bool json, const AnswerLookups& lookups) {
  return {*run.headers, run.direction.engine, run.options, PrinterFor(json), 0, lookups};
}

std::string AnswerText(const Run& run, const ValueText& text, bool json) {
  const AnswerLookups lookups = AnswerLookupsOf(run);
  ConversionRun conversions = ConversionsOf(run, json, lookups);
  return TextOf(AnswerValue(&conversions, text));
}

// One value's answer, plain and as JSON, as the companion converts and writes it; both are added to
// written, when given.
void CheckAnswer(const Run& run, ExpectedMemo* memo, const ValueText& text, const cli_reference::Value& value,
                 std::vector<std::string>* written = nullptr) {
  const std::string plain = AnswerText(run, text, false);
  const std::string json = AnswerText(run, text, true);
  const ExpectedLines& expected = ExpectedFor(run, memo, value);
  RequireSameText(plain, expected.plain, "a value's plain line");
  RequireJsonLine(json, expected.json, "a value's JSON line");
  if (written != nullptr) {
    written->push_back(plain);
    written->push_back(json);
  }
}

// The ways to run: every direction, hexadecimal and decimal, with ImageBase and then with --base; then
// every direction with --structure and --exports, on disk and with --mapped, with ImageBase and then with
// --base; or only the input's way, after the same way without --base when it must write what that one
// writes.
std::vector<Run> Runs(const PeHeaders& headers, const reference::Headers& expected, uint64_t base,
                      uint8_t way, ImageNames* names, const cli_reference::Names& expectedNames,
                      const FileLookups* lookups) {
  std::vector<Run> runs;
  if (g_oneWayPerInput) {
    const ValueOptions options = {(way & kCliWayDecimal) != 0, (way & kCliWayRebased) != 0, base, names,
                                  (way & kCliWayMapped) != 0};
    const size_t direction =
        ((way & kCliWayDirections) | ((way & kCliWayMoreDirections) != 0 ? 4 : 0)) % kDirectionCount;
    const Run chosen = {&headers, &expected,      kDirections[direction],      options,
                        false,    &expectedNames, (way & kCliWayLookups) != 0, (way & kCliWayLookups) != 0,
                        lookups};
    if (IgnoresBase(chosen)) {
      runs.push_back(WithoutBase(chosen));
    }
    runs.push_back(chosen);
    return runs;
  }
  for (const DirectionPair& direction : kDirections) {
    for (bool decimal : {false, true}) {
      for (bool rebased : {false, true}) {
        runs.push_back({&headers,
                        &expected,
                        direction,
                        {decimal, rebased, base, names, false},
                        false,
                        &expectedNames,
                        false,
                        false,
                        lookups});
      }
    }
  }
  for (const DirectionPair& direction : kDirections) {
    for (bool mapped : {false, true}) {
      for (bool rebased : {false, true}) {
        runs.push_back({&headers,
                        &expected,
                        direction,
                        {false, rebased, base, names, mapped},
                        false,
                        &expectedNames,
                        true,
                        true,
                        lookups});
      }
    }
  }
  return runs;
}

// What --structure and --exports read of the file: the string table's size field, read as the
// reference reads it where PointerToSymbolTable points past the symbols, and the export table in each
// layout.
void ReadFileLookups(const Input& in, const PeHeaders& headers, const reference::Headers& expected,
                     FileLookups* lookups) {
  const ByteSource source = MemoryByteSource(in.file.data(), in.file.size());
  lookups->stringTableSize = ReadStringTableSize(source, headers);
  const uint64_t strings = expected.pointerToSymbolTable + reference::kSymbolSize * expected.numberOfSymbols;
  uint32_t size = 0;
  const bool known =
      expected.pointerToSymbolTable != 0 && reference::Read32(in.file.data(), in.file.size(), strings, &size);
  Require(lookups->stringTableSize == (known ? size : cli_reference::kStringTableSizeNotRead),
          "the string table's size, read once");
  for (int layout = 0; layout < 2; ++layout) {
    ExportTable& table = lookups->tables[layout];
    table = {};
    lookups->read[layout] =
        ReadExportTable(source, headers, layout == 1 ? FileLayout::Mapped : FileLayout::OnDisk,
                        headers.directories[0].virtualAddress, headers.directories[0].size,
                        &table) == ExportReadResult::Read;
    lookups->names[layout] = {nullptr, nullptr};
    lookups->named[layout] = lookups->read[layout] && MakeExportNameTexts(table, &lookups->names[layout]);
    for (uint32_t i = 0; lookups->read[layout] && i < table.count; ++i) {
      const ExportEntry& e = table.entries[i];
      lookups->exports[layout].push_back(
          {e.rva, e.ordinal,
           std::string(reinterpret_cast<const char*>(table.directory) + e.nameAt, e.nameLength), e.nameCut});
    }
  }
}

// --base as the command line gives it: as the address it stands for, and as the first value of standard
// input (which may be anything).
void CheckBaseTexts(const Input& in, const reference::Headers& expected, uint64_t base) {
  const bool pe32 = !expected.pe32Plus;
  char error[kUsageErrorCapacity] = {};
  const std::string given = "0x" + cli_reference::Hex(base, cli_reference::AddressDigits(expected));
  uint64_t read = 0;
  Require(ReadBase(given.c_str(), pe32, &read, error, sizeof error) && read == base, "--base as an address");

  const std::vector<std::string> tokens = cli_reference::Tokens(in.standardInput);
  if (tokens.empty() || tokens[0].find('\0') != std::string::npos) {
    return;
  }
  const std::string& text = tokens[0];
  cli_reference::Answer failure = {};
  uint64_t expectedBase = 0;
  const bool valid =
      cli_reference::ReadValue(cli_reference::ValueOf(text), false, !pe32, &expectedBase, &failure);
  std::string message;
  if (!valid) {
    message = "--base '" + text + "': " + failure.reason +
              (pe32 && failure.code == "too-many-digits" ? " (the addresses of a PE32 image)" : "");
    message = message.substr(0, sizeof error - 1);  // as much as the message's buffer holds
  }
  error[0] = '\0';
  read = 0;
  const bool accepted = ReadBase(text.c_str(), pe32, &read, error, sizeof error);
  Require(accepted == valid, "--base is taken exactly when it is an address of the image");
  if (valid) {
    Require(read == expectedBase, "--base's value");
  } else {
    RequireSameText(error, message, "--base's usage error");
  }
}

// The edges of every range the answers depend on, so that each place and each shadowing is reached
// whatever standard input holds (first, last and one past the last byte, modulo 2^32). Raw offsets:
// each entry's raw range and the part of it that is loaded, the headers' end, the file's size and the
// end of the raw data. RVAs: each entry's RVA range and loaded range, the headers' end and SizeOfImage.
std::vector<uint64_t> EdgeValues(const reference::Headers& h, From from) {
  std::vector<uint64_t> ends = {0, reference::HeadersEnd(h)};
  if (from == From::RawOffset) {
    ends.push_back(h.fileSize);
    ends.push_back(reference::RawDataEnd(h));
  } else {
    ends.push_back(h.sizeOfImage);
  }
  for (const reference::Entry& e : h.entries) {
    const uint64_t loaded = e.virtualSize != 0 ? e.virtualSize : e.sizeOfRawData;
    const uint64_t start = from == From::RawOffset ? e.pointerToRawData : e.virtualAddress;
    ends.push_back(start);
    ends.push_back(start + e.sizeOfRawData);
    ends.push_back(start + (from == From::RawOffset ? std::min<uint64_t>(loaded, e.sizeOfRawData) : loaded));
  }
  std::vector<uint64_t> edges;
  for (uint64_t end : ends) {
    edges.push_back((end - 1) % reference::kTwoTo32);
    edges.push_back(end % reference::kTwoTo32);
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  return edges;
}

// In a dump: the file's size, the headers' end rounded up to SectionAlignment and each entry's loaded
// extent, its first, last and one past its last RVA.
std::vector<uint64_t> MappedEdges(const reference::Headers& h) {
  std::vector<uint64_t> ends = {h.fileSize,
                                cli_reference::RoundedUp(reference::HeadersEnd(h), h.sectionAlignment)};
  for (const reference::Entry& e : h.entries) {
    const uint64_t loaded = e.virtualSize != 0 ? e.virtualSize : e.sizeOfRawData;
    ends.push_back(e.virtualAddress + cli_reference::RoundedUp(loaded, h.sectionAlignment));
  }
  std::vector<uint64_t> edges;
  for (uint64_t end : ends) {
    edges.push_back((end - 1) % reference::kTwoTo32);
    edges.push_back(end % reference::kTwoTo32);
  }
  return edges;
}

// The edges as values of the run's direction, hexadecimal, with and without 0x: an address is the base
// in use plus an RVA edge (modulo 2^32 in a PE32 image); for a PE32+ image also an RVA of 4 GiB, which
// only its addresses leave, and the address just below the base.
void CheckEdgeValues(const Run& run, ExpectedMemo* memo, const std::vector<uint64_t>& edges) {
  const bool address = cli_reference::TakesAddress(run.direction.reference);
  const uint64_t base = run.options.rebased ? run.options.base : run.expected->imageBase;
  std::vector<uint64_t> values;
  for (uint64_t edge : edges) {
    const uint64_t value = address ? base + edge : edge;
    values.push_back(address && !run.expected->pe32Plus ? value % reference::kTwoTo32 : value);
  }
  if (address && run.expected->pe32Plus) {
    values.push_back(base + reference::kTwoTo32);
    values.push_back(base - 1);
  }
  for (size_t i = 0; i < values.size(); ++i) {
    char text[32];
    std::snprintf(text, sizeof text, i % 2 == 0 ? "%" PRIX64 : "0x%" PRIx64, values[i]);
    CheckAnswer(run, memo, ValueTextOf(text), cli_reference::ValueOf(text));
  }
}

// Each entry's name, shown and as its field, and the module's in two forms, plus offsets at the edges of
// the entry's extents (0, the last byte and one past it of its SizeOfRawData and VirtualSize), and
// beyond 8 digits: NAME+HEX as users copy it.
void CheckNamedEdgeValues(const Run& run, ExpectedMemo* memo) {
  const reference::Headers& h = *run.expected;
  std::vector<std::string> names = {"Fuzzed", "fuzzed.DLL", "Fuzzed.d"};
  for (size_t i = 0; i < h.entries.size() && i < kMaxNamedEntries; ++i) {
    names.push_back(run.expectedNames->shown[i]);
    names.push_back(run.expectedNames->fields[i]);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const size_t entry = i < 3 ? 0 : (i - 3) / 2;
    std::vector<uint64_t> offsets = {0, 0x123456789};
    if (entry < h.entries.size()) {
      for (uint64_t size :
           {uint64_t{h.entries[entry].sizeOfRawData}, uint64_t{h.entries[entry].virtualSize}}) {
        offsets.push_back(size);
        offsets.push_back((size + 0xFFFFFFFF) % reference::kTwoTo32);
      }
    }
    for (uint64_t offset : offsets) {
      char hex[24];
      std::snprintf(hex, sizeof hex, offset % 2 == 0 ? "+%" PRIX64 : "+0x%" PRIx64, offset);
      const std::string text = names[i] + hex;
      if (text.size() <= cli_reference::kKeptBytes) {
        CheckAnswer(run, memo, ValueTextOf(text.c_str()), cli_reference::ValueOf(text));
      }
    }
  }
}

// The values of standard input between white space, scanned as the companion scans them, each kept as
// the reference keeps it; a value without a zero byte is kept alike from the command line.
std::vector<ValueText> ScanValues(const std::vector<std::string>& tokens, const std::string& input) {
  std::vector<ValueText> values;
  ValueScanner scanner = {};
  for (char c : input) {
    if (ScanByte(&scanner, c)) {
      values.push_back(scanner.value);
    }
  }
  if (ScanEnd(&scanner)) {
    values.push_back(scanner.value);
  }
  Require(values.size() == tokens.size(), "standard input holds as many values as the scanner finds");
  for (size_t i = 0; i < values.size(); ++i) {
    const cli_reference::Value expected = cli_reference::ValueOf(tokens[i]);
    const ValueText& value = values[i];
    Require(value.cut == expected.cut && std::string(value.text, value.length) == expected.kept,
            "a scanned value is kept as given, cut after its first bytes");
    if (tokens[i].find('\0') == std::string::npos) {
      const ValueText argument = ValueTextOf(tokens[i].c_str());
      Require(argument.cut == value.cut && argument.length == value.length &&
                  std::memcmp(argument.text, value.text, value.length) == 0 &&
                  argument.pastNotHex == value.pastNotHex && argument.pastNotDecimal == value.pastNotDecimal,
              "a value on the command line is kept as one from standard input");
    }
  }
  return values;
}

// --- --lines.

void Collect(void* context, const char* bytes, uint32_t length) {
  static_cast<std::string*>(context)->append(bytes, length);
}

// Standard input through the line filter and writer, in reads of the input's piece size, as the
// companion reads it: what the writer holds is written after each read. Before each wait for the next
// read, every line that has ended is written, and nothing of the line not ended yet unless it is longer
// than the text held of a line.
std::string FilterInput(const Input& in, Run* run) {
  std::string output;
  const AnswerLookups lookups = AnswerLookupsOf(*run);
  ConversionRun conversions = ConversionsOf(*run, run->json, lookups);
  LineWriter writer(conversions.printer, AnswerSourceOf(&conversions), {&output, Collect});
  LineFilter filter = {};
  filter.decimal = run->options.decimal;
  const LineEvents events = LineWriterEvents(&writer);
  const std::string& input = in.standardInput;
  const size_t piece = in.pieceSize != 0 ? in.pieceSize : std::max<size_t>(input.size(), 1);
  size_t counted = 0;
  std::ptrdiff_t outputLines = 0;
  std::ptrdiff_t inputLines = 0;
  size_t lineStart = 0;  // where the line not ended yet starts
  for (size_t at = 0; at < input.size(); at += piece) {
    const size_t read = std::min(piece, input.size() - at);
    FilterLines(&filter, input.data() + at, static_cast<uint32_t>(read), events);
    FlushLineWriter(&writer);
    // Counted as they come, so that a read of one byte costs no pass over all the output.
    outputLines += std::count(output.begin() + static_cast<std::ptrdiff_t>(counted), output.end(), kLineEnd);
    counted = output.size();
    inputLines += std::count(input.begin() + static_cast<std::ptrdiff_t>(at),
                             input.begin() + static_cast<std::ptrdiff_t>(at + read), '\n');
    Require(outputLines == inputLines,
            "--lines: each line is written before the program waits for more input");
    for (size_t i = at; i < at + read; ++i) {
      lineStart = input[i] == '\n' ? i + 1 : lineStart;
    }
    const size_t unended = at + read - lineStart;
    Require(output.empty() || output.back() == kLineEnd || unended > cli_reference::kHeldLineBytes,
            "--lines: nothing of a line is written before its end, unless it is longer than what is held");
  }
  EndLines(&filter, events);
  Require(writer.pending.length == 0, "every line is written once it ends");
  return output;
}

// Plain: the answer, a tab and the rest, or the line unchanged; one output line per input line. Gives
// back the output.
std::string CheckPlainLines(const Input& in, Run run, ExpectedMemo* memo,
                            const std::vector<cli_reference::InputLine>& lines) {
  run.json = false;
  std::string expected;
  for (const cli_reference::InputLine& line : lines) {
    if (line.hasNumber) {
      expected += ExpectedFor(run, memo, cli_reference::ValueOf(line.field)).plain + "\t" + line.rest;
    } else {
      expected += line.text;
    }
    expected += kLineEnd;
  }
  const std::string output = FilterInput(in, &run);
  RequireSameText(output, expected, "--lines: the plain output");
  return output;
}

// JSON: the answer's object with the rest as its last member "rest", or {"line": LINE}. Gives back the
// output.
std::string CheckJsonLines(const Input& in, Run run, ExpectedMemo* memo,
                           const std::vector<cli_reference::InputLine>& lines) {
  run.json = true;
  const std::string written = FilterInput(in, &run);
  const std::vector<std::string> output = OutputLines(written);
  Require(output.size() == lines.size(), "--lines --json: one output line per input line");
  for (size_t i = 0; i < lines.size(); ++i) {
    const cli_reference::InputLine& line = lines[i];
    if (!line.hasNumber) {
      Members members;
      members.Text("line", line.text, cli_reference::kHeldLineBytes);
      RequireJsonLine(output[i], members, "--lines --json: a line without a number");
      continue;
    }
    Members members = ExpectedFor(run, memo, cli_reference::ValueOf(line.field)).json;
    Members rest;
    rest.Text("rest", line.rest, cli_reference::kHeldLineBytes);
    members.list.insert(members.list.end(), rest.list.begin(), rest.list.end());
    RequireJsonLine(output[i], members, "--lines --json: an answered line");
    // "rest" and its bytes are the last members: what follows its key is its string, the bytes and the
    // object's end.
    const size_t key = output[i].rfind(",\"rest\":\"");
    Require(key != std::string::npos, "--lines --json: the rest has its key");
    RequireJsonMembers("{" + output[i].substr(key + 1), rest, "--lines --json: the rest is the last member");
  }
  return written;
}

// --- --files.

constexpr char kFuzzedName[] = "s.exe";
constexpr char kMissingName[] = "gone.exe";

// Standard input as it is, then each of its lines again naming the fuzzed file in each tool's form, or a
// missing file.
std::string FilesInput(const std::string& input) {
  std::string files = input;
  if (!files.empty() && files.back() != '\n') {
    files += '\n';
  }
  size_t i = 0;
  for (const cli_reference::InputLine& line : cli_reference::InputLines(input, false)) {
    switch (i++ % 4) {
      case 0:
        files += std::string(kFuzzedName) + ":" + line.text;
        break;
      case 1:
        files += std::string(kFuzzedName) + ": " + line.text;
        break;
      case 2:
        files += std::string("rule ") + kFuzzedName + "\n" + line.text;
        break;
      default:
        files += std::string(kMissingName) + ":" + line.text;
        break;
    }
    files += kLineEnd;
  }
  return files;
}

struct FuzzedFiles {
  const Input* in;
  uint32_t loads;
};

// The fuzzed file is read as the companion reads a file; any other name cannot be opened.
void LoadFuzzed(void* context, CachedFile* file) {
  FuzzedFiles* files = static_cast<FuzzedFiles*>(context);
  if (std::strcmp(file->path, kFuzzedName) != 0) {
    JudgeFileRead(file, false, HeaderReadResult::ReadError, ENOENT);
    return;
  }
  ++files->loads;
  const std::vector<uint8_t>& bytes = files->in->file;
  JudgeFileRead(file, true, ReadFileHeadersAndNames(file, MemoryByteSource(bytes.data(), bytes.size())), 0);
}

// The --files input through the filter and the run, in reads of the input's piece size.
std::string FilterFiles(const Input& in, const std::string& input, const Run& run, const std::string& base,
                        bool json, uint64_t* failed) {
  std::string output;
  FileCache cache;
  Require(StartFileCache(&cache, kCachedFileCount, kCachedFileBytes), "the file cache starts");
  const Printer& printer = PrinterFor(json);
  LineWriter writer(printer, {nullptr, nullptr}, {&output, Collect});
  FuzzedFiles files = {&in, 0};
  FilesRun filesRun = {run.direction.engine,
                       run.options.decimal,
                       run.options.rebased ? base.c_str() : nullptr,
                       {run.structure, run.exports, run.options.mapped},
                       printer,
                       &cache,
                       {&files, LoadFuzzed},
                       &writer,
                       0};
  std::vector<FileLineFilter> filter(1);
  const FileLineEvents events = FilesRunEvents(&filesRun);
  const size_t piece = in.pieceSize != 0 ? in.pieceSize : std::max<size_t>(input.size(), 1);
  for (size_t at = 0; at < input.size(); at += piece) {
    FilterFileLines(&filter[0], input.data() + at, static_cast<uint32_t>(std::min(piece, input.size() - at)),
                    events);
    FlushLineWriter(&writer);
  }
  EndFileLines(&filter[0], events);
  Require(writer.pending.length == 0, "--files: every line is written once it ends");
  Require(files.loads <= 1, "--files: a file's headers are read once");
  FreeFileCache(&cache);
  *failed = filesRun.failed;
  return output;
}

// Every line as the manual page's rule reads it: the answer against its file with the path first, or
// the line unchanged; the fuzzed file's answers as its values', or the verdict on its headers.
void CheckFilesLines(const Input& in, const Run& run, ExpectedMemo* memo,
                     const reference::Headers& expected) {
  const std::string input = FilesInput(in.standardInput);
  const std::vector<cli_reference::FilesLine> lines = cli_reference::ReadFilesLines(input);
  const std::string base =
      "0x" + cli_reference::Hex(run.options.base, cli_reference::AddressDigits(expected));
  const bool whole = expected.verdict == reference::Verdict::Whole;
  std::string plain;
  std::vector<Members> objects;
  uint64_t failures = 0;
  for (const cli_reference::FilesLine& line : lines) {
    Members members;
    if (!line.answered) {
      plain += line.text + kLineEnd;
      members.Text("line", line.text, cli_reference::kHeldLineBytes);
      objects.push_back(members);
      continue;
    }
    const cli_reference::Value value = cli_reference::ValueOf(line.value);
    ExpectedLines answer;
    if (line.path == kFuzzedName && whole && !line.pathCut) {
      answer = ExpectedFor(run, memo, value);
    } else {
      const cli_reference::Answer failure =
          line.pathCut
              ? cli_reference::Failed("path too long (its rule line passes 4096 bytes)", "path-too-long")
          : line.path != kFuzzedName
              ? cli_reference::Failed(std::string("cannot open: ") + std::strerror(ENOENT), "cannot-open")
              : cli_reference::Failed(cli_reference::VerdictText(expected.verdict),
                                      cli_reference::VerdictCode(expected.verdict));
      answer = {false, cli_reference::PlainLine(value, failure), cli_reference::JsonMembers(value, failure)};
    }
    failures += answer.converted ? 0 : 1;
    const std::string path =
        cli_reference::NameText(reinterpret_cast<const uint8_t*>(line.path.data()), line.path.size());
    plain += path + (line.pathCut ? "..." : "") + " " + answer.plain + "\t" + line.rest + kLineEnd;
    members.String("file", cli_reference::AsJsonDecodes(line.path));
    for (const auto& member : answer.json.list) {
      members.list.push_back(member);
    }
    members.Text("rest", line.rest, cli_reference::kHeldLineBytes);
    objects.push_back(members);
  }
  uint64_t failed = 0;
  RequireSameText(FilterFiles(in, input, run, base, false, &failed), plain, "--files: the plain output");
  Require(failed == failures, "--files: the lines that failed are counted");
  const std::vector<std::string> output = OutputLines(FilterFiles(in, input, run, base, true, &failed));
  Require(output.size() == objects.size(), "--files --json: one output line per input line");
  for (size_t i = 0; i < objects.size(); ++i) {
    RequireJsonLine(output[i], objects[i], "--files --json: a line");
  }
}

// --- The section listing.

// The plain table's rows: each cell padded to its column's width and two spaces, nothing after the last
// cell that has text. A column is as wide as the widest text it can hold.
std::vector<std::string> TableRows(const reference::Headers& h,
                                   const std::vector<cli_reference::ListedEntry>& entries) {
  std::vector<std::vector<std::string>> cells;
  cells.push_back(std::vector<std::string>(cli_reference::kHeadings,
                                           cli_reference::kHeadings + cli_reference::kColumnCount));
  for (size_t i = 0; i < entries.size(); ++i) {
    cells.push_back(cli_reference::RowCells(h, i, entries[i]));
  }
  std::vector<size_t> widths(cli_reference::kColumnCount, 0);
  for (size_t column = 0; column < cli_reference::kColumnCount; ++column) {
    widths[column] = cli_reference::FixedWidth(h, column);
    for (const auto& row : cells) {
      widths[column] = std::max(widths[column], row[column].size());
    }
  }
  std::vector<std::string> rows;
  for (const auto& row : cells) {
    size_t used = row.size();
    while (used > 0 && row[used - 1].empty()) {
      --used;
    }
    std::string text;
    for (size_t column = 0; column < used; ++column) {
      text += row[column];
      if (column + 1 < used) {
        text += std::string(widths[column] + 2 - row[column].size(), ' ');
      }
    }
    rows.push_back(text);
  }
  return rows;
}

// The listing: with ImageBase and the long names read, or with --base and a file that can no longer be
// read, where the names stay as their fields are.
void CheckListing(const Input& in, const PeHeaders& headers, const reference::Headers& expected, bool rebased,
                  uint64_t base, bool namesReadable) {
  CheckedSource source = SourceOver(in, true, false, namesReadable ? 0 : 1);
  SectionListing listing = {};
  Require(PrepareSectionListing(ByteSourceOf(&source), headers, rebased ? &base : nullptr, &listing),
          "the listing is prepared");
  const uint64_t loadedAt = rebased ? base : expected.imageBase;
  std::vector<cli_reference::ListedEntry> entries;
  for (size_t i = 0; i < expected.entries.size(); ++i) {
    entries.push_back(
        cli_reference::ListEntry(in.file.data(), in.file.size(), expected, i, loadedAt, namesReadable));
  }

  std::vector<std::string> plain = {cli_reference::BasesLine(expected, rebased, base),
                                    cli_reference::TableLine(expected)};
  for (const std::string& row : TableRows(expected, entries)) {
    plain.push_back(row);
  }
  Require(kPlainPrinter.listingLineCount(listing) == plain.size(),
          "the listing's lines: the heading and each entry");
  for (uint32_t line = 0; line < plain.size(); ++line) {
    RequireSameText(TextOf(kPlainPrinter.listingLine(listing, line)), plain[line], "a line of the listing");
  }

  Require(kJsonPrinter.listingLineCount(listing) == 1 + entries.size(),
          "the JSON listing: the image and each entry");
  RequireJsonLine(TextOf(kJsonPrinter.listingLine(listing, 0)),
                  cli_reference::ImageMembers(expected, rebased, base), "the JSON listing's image");
  for (uint32_t i = 0; i < entries.size(); ++i) {
    RequireJsonLine(TextOf(kJsonPrinter.listingLine(listing, 1 + i)),
                    cli_reference::EntryMembers(expected, i, entries[i]), "the JSON listing's entry");
  }
  FreeSectionListing(&listing);
}

// What the companion does with whole headers: every value of standard input, the edges, the long names
// and the listing.
void CheckCompanion(const Input& in, const PeHeaders& headers, const reference::Headers& expected) {
  // --base has the digits of the image's addresses.
  const uint64_t base = expected.pe32Plus ? in.base : in.base % reference::kTwoTo32;
  CheckBaseTexts(in, expected, base);

  const std::vector<std::string> tokens = cli_reference::Tokens(in.standardInput);
  const std::vector<ValueText> values = ScanValues(tokens, in.standardInput);
  const std::vector<uint64_t> rawEdges = EdgeValues(expected, From::RawOffset);
  const std::vector<uint64_t> rvaEdges = EdgeValues(expected, From::Rva);
  // What the last run without --base wrote: each value's two lines, and --lines plain and as JSON.
  std::vector<std::string> written;
  std::string writtenLines[2];
  const ByteSource file = MemoryByteSource(in.file.data(), in.file.size());
  ImageNames names = ImageNamesOf(&headers, &file, kFileName);
  const cli_reference::Names expectedNames =
      cli_reference::NamesOf(in.file.data(), in.file.size(), expected, kFileName, true);
  FileLookups lookups;
  ReadFileLookups(in, headers, expected, &lookups);
  for (Run run : Runs(headers, expected, base, in.way, &names, expectedNames, &lookups)) {
    if (IgnoresBase(run)) {
      std::vector<std::string> now;
      for (const ValueText& value : values) {
        now.push_back(AnswerText(run, value, false));
        now.push_back(AnswerText(run, value, true));
      }
      Require(now == written, "o2r and r2o answer alike with --base and without");
      for (bool json : {false, true}) {
        run.json = json;
        Require(FilterInput(in, &run) == writtenLines[json], "--lines: o2r and r2o answer alike with --base");
      }
      continue;
    }
    ExpectedMemo memo;
    written.clear();
    for (size_t i = 0; i < values.size(); ++i) {
      CheckAnswer(run, &memo, values[i], cli_reference::ValueOf(tokens[i]), &written);
    }
    CheckAnswer(run, &memo, ValueTextOf(""), cli_reference::ValueOf(""));  // only a command line holds one
    uint64_t failed = 0;
    for (const std::string& token : tokens) {
      failed += ExpectedFor(run, &memo, cli_reference::ValueOf(token)).converted ? 0 : 1;
    }
    Require(ExitStatusFor(failed) == (failed == 0 ? 0 : 1), "the exit status: 1 when any value failed");
    // The edges, in hexadecimal.
    const Dir dir = run.direction.reference;
    if (!run.options.decimal) {
      const bool offsets = dir == Dir::OffsetToAddress || dir == Dir::OffsetToRva;
      CheckEdgeValues(run, &memo, offsets && !run.options.mapped ? rawEdges : rvaEdges);
      if (run.options.mapped) {
        CheckEdgeValues(run, &memo, MappedEdges(expected));
      }
      CheckNamedEdgeValues(run, &memo);
    }
    const std::vector<cli_reference::InputLine> lines =
        cli_reference::InputLines(in.standardInput, run.options.decimal);
    writtenLines[0] = CheckPlainLines(in, run, &memo, lines);
    writtenLines[1] = CheckJsonLines(in, run, &memo, lines);
    if (!g_oneWayPerInput || (in.way & kCliWayFiles) != 0) {
      CheckFilesLines(in, run, &memo, expected);
    }
  }
  FreeImageNames(&names);
  FreeExportNameTexts(&lookups.names[0]);
  FreeExportNameTexts(&lookups.names[1]);
  FreeExportTable(&lookups.tables[0]);
  FreeExportTable(&lookups.tables[1]);
  CheckLongNames(in, headers, expected);
  if (expected.entries.size() <= kMaxEntriesForListing) {
    CheckListing(in, headers, expected, false, base, true);
    CheckListing(in, headers, expected, true, base, false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_oneWayPerInput = true;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInputLength) {
    return 0;
  }
  const Input in = SplitInput(data, size);
  const reference::Headers expected = reference::ReadHeaders(in.file.data(), in.file.size());
  PeHeaders headers = {};
  const HeaderReadResult read = ReadPeHeaders(MemoryByteSource(in.file.data(), in.file.size()), &headers);
  CheckJudgement(read, headers, expected, in.file.size());
  CheckReaderContract(in, expected, true);
  CheckReaderContract(in, expected, false);
  // On any other verdict the companion stops at its message.
  if (read == HeaderReadResult::Whole) {
    CheckCompanion(in, headers, expected);
  } else if (!g_oneWayPerInput || (in.way & kCliWayFiles) != 0) {
    // With --files the run goes on: each line that names the file gets the verdict.
    ExpectedMemo memo;
    const Run run = {&headers,
                     &expected,
                     kDirections[in.way & kCliWayDirections],
                     {false, false, 0},
                     false,
                     nullptr,
                     false,
                     false,
                     nullptr};
    CheckFilesLines(in, run, &memo, expected);
  }
  FreePeHeaders(&headers);
  return 0;
}
