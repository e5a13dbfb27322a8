// The JSON printer: one object per line for scripts, every one written with the JSON writer.
#include <cstring>

#include "cli/json_writer.h"
#include "cli/printer.h"
#include "cli/values.h"
#include "cli/words.h"

namespace {

// Input bytes escaped at a time into one output line: 6 output bytes each at most ("\u001F"), and the
// held bytes before them.
constexpr uint32_t kJsonPieceSize = 160;
// Bytes written in base64 at a time into one output line: 4 output bytes for each 3.
constexpr uint32_t kBase64PieceSize = 240 * kBase64Group;

OutputLine JsonAnswer(const AnswerWords& words) {
  // Not zero-filled: a line is 1 KiB, and a value's own work is a fraction of that.
  OutputLine line;
  line.length = 0;
  line.text[0] = '\0';
  JsonOpen(&line);
  JsonString(&line, Key(AnswerKey::Value), words.value->text, words.value->length);
  if (!IsUtf8Text(words.value->text, words.value->length)) {
    // The bytes kept, exactly: the string has U+FFFD for each that is not part of UTF-8.
    JsonBase64(&line, Key(AnswerKey::ValueBytes), words.value->text, words.value->length);
  }
  if (words.value->cut) {
    // The text kept is the start of a longer value, as "..." says in a plain line.
    JsonBool(&line, Key(AnswerKey::Cut), true);
  }
  if (words.converted) {
    JsonHex(&line, Key(AnswerKey::Result), words.result, words.resultDigits);
    JsonNumber(&line, Key(AnswerKey::Section), words.section);
    JsonString(&line, Key(AnswerKey::Name), words.name, words.nameLength);
    if (words.hasOther) {
      JsonNumber(&line, Key(AnswerKey::Shadowed), words.otherIndex);
      JsonText(&line, Key(AnswerKey::ShadowedName), words.otherName);
    }
  } else {
    JsonText(&line, Key(AnswerKey::Error), words.reason);
    JsonText(&line, Key(AnswerKey::Code), words.code);
    if (words.place != nullptr) {
      JsonText(&line, Key(AnswerKey::Where), words.place);
    }
    if (words.hasOther) {
      JsonNumber(&line, Key(AnswerKey::WhereSection), words.otherIndex);
      JsonText(&line, Key(AnswerKey::WhereName), words.otherName);
    }
  }
  JsonClose(&line);
  return line;
}

// --structure's members: the innermost structure's word, its index (a section-table entry's, a data
// directory's) and the value's offset in it; then every structure that holds the value, innermost first.
void JsonStructures(OutputLine* line, const HoldingStructures& structures) {
  if (structures.count > 0) {
    const HoldingStructure& inner = structures.list[0];
    JsonText(line, Key(AnswerKey::Structure), StructureWord(inner.kind));
    if (inner.kind == StructureKind::SectionHeader || inner.kind == StructureKind::DataDirectoryEntry) {
      JsonNumber(line, Key(AnswerKey::StructureIndex), inner.index);
    }
    JsonHex(line, Key(AnswerKey::StructureOffset), inner.offset, kHexWidth);
  }
  JsonArrayStart(line, Key(AnswerKey::Structures));
  for (uint32_t i = 0; i < structures.count; ++i) {
    const HoldingStructure& holder = structures.list[i];
    JsonElementOpen(line);
    JsonText(line, Key(StructureKey::Structure), StructureWord(holder.kind));
    if (holder.kind == StructureKind::SectionHeader || holder.kind == StructureKind::DataDirectoryEntry) {
      JsonNumber(line, Key(StructureKey::Index), holder.index);
    }
    JsonHex(line, Key(StructureKey::Offset), holder.offset, kHexWidth);
    JsonClose(line);
  }
  JsonArrayEnd(line);
}

// --exports' members, when an export lies at or before the answer's RVA.
void JsonExport(OutputLine* line, const AnswerWords& words) {
  const ExportLookup& lookup = words.exportBefore;
  if (!lookup.found) {
    return;
  }
  if (words.exportText != nullptr) {
    JsonString(line, Key(AnswerKey::Export), words.exportText, words.exportTextLength);
  } else {
    char name[kExportNameTextCapacity];
    JsonString(line, Key(AnswerKey::Export), name, ExportNameText(lookup, name));
  }
  if (lookup.nameCut) {
    JsonBool(line, Key(AnswerKey::ExportCut), true);
  }
  JsonNumber(line, Key(AnswerKey::ExportOrdinal), lookup.ordinal);
  JsonHex(line, Key(AnswerKey::ExportOffset), lookup.offset, kHexWidth);
}

// The answer's object, with the members of --structure and --exports last.
OutputLine JsonAnswerWithLookups(const AnswerWords& words) {
  OutputLine line = JsonAnswer(words);
  if (!words.structureAsked && !words.exportAsked) {
    return line;
  }
  JsonReopen(&line);
  if (words.structureAsked) {
    JsonStructures(&line, words.structures);
  }
  if (words.exportAsked) {
    JsonExport(&line, words);
  }
  JsonClose(&line);
  return line;
}

void Write(const ByteSink& sink, const OutputLine& line) {
  sink.write(sink.context, line.text, line.length);
}

// The answer's object stays open for the rest, its last member.
void StartAnsweredLine(const OutputLine& answer, const ByteSink& sink) {
  OutputLine line;
  line.length = 0;
  Append(&line, answer.text, answer.length);
  JsonReopen(&line);
  JsonStringStart(&line, Key(AnswerKey::Rest));
  Write(sink, line);
}

void StartPassedLine(const ByteSink& sink) {
  OutputLine line;
  line.length = 0;
  JsonOpen(&line);
  JsonStringStart(&line, Key(LineKey::Line));
  Write(sink, line);
}

// {"file":"PATH", then the answer's members and the rest's key. The path is escaped in pieces that end
// between UTF-8 sequences, so that no character is split; the answer's object follows its "{".
void StartFileAnswer(const char* path, uint32_t pathLength, bool, const OutputLine& answer,
                     const ByteSink& sink) {
  OutputLine line;
  line.length = 0;
  JsonOpen(&line);
  JsonStringStart(&line, Key(AnswerKey::File));
  Write(sink, line);
  for (uint32_t at = 0; at < pathLength;) {
    uint32_t end = pathLength - at < kJsonPieceSize ? pathLength : at + kJsonPieceSize;
    for (uint32_t back = 0; back < 3 && end < pathLength && end > at + 1 &&
                            (static_cast<unsigned char>(path[end]) & 0xC0) == 0x80;
         ++back) {
      --end;
    }
    line.length = 0;
    AppendJsonText(&line, path + at, end - at);
    Write(sink, line);
    at = end;
  }
  line.length = 0;
  JsonStringEnd(&line);
  Append(&line, ",", 1);
  Append(&line, answer.text + 1, answer.length - 1);
  JsonReopen(&line);
  JsonStringStart(&line, "rest");
  Write(sink, line);
}

// Escapes the held bytes and bytes as one JSON text, but holds back a last UTF-8 sequence that the next
// piece may end.
void LineText(HeldText* held, const char* bytes, uint32_t length, const ByteSink& sink) {
  char piece[kJsonPieceSize];
  uint32_t at = 0;
  while (at < length) {
    std::memcpy(piece, held->bytes, held->length);
    uint32_t size = held->length;
    const uint32_t take = length - at < kJsonPieceSize - size ? length - at : kJsonPieceSize - size;
    std::memcpy(piece + size, bytes + at, take);
    size += take;
    at += take;
    held->length = 0;
    for (uint32_t back = 1; back <= 3 && back <= size; ++back) {
      const unsigned char lead = static_cast<unsigned char>(piece[size - back]);
      if (lead >= 0xC0) {
        if (Utf8SequenceSize(lead) > back) {
          held->length = back;
          std::memcpy(held->bytes, piece + size - back, back);
        }
        break;
      }
    }
    OutputLine escaped;
    escaped.length = 0;
    if (!AppendJsonText(&escaped, piece, size - held->length)) {
      held->notUtf8 = true;
    }
    Write(sink, escaped);
  }
}

// The text's bytes in base64, after its string, where they are not UTF-8: "rest_bytes" or
// "line_bytes", and "rest_bytes_cut" or "line_bytes_cut" when they are only the text's first bytes.
void WriteHeldBytes(const HeldLineBytes& bytes, const ByteSink& sink) {
  OutputLine line;
  line.length = 0;
  JsonStringStart(&line, bytes.answered ? Key(AnswerKey::RestBytes) : Key(LineKey::LineBytes));
  Write(sink, line);
  for (uint32_t at = 0; at < bytes.length; at += kBase64PieceSize) {
    line.length = 0;
    const uint32_t left = bytes.length - at;
    AppendBase64(&line, bytes.bytes + at, left < kBase64PieceSize ? left : kBase64PieceSize);
    Write(sink, line);
  }
  line.length = 0;
  JsonStringEnd(&line);
  if (bytes.cut) {
    JsonBool(&line, bytes.answered ? Key(AnswerKey::RestBytesCut) : Key(LineKey::LineBytesCut), true);
  }
  Write(sink, line);
}

void EndLine(HeldText* held, const HeldLineBytes& bytes, const ByteSink& sink) {
  // A sequence still held at the line's end is cut short: escaped as it stands.
  OutputLine escaped;
  escaped.length = 0;
  if (!AppendJsonText(&escaped, held->bytes, held->length)) {
    held->notUtf8 = true;
  }
  held->length = 0;
  JsonStringEnd(&escaped);
  Write(sink, escaped);
  if (held->notUtf8) {
    WriteHeldBytes(bytes, sink);
  }
  escaped.length = 0;
  JsonClose(&escaped);
  Write(sink, escaped);
}

// --- The listing: the image's object, then one per entry.

constexpr uint32_t kHeadingLines = 1;

OutputLine ImageObject(const SectionListing& listing) {
  const PeHeaders& headers = *listing.headers;
  OutputLine out = {};
  JsonOpen(&out);
  JsonText(&out, Key(ImageKey::Image), headers.pe32Plus ? "PE32+" : "PE32");
  JsonHex(&out, Key(ImageKey::ImageBase), headers.imageBase, AddressDigits(headers));
  if (listing.rebased) {
    JsonHex(&out, Key(ImageKey::Base), listing.base, AddressDigits(headers));
  }
  JsonHex(&out, Key(ImageKey::ELfanew), headers.table.lfanew, kHexWidth);
  JsonNumber(&out, Key(ImageKey::SizeOfOptionalHeader), headers.table.optionalHeaderSize);
  JsonHex(&out, Key(ImageKey::Table), headers.table.start, kHexWidth);
  JsonNumber(&out, Key(ImageKey::Entries), headers.table.count);
  JsonClose(&out);
  return out;
}

OutputLine EntryObject(const SectionListing& listing, uint32_t index) {
  const SectionHeader& entry = listing.headers->sections[index];
  const ListedEntry& listed = listing.entries[index];
  const ListedEntryTexts texts = ListedEntryTextsOf(listing, index);
  OutputLine out = {};
  JsonOpen(&out);
  JsonNumber(&out, Key(EntryKey::Index), index);
  JsonText(&out, Key(EntryKey::Name), texts.name);
  if (listed.nameCut) {
    JsonBool(&out, Key(EntryKey::NameCut), true);
  }
  JsonText(&out, Key(EntryKey::NameField), texts.nameField);
  JsonHex(&out, Key(EntryKey::VirtualSize), entry.virtualSize, kHexWidth);
  JsonHex(&out, Key(EntryKey::VirtualAddress), entry.virtualAddress, kHexWidth);
  JsonHex(&out, Key(EntryKey::SizeOfRawData), entry.sizeOfRawData, kHexWidth);
  JsonHex(&out, Key(EntryKey::PointerToRawData), entry.pointerToRawData, kHexWidth);
  JsonHex(&out, Key(EntryKey::PointerToRelocations), entry.pointerToRelocations, kHexWidth);
  JsonHex(&out, Key(EntryKey::PointerToLinenumbers), entry.pointerToLinenumbers, kHexWidth);
  JsonNumber(&out, Key(EntryKey::NumberOfRelocations), entry.numberOfRelocations);
  JsonNumber(&out, Key(EntryKey::NumberOfLinenumbers), entry.numberOfLinenumbers);
  JsonHex(&out, Key(EntryKey::Characteristics), entry.characteristics, kHexWidth);
  JsonText(&out, Key(EntryKey::Flags), texts.letters);
  JsonText(&out, Key(EntryKey::RawRange), texts.rawRange);
  JsonText(&out, Key(EntryKey::RvaRange), texts.rvaRange);
  JsonText(&out, Key(EntryKey::AddressRange), texts.addressRange);
  JsonBool(&out, Key(EntryKey::DecidesRaw), listed.decidesRaw);
  JsonBool(&out, Key(EntryKey::DecidesRva), listed.decidesRva);
  JsonClose(&out);
  return out;
}

uint32_t ListingLineCount(const SectionListing& listing) {
  return kHeadingLines + listing.headers->table.count;
}

OutputLine ListingLine(const SectionListing& listing, uint32_t line) {
  return line == 0 ? ImageObject(listing) : EntryObject(listing, line - kHeadingLines);
}

}  // namespace

const Printer kJsonPrinter = {
    JsonAnswerWithLookups, StartAnsweredLine, StartPassedLine, LineText, EndLine,
    ListingLineCount,      ListingLine,       StartFileAnswer,
};
