// The JSON printer: one object per line for scripts, every one written with the JSON writer.
#include <cstring>

#include "cli/json_writer.h"
#include "cli/printer.h"
#include "cli/values.h"

namespace {

// Input bytes escaped at a time into one output line: 6 output bytes each at most ("\u001F"), and the
// held bytes before them.
constexpr uint32_t kJsonPieceSize = 160;

OutputLine JsonAnswer(const AnswerWords& words) {
  // Not zero-filled: a line is 1 KiB, and a value's own work is a fraction of that.
  OutputLine line;
  line.length = 0;
  line.text[0] = '\0';
  JsonOpen(&line);
  JsonString(&line, "value", words.value->text, words.value->length);
  if (words.value->cut) {
    // The text kept is the start of a longer value, as "..." says in a plain line.
    JsonBool(&line, "cut", true);
  }
  if (words.converted) {
    JsonHex(&line, "result", words.result, words.resultDigits);
    JsonNumber(&line, "section", words.section);
    JsonText(&line, "name", words.name);
    if (words.hasOther) {
      JsonNumber(&line, "shadowed", words.otherIndex);
      JsonText(&line, "shadowed_name", words.otherName);
    }
  } else {
    JsonText(&line, "error", words.reason);
    JsonText(&line, "code", words.code);
    if (words.place != nullptr) {
      JsonText(&line, "where", words.place);
    }
    if (words.hasOther) {
      JsonNumber(&line, "where_section", words.otherIndex);
      JsonText(&line, "where_name", words.otherName);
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
    JsonText(line, "structure", StructureWord(inner.kind));
    if (inner.kind == StructureKind::SectionHeader || inner.kind == StructureKind::DataDirectoryEntry) {
      JsonNumber(line, "structure_index", inner.index);
    }
    JsonHex(line, "structure_offset", inner.offset, kHexWidth);
  }
  JsonArrayStart(line, "structures");
  for (uint32_t i = 0; i < structures.count; ++i) {
    const HoldingStructure& holder = structures.list[i];
    JsonElementOpen(line);
    JsonText(line, "structure", StructureWord(holder.kind));
    if (holder.kind == StructureKind::SectionHeader || holder.kind == StructureKind::DataDirectoryEntry) {
      JsonNumber(line, "index", holder.index);
    }
    JsonHex(line, "offset", holder.offset, kHexWidth);
    JsonClose(line);
  }
  JsonArrayEnd(line);
}

// --exports' members, when an export lies at or before the answer's RVA.
void JsonExport(OutputLine* line, const ExportLookup& lookup) {
  if (!lookup.found) {
    return;
  }
  char name[kExportNameTextCapacity];
  JsonString(line, "export", name, ExportNameText(lookup, name));
  if (lookup.nameCut) {
    JsonBool(line, "export_cut", true);
  }
  JsonNumber(line, "export_ordinal", lookup.ordinal);
  JsonHex(line, "export_offset", lookup.offset, kHexWidth);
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
    JsonExport(&line, words.exportBefore);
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
  JsonStringStart(&line, "rest");
  Write(sink, line);
}

void StartPassedLine(const ByteSink& sink) {
  OutputLine line;
  line.length = 0;
  JsonOpen(&line);
  JsonStringStart(&line, "line");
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
    AppendJsonText(&escaped, piece, size - held->length);
    Write(sink, escaped);
  }
}

void EndLine(HeldText* held, const ByteSink& sink) {
  // A sequence still held at the line's end is cut short: escaped as it stands.
  OutputLine escaped;
  escaped.length = 0;
  AppendJsonText(&escaped, held->bytes, held->length);
  held->length = 0;
  JsonStringEnd(&escaped);
  JsonClose(&escaped);
  Write(sink, escaped);
}

// --- The listing: the image's object, then one per entry.

constexpr uint32_t kHeadingLines = 1;

OutputLine ImageObject(const SectionListing& listing) {
  const PeHeaders& headers = *listing.headers;
  OutputLine out = {};
  JsonOpen(&out);
  JsonText(&out, "image", headers.pe32Plus ? "PE32+" : "PE32");
  JsonHex(&out, "image_base", headers.imageBase, AddressDigits(headers));
  if (listing.rebased) {
    JsonHex(&out, "base", listing.base, AddressDigits(headers));
  }
  JsonHex(&out, "e_lfanew", headers.table.lfanew, kHexWidth);
  JsonNumber(&out, "size_of_optional_header", headers.table.optionalHeaderSize);
  JsonHex(&out, "table", headers.table.start, kHexWidth);
  JsonNumber(&out, "entries", headers.table.count);
  JsonClose(&out);
  return out;
}

OutputLine EntryObject(const SectionListing& listing, uint32_t index) {
  const SectionHeader& entry = listing.headers->sections[index];
  const ListedEntry& listed = listing.entries[index];
  const ListedEntryTexts texts = ListedEntryTextsOf(listing, index);
  OutputLine out = {};
  JsonOpen(&out);
  JsonNumber(&out, "index", index);
  JsonText(&out, "name", texts.name);
  if (listed.nameCut) {
    JsonBool(&out, "name_cut", true);
  }
  JsonText(&out, "name_field", texts.nameField);
  JsonHex(&out, "virtual_size", entry.virtualSize, kHexWidth);
  JsonHex(&out, "virtual_address", entry.virtualAddress, kHexWidth);
  JsonHex(&out, "size_of_raw_data", entry.sizeOfRawData, kHexWidth);
  JsonHex(&out, "pointer_to_raw_data", entry.pointerToRawData, kHexWidth);
  JsonHex(&out, "pointer_to_relocations", entry.pointerToRelocations, kHexWidth);
  JsonHex(&out, "pointer_to_linenumbers", entry.pointerToLinenumbers, kHexWidth);
  JsonNumber(&out, "number_of_relocations", entry.numberOfRelocations);
  JsonNumber(&out, "number_of_linenumbers", entry.numberOfLinenumbers);
  JsonHex(&out, "characteristics", entry.characteristics, kHexWidth);
  JsonText(&out, "flags", texts.letters);
  JsonText(&out, "raw_range", texts.rawRange);
  JsonText(&out, "rva_range", texts.rvaRange);
  JsonText(&out, "address_range", texts.addressRange);
  JsonBool(&out, "decides_raw", listed.decidesRaw);
  JsonBool(&out, "decides_rva", listed.decidesRva);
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
    ListingLineCount,      ListingLine,
};
