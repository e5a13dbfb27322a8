// The JSON printer: one object per line for scripts, every one written with the JSON writer.
#include <cstring>

#include "cli/json_writer.h"
#include "cli/printer.h"
#include "cli/values.h"
#include "cli/words.h"

namespace {

// Each kind of object's keys as the writer puts them, one piece each, from the same lists as the words.
#define PEOFFSET_KEY_PIECE(name, text) PEOFFSET_JSON_KEY_PIECE(text),
constexpr JsonKeyPiece kAnswerKeyPieces[] = {PEOFFSET_ANSWER_KEYS(PEOFFSET_KEY_PIECE)};
constexpr JsonKeyPiece kLineKeyPieces[] = {PEOFFSET_LINE_KEYS(PEOFFSET_KEY_PIECE)};
constexpr JsonKeyPiece kImageKeyPieces[] = {PEOFFSET_IMAGE_KEYS(PEOFFSET_KEY_PIECE)};
constexpr JsonKeyPiece kEntryKeyPieces[] = {PEOFFSET_ENTRY_KEYS(PEOFFSET_KEY_PIECE)};
constexpr JsonKeyPiece kStructureKeyPieces[] = {PEOFFSET_STRUCTURE_KEYS(PEOFFSET_KEY_PIECE)};
#undef PEOFFSET_KEY_PIECE

constexpr JsonKeyPiece KeyPiece(AnswerKey key) {
  return kAnswerKeyPieces[static_cast<size_t>(key)];
}
constexpr JsonKeyPiece KeyPiece(LineKey key) {
  return kLineKeyPieces[static_cast<size_t>(key)];
}
constexpr JsonKeyPiece KeyPiece(ImageKey key) {
  return kImageKeyPieces[static_cast<size_t>(key)];
}
constexpr JsonKeyPiece KeyPiece(EntryKey key) {
  return kEntryKeyPieces[static_cast<size_t>(key)];
}
constexpr JsonKeyPiece KeyPiece(StructureKey key) {
  return kStructureKeyPieces[static_cast<size_t>(key)];
}

// Input bytes escaped at a time into one output line: 6 output bytes each at most ("\u001F"), and the
// held bytes before them.
constexpr uint32_t kJsonPieceSize = 160;
// Bytes written in base64 at a time into one output line: 4 output bytes for each 3.
constexpr uint32_t kBase64PieceSize = 240 * kBase64Group;

// A piece at a cursor in a line known to have room for it: a key's copy is then a few moves in place.
PEOFFSET_JSON_INLINE char* Put(char* at, const char* text, uint32_t length) {
  CopyBytes(at, text, length);
  return at + length;
}

// The answer nearly every value gets, {"value":..,"result":..,"section":..,"name":..}: a number converted
// into an entry whose name no form escapes, nothing shadowed. Written at a cursor, as the whole line always
// fits: piece by piece, each piece checks the room and stores the length again, and as any store into the
// line might be one to its length, each reloads it. False, and nothing written, for any other answer.
bool WriteUsualAnswer(const AnswerWords& words, OutputLine* line) {
  const ValueText& value = *words.value;
  if (!words.converted || !words.valueIsNumber || value.cut || !words.nameIsPlain || words.hasOther) {
    return false;
  }
  constexpr JsonKeyPiece kValue = KeyPiece(AnswerKey::Value);
  constexpr JsonKeyPiece kResult = KeyPiece(AnswerKey::Result);
  constexpr JsonKeyPiece kSection = KeyPiece(AnswerKey::Section);
  constexpr JsonKeyPiece kName = KeyPiece(AnswerKey::Name);
  // The braces, the strings' closing quotes, and the keys (a string's with its opening quote): with the
  // longest value, result, index and name they fit a line, which the piece by piece writer would never cut.
  constexpr uint32_t kFixedBytes =
      2 + 3 + kValue.length + kResult.length + 1 + kSection.length + kName.length + 1;
  static_assert(
      kFixedBytes + kValueTextCapacity + kMaxHexDigits + kMaxDecimalDigits + kListedNameTextCapacity <
          kLineCapacity,
      "the usual answer always fits its line");
  char* at = line->text;
  *at++ = '{';
  at = Put(at, kValue.text + 1, kValue.length);
  at = Put(at, value.text, value.length);
  *at++ = '"';
  at = Put(at, kResult.text, kResult.length + 1);
  at = WriteHexDigits(at, words.result, words.resultDigits);
  *at++ = '"';
  at = Put(at, kSection.text, kSection.length);
  at = WriteDecimal(at, words.section);
  at = Put(at, kName.text, kName.length + 1);
  at = Put(at, words.name, words.nameLength);
  *at++ = '"';
  *at++ = '}';
  line->length = static_cast<uint32_t>(at - line->text);
  return true;
}

OutputLine JsonAnswer(const AnswerWords& words) {
  // Not zero-filled: a line is 1 KiB, and a value's own work is a fraction of that.
  OutputLine line;
  line.length = 0;
  line.text[0] = '\0';
  if (WriteUsualAnswer(words, &line)) {
    return line;
  }
  JsonOpenWithString(&line, KeyPiece(AnswerKey::Value));
  bool utf8 = true;
  if (words.valueIsNumber) {
    Append(&line, words.value->text, words.value->length);
  } else {
    utf8 = AppendJsonText(&line, words.value->text, words.value->length);
  }
  JsonStringEnd(&line);
  if (!utf8) {
    // The bytes kept, exactly: the string has U+FFFD for each that is not part of UTF-8.
    JsonBase64(&line, KeyPiece(AnswerKey::ValueBytes), words.value->text, words.value->length);
  }
  if (words.value->cut) {
    // The text kept is the start of a longer value, as "..." says in a plain line.
    JsonBool(&line, KeyPiece(AnswerKey::Cut), true);
  }
  if (words.converted) {
    JsonHex(&line, KeyPiece(AnswerKey::Result), words.result, words.resultDigits);
    JsonNumber(&line, KeyPiece(AnswerKey::Section), words.section);
    if (words.nameIsPlain) {
      JsonPlainString(&line, KeyPiece(AnswerKey::Name), words.name, words.nameLength);
    } else {
      JsonString(&line, KeyPiece(AnswerKey::Name), words.name, words.nameLength);
    }
    if (words.hasOther) {
      JsonNumber(&line, KeyPiece(AnswerKey::Shadowed), words.otherIndex);
      JsonText(&line, KeyPiece(AnswerKey::ShadowedName), words.otherName);
    }
  } else {
    JsonText(&line, KeyPiece(AnswerKey::Error), words.reason);
    JsonText(&line, KeyPiece(AnswerKey::Code), words.code);
    if (words.place != nullptr) {
      JsonText(&line, KeyPiece(AnswerKey::Where), words.place);
    }
    if (words.hasOther) {
      JsonNumber(&line, KeyPiece(AnswerKey::WhereSection), words.otherIndex);
      JsonText(&line, KeyPiece(AnswerKey::WhereName), words.otherName);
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
    JsonText(line, KeyPiece(AnswerKey::Structure), StructureWord(inner.kind));
    if (inner.kind == StructureKind::SectionHeader || inner.kind == StructureKind::DataDirectoryEntry) {
      JsonNumber(line, KeyPiece(AnswerKey::StructureIndex), inner.index);
    }
    JsonHex(line, KeyPiece(AnswerKey::StructureOffset), inner.offset, kHexWidth);
  }
  JsonArrayStart(line, KeyPiece(AnswerKey::Structures));
  for (uint32_t i = 0; i < structures.count; ++i) {
    const HoldingStructure& holder = structures.list[i];
    JsonElementOpen(line);
    JsonText(line, KeyPiece(StructureKey::Structure), StructureWord(holder.kind));
    if (holder.kind == StructureKind::SectionHeader || holder.kind == StructureKind::DataDirectoryEntry) {
      JsonNumber(line, KeyPiece(StructureKey::Index), holder.index);
    }
    JsonHex(line, KeyPiece(StructureKey::Offset), holder.offset, kHexWidth);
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
    JsonString(line, KeyPiece(AnswerKey::Export), words.exportText, words.exportTextLength);
  } else {
    char name[kExportNameTextCapacity];
    JsonString(line, KeyPiece(AnswerKey::Export), name, ExportNameText(lookup, name));
  }
  if (lookup.nameCut) {
    JsonBool(line, KeyPiece(AnswerKey::ExportCut), true);
  }
  JsonNumber(line, KeyPiece(AnswerKey::ExportOrdinal), lookup.ordinal);
  JsonHex(line, KeyPiece(AnswerKey::ExportOffset), lookup.offset, kHexWidth);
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
  JsonStringStart(&line, KeyPiece(AnswerKey::Rest));
  Write(sink, line);
}

void StartPassedLine(const ByteSink& sink) {
  OutputLine line;
  line.length = 0;
  JsonOpen(&line);
  JsonStringStart(&line, KeyPiece(LineKey::Line));
  Write(sink, line);
}

// {"file":"PATH", then the answer's members and the rest's key. The path is escaped in pieces that end
// between UTF-8 sequences, so that no character is split; the answer's object follows its "{".
void StartFileAnswer(const char* path, uint32_t pathLength, bool, const OutputLine& answer,
                     const ByteSink& sink) {
  OutputLine line;
  line.length = 0;
  JsonOpen(&line);
  JsonStringStart(&line, KeyPiece(AnswerKey::File));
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
  JsonStringStart(&line, KeyPiece(AnswerKey::Rest));
  Write(sink, line);
}

// Escapes the held bytes and bytes as one JSON text, but holds back a last UTF-8 sequence that the next
// piece may end. Without held bytes a piece is escaped where it lies.
void LineText(HeldText* held, const char* bytes, uint32_t length, const ByteSink& sink) {
  char joined[kJsonPieceSize];
  uint32_t at = 0;
  while (at < length) {
    const char* piece = bytes + at;
    uint32_t size = held->length;
    const uint32_t take = length - at < kJsonPieceSize - size ? length - at : kJsonPieceSize - size;
    if (size > 0) {
      std::memcpy(joined, held->bytes, size);
      std::memcpy(joined + size, piece, take);
      piece = joined;
    }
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
  JsonStringStart(&line, bytes.answered ? KeyPiece(AnswerKey::RestBytes) : KeyPiece(LineKey::LineBytes));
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
    JsonBool(&line, bytes.answered ? KeyPiece(AnswerKey::RestBytesCut) : KeyPiece(LineKey::LineBytesCut),
             true);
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
  if (held->notUtf8) {
    Write(sink, escaped);
    WriteHeldBytes(bytes, sink);
    escaped.length = 0;
  }
  JsonClose(&escaped);
  Write(sink, escaped);
}

// --- The listing: the image's object, then one per entry.

constexpr uint32_t kHeadingLines = 1;

OutputLine ImageObject(const SectionListing& listing) {
  const PeHeaders& headers = *listing.headers;
  OutputLine out = {};
  JsonOpen(&out);
  JsonText(&out, KeyPiece(ImageKey::Image), headers.pe32Plus ? "PE32+" : "PE32");
  JsonHex(&out, KeyPiece(ImageKey::ImageBase), headers.imageBase, AddressDigits(headers));
  if (listing.rebased) {
    JsonHex(&out, KeyPiece(ImageKey::Base), listing.base, AddressDigits(headers));
  }
  JsonHex(&out, KeyPiece(ImageKey::ELfanew), headers.table.lfanew, kHexWidth);
  JsonNumber(&out, KeyPiece(ImageKey::SizeOfOptionalHeader), headers.table.optionalHeaderSize);
  JsonHex(&out, KeyPiece(ImageKey::Table), headers.table.start, kHexWidth);
  JsonNumber(&out, KeyPiece(ImageKey::Entries), headers.table.count);
  JsonClose(&out);
  return out;
}

OutputLine EntryObject(const SectionListing& listing, uint32_t index) {
  const SectionHeader& entry = listing.headers->sections[index];
  const ListedEntry& listed = listing.entries[index];
  const ListedEntryTexts texts = ListedEntryTextsOf(listing, index);
  OutputLine out = {};
  JsonOpen(&out);
  JsonNumber(&out, KeyPiece(EntryKey::Index), index);
  JsonText(&out, KeyPiece(EntryKey::Name), texts.name);
  if (listed.nameCut) {
    JsonBool(&out, KeyPiece(EntryKey::NameCut), true);
  }
  JsonText(&out, KeyPiece(EntryKey::NameField), texts.nameField);
  JsonHex(&out, KeyPiece(EntryKey::VirtualSize), entry.virtualSize, kHexWidth);
  JsonHex(&out, KeyPiece(EntryKey::VirtualAddress), entry.virtualAddress, kHexWidth);
  JsonHex(&out, KeyPiece(EntryKey::SizeOfRawData), entry.sizeOfRawData, kHexWidth);
  JsonHex(&out, KeyPiece(EntryKey::PointerToRawData), entry.pointerToRawData, kHexWidth);
  JsonHex(&out, KeyPiece(EntryKey::PointerToRelocations), entry.pointerToRelocations, kHexWidth);
  JsonHex(&out, KeyPiece(EntryKey::PointerToLinenumbers), entry.pointerToLinenumbers, kHexWidth);
  JsonNumber(&out, KeyPiece(EntryKey::NumberOfRelocations), entry.numberOfRelocations);
  JsonNumber(&out, KeyPiece(EntryKey::NumberOfLinenumbers), entry.numberOfLinenumbers);
  JsonHex(&out, KeyPiece(EntryKey::Characteristics), entry.characteristics, kHexWidth);
  JsonText(&out, KeyPiece(EntryKey::Flags), texts.letters);
  JsonText(&out, KeyPiece(EntryKey::RawRange), texts.rawRange);
  JsonText(&out, KeyPiece(EntryKey::RvaRange), texts.rvaRange);
  JsonText(&out, KeyPiece(EntryKey::AddressRange), texts.addressRange);
  JsonBool(&out, KeyPiece(EntryKey::DecidesRaw), listed.decidesRaw);
  JsonBool(&out, KeyPiece(EntryKey::DecidesRva), listed.decidesRva);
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

// An answered line's text is escaped, and may need its bytes after it: always piece by piece.
const Printer kJsonPrinter = {
    JsonAnswerWithLookups, StartAnsweredLine, StartPassedLine, LineText, EndLine, nullptr,
    ListingLineCount,      ListingLine,       StartFileAnswer,
};
