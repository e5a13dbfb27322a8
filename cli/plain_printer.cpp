// The plain printer: lines for people, each splitting at white space into its fields.
#include <cinttypes>
#include <cstring>

#include "cli/printer.h"
#include "cli/values.h"
#include "cli/words.h"

namespace {

constexpr char kRestSeparator[] = "\t";  // between a line's answer and the rest of the line

OutputLine PlainAnswer(const AnswerWords& words) {
  // Not zero-filled: a line is 1 KiB, and a value's own work is a fraction of that.
  OutputLine line;
  line.length = 0;
  line.text[0] = '\0';
  Append(&line, words.value->text, words.value->length);
  if (words.value->cut) {
    AppendText(&line, kCutMark);
  }
  if (!words.converted) {
    AppendText(&line, ": ");
    AppendText(&line, words.reason);
    if (words.place != nullptr) {
      AppendText(&line, " (");
      AppendText(&line, words.place);
      if (words.hasOther) {
        AppendFormat(&line, ", %s %s", words.placeLink, words.otherName);
      }
      AppendText(&line, ")");
    }
    return line;
  }
  AppendText(&line, " ");
  AppendHex(&line, words.result, words.resultDigits);
  AppendText(&line, " ");
  Append(&line, words.name, words.nameLength);
  if (words.hasOther) {
    AppendFormat(&line, " (past %s's VirtualSize, inside %s's)", words.name, words.otherName);
  }
  return line;
}

// The offset inside a structure or past an export, "+0x" and its digits without leading zeros.
void AppendOffset(OutputLine* line, uint64_t offset) {
  AppendText(line, "+0x");
  AppendHex(line, offset, HexDigitCount(offset));
}

// --structure's field: the innermost structure, "WORD+0xOFF", with the entry's index or the directory's
// name in brackets ("section-header[2]+0x8", "data-directory[import]+0x4"); "no-structure" when none
// holds the value.
void AppendStructureField(OutputLine* line, const HoldingStructures& structures) {
  AppendText(line, " ");
  if (structures.count == 0) {
    AppendText(line, kNoStructureWord);
    return;
  }
  const HoldingStructure& inner = structures.list[0];
  AppendText(line, StructureWord(inner.kind));
  if (inner.kind == StructureKind::SectionHeader) {
    AppendFormat(line, "[%u]", static_cast<unsigned>(inner.index));
  } else if (inner.kind == StructureKind::DataDirectoryEntry) {
    AppendFormat(line, "[%s]", DataDirectoryName(inner.index));
  }
  AppendOffset(line, inner.offset);
}

// --exports' field: "NAME+0xOFF" or "#ORDINAL+0xOFF", or "no-export".
void AppendExportField(OutputLine* line, const AnswerWords& words) {
  const ExportLookup& lookup = words.exportBefore;
  AppendText(line, " ");
  if (!lookup.found) {
    AppendText(line, kNoExportWord);
    return;
  }
  if (words.exportText != nullptr) {
    Append(line, words.exportText, words.exportTextLength);
  } else {
    char name[kExportNameTextCapacity];
    Append(line, name, ExportNameText(lookup, name));
  }
  AppendOffset(line, lookup.offset);
}

// The answer, and after it the fields that --structure and --exports ask for, in that order.
OutputLine PlainAnswerWithLookups(const AnswerWords& words) {
  OutputLine line = PlainAnswer(words);
  if (words.structureAsked) {
    AppendStructureField(&line, words.structures);
  }
  if (words.exportAsked) {
    AppendExportField(&line, words);
  }
  return line;
}

void StartAnsweredLine(const OutputLine& answer, const ByteSink& sink) {
  sink.write(sink.context, answer.text, answer.length);
  sink.write(sink.context, kRestSeparator, sizeof kRestSeparator - 1);
}

// A line without a number is passed on as it is.
void StartPassedLine(const ByteSink&) {}

void LineText(HeldText*, const char* bytes, uint32_t length, const ByteSink& sink) {
  sink.write(sink.context, bytes, length);
}

void EndLine(HeldText*, const HeldLineBytes&, const ByteSink&) {}

// The usual line of --lines in one go: nearly every line is a value answered and its rest.
uint32_t AnsweredLineAt(const OutputLine& answer, const char* text, uint32_t length, char* out,
                        uint32_t room) {
  constexpr uint32_t kSeparatorLength = sizeof kRestSeparator - 1;
  if (uint64_t{answer.length} + kSeparatorLength + length > room) {
    return 0;
  }
  CopyBytes(out, answer.text, answer.length);
  CopyBytes(out + answer.length, kRestSeparator, kSeparatorLength);
  CopyBytes(out + answer.length + kSeparatorLength, text, length);
  return answer.length + kSeparatorLength + length;
}

// Path bytes escaped at a time: 4 output bytes each at most ("\xNN").
constexpr uint32_t kPathPieceSize = 256;

// The path as a name shows, so that it stays one field: a space, a tab, a backslash are escaped.
void StartFileAnswer(const char* path, uint32_t pathLength, bool cut, const OutputLine& answer,
                     const ByteSink& sink) {
  char escaped[4 * kPathPieceSize + 1];
  for (uint32_t at = 0; at < pathLength; at += kPathPieceSize) {
    const uint32_t size = pathLength - at < kPathPieceSize ? pathLength - at : kPathPieceSize;
    const uint32_t length = EscapedNameText(reinterpret_cast<const uint8_t*>(path + at), size, escaped);
    sink.write(sink.context, escaped, length);
  }
  if (cut) {
    sink.write(sink.context, kCutMark, sizeof kCutMark - 1);
  }
  sink.write(sink.context, " ", 1);
  StartAnsweredLine(answer, sink);
}

// --- The listing: the bases, where the table lies, a column heading, then one row per entry.

constexpr uint32_t kHeadingLines = 3;
constexpr uint32_t kColumnGap = 2;

OutputLine BasesLine(const SectionListing& listing) {
  const PeHeaders& headers = *listing.headers;
  OutputLine out = {};
  AppendText(&out, "ImageBase ");
  AppendHex(&out, headers.imageBase, AddressDigits(headers));
  AppendText(&out, headers.pe32Plus ? " (PE32+)" : " (PE32)");
  if (listing.rebased) {
    AppendText(&out, ", --base ");
    AppendHex(&out, listing.base, AddressDigits(headers));
  }
  return out;
}

OutputLine TableLine(const PeHeaders& headers) {
  OutputLine out = {};
  AppendFormat(
      &out, "section table at %08" PRIX64 " (e_lfanew %08" PRIX32 " + 24 + SizeOfOptionalHeader %u), %u %s",
      headers.table.start, headers.table.lfanew, static_cast<unsigned>(headers.table.optionalHeaderSize),
      static_cast<unsigned>(headers.table.count), headers.table.count == 1 ? "entry" : "entries");
  return out;
}

uint32_t AddressRangeWidth(const PeHeaders& headers) {
  return headers.pe32Plus ? kAddressRangeWidth : kRangeWidth;
}

// The table's columns in order, with the widest value each can hold; the last, the note, is not padded.
enum Column {
  kIndexColumn,
  kNameColumn,
  kVirtualSizeColumn,
  kVirtualAddressColumn,
  kSizeOfRawDataColumn,
  kPointerToRawDataColumn,
  kCharacteristicsColumn,
  kRawRangeColumn,
  kRvaRangeColumn,
  kAddressRangeColumn,
  kNoteColumn,
  kColumnCount
};

constexpr const char* const* kHeadings = kListingColumnHeadings;
static_assert(sizeof kListingColumnHeadings / sizeof kListingColumnHeadings[0] == kColumnCount,
              "one heading per column");

uint32_t ColumnWidth(const SectionListing& listing, uint32_t column) {
  uint32_t values = kHexWidth;
  switch (column) {
    case kIndexColumn:
      values = listing.indexWidth;
      break;
    case kNameColumn:
      values = listing.nameWidth;
      break;
    case kCharacteristicsColumn:
      values = kCharacteristicsWidth;
      break;
    case kRawRangeColumn:
    case kRvaRangeColumn:
      values = kRangeWidth;
      break;
    case kAddressRangeColumn:
      values = AddressRangeWidth(*listing.headers);
      values = listing.addressWidth > values ? listing.addressWidth : values;
      break;
  }
  const uint32_t heading = static_cast<uint32_t>(std::strlen(kHeadings[column]));
  return heading > values ? heading : values;
}

// The cells joined by two spaces, each padded to its column; nothing trails the last cell that has text.
OutputLine RowLine(const SectionListing& listing, const char* const cells[kColumnCount]) {
  uint32_t used = kColumnCount;
  while (used > 0 && cells[used - 1][0] == '\0') {
    --used;
  }
  OutputLine out = {};
  for (uint32_t column = 0; column < used; ++column) {
    AppendText(&out, cells[column]);
    if (column + 1 < used) {
      const uint32_t length = static_cast<uint32_t>(std::strlen(cells[column]));
      for (uint32_t i = length; i < ColumnWidth(listing, column) + kColumnGap; ++i) {
        AppendText(&out, " ");
      }
    }
  }
  return out;
}

OutputLine EntryLine(const SectionListing& listing, uint32_t index) {
  const ListedEntryTexts texts = ListedEntryTextsOf(listing, index);
  const char* const cells[kColumnCount] = {
      texts.index,           texts.name,      texts.fields[0],
      texts.fields[1],       texts.fields[2], texts.fields[3],
      texts.characteristics, texts.rawRange,  texts.rvaRange,
      texts.addressRange,    texts.note,
  };
  return RowLine(listing, cells);
}

uint32_t ListingLineCount(const SectionListing& listing) {
  return kHeadingLines + listing.headers->table.count;
}

OutputLine ListingLine(const SectionListing& listing, uint32_t line) {
  switch (line) {
    case 0:
      return BasesLine(listing);
    case 1:
      return TableLine(*listing.headers);
    case 2:
      return RowLine(listing, kHeadings);
    default:
      return EntryLine(listing, line - kHeadingLines);
  }
}

}  // namespace

const Printer kPlainPrinter = {
    PlainAnswerWithLookups, StartAnsweredLine, StartPassedLine, LineText,        EndLine,
    AnsweredLineAt,         ListingLineCount,  ListingLine,     StartFileAnswer,
};
