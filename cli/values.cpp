#include "cli/values.h"

#include <cstdio>
#include <cstring>

#include "cli/image_names.h"
#include "cli/short_copy.h"

#include "pe/mapped_layout.h"

namespace {

constexpr HexDigitTable MakeHexDigitTable() {
  HexDigitTable table = {};
  for (int c = 0; c < 256; ++c) {
    table.value[c] = c >= '0' && c <= '9'   ? static_cast<signed char>(c - '0')
                     : c >= 'a' && c <= 'f' ? static_cast<signed char>(c - 'a' + 10)
                     : c >= 'A' && c <= 'F' ? static_cast<signed char>(c - 'A' + 10)
                                            : -1;
  }
  return table;
}

}  // namespace

constexpr HexDigitTable kHexDigits = MakeHexDigitTable();

namespace {

// The space, or one of '\t', '\n', '\v', '\f', '\r' (9 to 13), as a table: the scan asks it of every
// byte of the input.
struct SpaceTable {
  bool space[256];
};
constexpr SpaceTable MakeSpaceTable() {
  SpaceTable table = {};
  table.space[static_cast<unsigned char>(' ')] = true;
  for (int c = '\t'; c <= '\r'; ++c) {
    table.space[c] = true;
  }
  return table;
}
constexpr SpaceTable kSpaces = MakeSpaceTable();

bool IsSpace(char c) {
  return kSpaces.space[static_cast<unsigned char>(c)];
}

ValueStatus ParseHexValue(const ValueText& value, uint32_t maxDigits, uint64_t* parsed) {
  uint32_t start = 0;
  if (value.length >= 2 && value.text[0] == '0' && (value.text[1] == 'x' || value.text[1] == 'X')) {
    start = 2;
  }
  if (start == value.length) {
    return ValueStatus::NotHex;
  }
  // One pass: the digits are summed while they are checked; a sum of too many digits is not given.
  uint64_t result = 0;
  bool allHex = true;
  for (uint32_t i = start; i < value.length; ++i) {
    const int digit = HexDigitValue(value.text[i]);
    allHex = allHex && digit >= 0;
    result = result * 16 + static_cast<uint64_t>(digit & 0xF);
  }
  if (!allHex || (value.cut && value.pastNotHex)) {
    return ValueStatus::NotHex;
  }
  // A cut text was longer than any number of allowed digits.
  if (value.cut || value.length - start > maxDigits) {
    return ValueStatus::TooManyDigits;
  }
  *parsed = result;
  return ValueStatus::Converted;
}

// Decimal digits alone: no sign, no prefix; the largest value is that of hexDigits hexadecimal digits.
ValueStatus ParseDecimalValue(const ValueText& value, uint32_t hexDigits, uint64_t* parsed) {
  if (value.length == 0) {
    return ValueStatus::NotDecimal;
  }
  for (uint32_t i = 0; i < value.length; ++i) {
    if (value.text[i] < '0' || value.text[i] > '9') {
      return ValueStatus::NotDecimal;
    }
  }
  if (value.cut && value.pastNotDecimal) {
    return ValueStatus::NotDecimal;
  }
  if (value.cut || value.length > MaxDecimalDigits(hexDigits)) {
    return ValueStatus::TooManyDigits;
  }
  const uint64_t largest = hexDigits >= kPe32PlusAddressDigits ? UINT64_MAX : UINT32_MAX;
  uint64_t result = 0;
  for (uint32_t i = 0; i < value.length; ++i) {
    const uint64_t digit = static_cast<uint64_t>(value.text[i] - '0');
    if (result > (largest - digit) / 10) {
      return ValueStatus::TooLarge;
    }
    result = result * 10 + digit;
  }
  *parsed = result;
  return ValueStatus::Converted;
}

// A byte past the value's kept text, only noted for what it is.
void NotePastByte(ValueText* value, char c) {
  value->cut = true;
  value->pastNotHex = value->pastNotHex || HexDigitValue(c) < 0;
  value->pastNotDecimal = value->pastNotDecimal || c < '0' || c > '9';
}

// The bytes of the value's text: kept while there is room, the rest only noted.
void TakeValueBytes(ValueText* value, const char* bytes, uint32_t count) {
  const uint32_t room = kValueTextCapacity - value->length;
  const uint32_t kept = count < room ? count : room;
  CopyBytes(value->text + value->length, bytes, kept);
  value->length += kept;
  for (uint32_t i = kept; i < count; ++i) {
    NotePastByte(value, bytes[i]);
  }
}

// The outcomes below are written in place, into one record that starts zero-filled: a record returned
// through each step was copied at each, a tenth of a value's time.

// The mapping's answer, and where a value lies that it does not convert. 64 bits: an RVA of 2^32 or more
// (a PE32+ address far above its base) lies in no section.
void MapOrPlace(const PeHeaders& headers, uint64_t value, MapFrom from, ValueOutcome* outcome) {
  if (value <= UINT32_MAX) {
    const uint32_t v = static_cast<uint32_t>(value);
    const SectionMatch match = FindSectionOfHeaders(headers, v, from);
    if (match.found) {
      outcome->status = ValueStatus::Converted;
      outcome->result = match.result;
      outcome->section = match.index;
      outcome->resultDigits = kOffsetDigits;
      outcome->shadowed = FindShadowedOwner(headers, match.index, v, from, &outcome->owner);
      return;
    }
  }
  outcome->status = ValueStatus::NoSection;
  outcome->place = PlaceValue(headers, value, from);
}

// The same in a file laid out as mapped, where a value is an offset and an RVA at once: converted, to
// itself, by the first entry whose loaded extent holds it (a result of 0 is no match there too), or where
// it lies in the loaded image.
void MapOrPlaceInDump(const PeHeaders& headers, uint64_t value, ValueOutcome* outcome) {
  const MappedMatch match = FindSectionInMapped(headers, headers.sectionAlignment, value);
  outcome->status = ValueStatus::NoSection;
  if (match.found && value != 0) {
    outcome->status = ValueStatus::Converted;
    outcome->result = value;
    outcome->section = match.index;
    outcome->resultDigits = kOffsetDigits;
  } else if (match.found) {
    outcome->place = {Place::MapsToZero, match.index};
  } else {
    outcome->place = {PlaceInMapped(headers, headers.sectionAlignment, value), 0};
  }
}

// A raw offset converted to an RVA, on disk or in a dump, and the places --structure and --exports read.
void MapRawOffset(const PeHeaders& headers, uint64_t value, bool mapped, ValueOutcome* outcome) {
  if (mapped) {
    MapOrPlaceInDump(headers, value, outcome);
  } else {
    MapOrPlace(headers, value, MapFrom::RawOffset, outcome);
  }
  outcome->located = true;
  outcome->location = value;
  outcome->locationFrom = mapped ? MapFrom::Rva : MapFrom::RawOffset;
  outcome->hasRva = mapped || outcome->status == ValueStatus::Converted;
  outcome->rva = mapped ? value : outcome->result;
}

// An RVA (64 bits: an address far above its base) converted to a raw offset, on disk or in a dump.
void MapRva(const PeHeaders& headers, uint64_t rva, bool mapped, ValueOutcome* outcome) {
  if (mapped) {
    MapOrPlaceInDump(headers, rva, outcome);
  } else {
    MapOrPlace(headers, rva, MapFrom::Rva, outcome);
  }
  outcome->located = true;
  outcome->location = rva;
  outcome->locationFrom = MapFrom::Rva;
  outcome->hasRva = true;
  outcome->rva = rva;
}

// The answer to v, a value of direction's kind (a raw offset, an RVA or an address), on disk or in a dump.
// a2r and r2a decide as r2o does, and give the RVA itself, or the base added to it.
void ConvertNumber(const PeHeaders& headers, Direction direction, uint64_t v, uint64_t base, bool mapped,
                   ValueOutcome* outcome) {
  if (TakesAddresses(direction)) {
    if (v < base) {
      outcome->status = ValueStatus::BelowImageBase;
      outcome->result = base;
      return;
    }
    v -= base;
  }
  if (TakesRawOffsets(direction)) {
    MapRawOffset(headers, v, mapped, outcome);
  } else {
    MapRva(headers, v, mapped, outcome);
  }
  if (outcome->status != ValueStatus::Converted) {
    return;
  }
  const uint64_t rva = direction == Direction::OffsetToAddress ? outcome->result : v;
  if (direction == Direction::AddressToRva) {
    outcome->result = rva;
  } else if (GivesAddresses(direction)) {
    if (AddressWraps(headers, base, rva)) {
      // The value itself lies where it lies, for --structure; an offset on disk names no export, as
      // only an answer gives it an RVA there. Of the mapping's answer nothing else is kept.
      ValueOutcome wraps = {};
      wraps.status = ValueStatus::AddressWraps;
      wraps.result = base;
      wraps.rva = rva;
      wraps.named = outcome->named;
      wraps.number = outcome->number;
      wraps.located = outcome->located;
      wraps.location = outcome->location;
      wraps.locationFrom = outcome->locationFrom;
      wraps.hasRva = outcome->hasRva && outcome->locationFrom == MapFrom::Rva;
      *outcome = wraps;
      return;
    }
    outcome->result = base + rva;
    outcome->resultDigits = AddressDigits(headers);
  }
}

// The first entry whose name, as the answers show it or as its field holds it, is name.
bool FindNamedEntry(const PeHeaders& headers, ImageNames* names, const char* name, uint32_t length,
                    uint32_t* index) {
  for (uint32_t i = 0; i < headers.table.count; ++i) {
    char shown[kListedNameTextCapacity];
    char field[kNameTextCapacity];
    SectionNameText(headers.sections[i].name, field);
    const bool sameField = std::strlen(field) == length && std::memcmp(field, name, length) == 0;
    if (sameField ||
        (EntryNameText(names, headers, i, shown) == length && std::memcmp(shown, name, length) == 0)) {
      *index = i;
      return true;
    }
  }
  return false;
}

// NAME+HEX: an entry's name gives its raw start for the directions that take raw offsets, else its
// VirtualAddress (and an address the base added to that); the module's name gives an RVA.
void ConvertNamedValue(const PeHeaders& headers, Direction direction, const ValueText& value,
                       const NameForm& form, uint64_t base, bool mapped, ImageNames* names,
                       ValueOutcome* outcome) {
  outcome->named = true;
  const uint32_t digits = value.length - form.hexStart;
  if (digits > kNamedOffsetDigits) {
    outcome->status = ValueStatus::TooManyDigits;
    return;
  }
  uint64_t offset = 0;
  for (uint32_t i = form.hexStart; i < value.length; ++i) {
    offset = offset * 16 + static_cast<uint64_t>(HexDigitValue(value.text[i]));
  }
  // In a dump a raw offset is an RVA: the entry's VirtualAddress starts it, and the module's RVAs serve.
  const bool raw = TakesRawOffsets(direction) && !mapped;
  uint32_t entry = 0;
  uint64_t v = 0;
  if (FindNamedEntry(headers, names, value.text, form.nameLength, &entry)) {
    const SectionHeader& named = headers.sections[entry];
    if (offset >= NamedExtent(named, raw)) {
      outcome->status = ValueStatus::PastSectionEnd;
      outcome->namedEntry = entry;
      return;
    }
    v = (raw ? named.pointerToRawData : named.virtualAddress) + offset;
  } else if (names != nullptr && IsModuleName(names->file, value.text, form.nameLength)) {
    if (raw) {
      outcome->status = ValueStatus::RvaNotOffset;
      return;
    }
    v = offset;
  } else {
    outcome->status = ValueStatus::UnknownName;
    return;
  }
  if (TakesAddresses(direction)) {
    // The address the form stands for must lie in the address space before it is taken.
    if (AddressWraps(headers, base, v)) {
      outcome->status = ValueStatus::AddressWraps;
      outcome->result = base;
      outcome->rva = v;
      return;
    }
    v += base;
  }
  ConvertNumber(headers, direction, v, base, mapped, outcome);
}

}  // namespace

uint32_t NamedExtent(const SectionHeader& entry, bool raw) {
  return raw || entry.virtualSize == 0 ? entry.sizeOfRawData : entry.virtualSize;
}

bool TakesRawOffsets(Direction direction) {
  return direction == Direction::OffsetToAddress || direction == Direction::OffsetToRva;
}

bool TakesAddresses(Direction direction) {
  return direction == Direction::AddressToOffset || direction == Direction::AddressToRva;
}

bool GivesAddresses(Direction direction) {
  return direction == Direction::OffsetToAddress || direction == Direction::RvaToAddress;
}

uint64_t LastAddress(const PeHeaders& headers) {
  return headers.pe32Plus ? UINT64_MAX : UINT32_MAX;
}

bool AddressWraps(const PeHeaders& headers, uint64_t base, uint64_t rva) {
  return base > LastAddress(headers) || rva > LastAddress(headers) - base;
}

bool SplitNameForm(const char* text, uint32_t length, bool cut, NameForm* form) {
  if (cut) {
    return false;
  }
  uint32_t plus = length;
  while (plus > 0 && text[plus - 1] != '+') {
    --plus;
  }
  if (plus < 2) {
    return false;  // no '+', or nothing before it
  }
  const uint32_t nameLength = plus - 1;
  for (uint32_t i = 0; i < nameLength; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c <= ' ' || c == 0x7F) {
      return false;
    }
  }
  uint32_t hexStart = plus;
  if (length - hexStart >= 2 && text[hexStart] == '0' &&
      (text[hexStart + 1] == 'x' || text[hexStart + 1] == 'X')) {
    hexStart += 2;
  }
  if (hexStart == length) {
    return false;
  }
  for (uint32_t i = hexStart; i < length; ++i) {
    if (HexDigitValue(text[i]) < 0) {
      return false;
    }
  }
  *form = {nameLength, hexStart};
  return true;
}

uint32_t AddressDigits(const PeHeaders& headers) {
  return headers.pe32Plus ? kPe32PlusAddressDigits : kOffsetDigits;
}

uint32_t MaxValueDigits(const PeHeaders& headers, Direction direction) {
  return TakesAddresses(direction) ? AddressDigits(headers) : kOffsetDigits;
}

uint32_t MaxDecimalDigits(uint32_t hexDigits) {
  return hexDigits >= kPe32PlusAddressDigits ? kPe32PlusAddressDecimalDigits : kOffsetDecimalDigits;
}

ValueText ValueTextOf(const char* text) {
  ValueText value = {};
  TakeValueBytes(&value, text, static_cast<uint32_t>(std::strlen(text)));
  return value;
}

bool ScanPiece(ValueScanner* scanner, const char* piece, uint32_t length, uint32_t* at) {
  uint32_t start = *at;
  if (!scanner->inValue) {
    while (start < length && IsSpace(piece[start])) {
      ++start;
    }
    if (start == length) {
      *at = length;
      return false;
    }
    scanner->inValue = true;
    scanner->value.length = 0;
    scanner->value.cut = false;
    scanner->value.pastNotHex = false;
    scanner->value.pastNotDecimal = false;
  }
  uint32_t end = start;
  while (end < length && !IsSpace(piece[end])) {
    ++end;
  }
  TakeValueBytes(&scanner->value, piece + start, end - start);
  if (end == length) {
    *at = length;  // the value may go on in the next piece
    return false;
  }
  scanner->inValue = false;
  *at = end + 1;  // past the white space that ended it
  return true;
}

bool ScanByte(ValueScanner* scanner, char c) {
  uint32_t at = 0;
  return ScanPiece(scanner, &c, 1, &at);
}

bool ScanEnd(ValueScanner* scanner) {
  const bool ended = scanner->inValue;
  scanner->inValue = false;
  return ended;
}

ValueOutcome ConvertValue(const PeHeaders& headers, Direction direction, const ValueText& value,
                          const ValueOptions& options) {
  ValueOutcome outcome = {};
  const uint64_t base = options.rebased ? options.base : headers.imageBase;
  uint64_t v = 0;
  const uint32_t digits = MaxValueDigits(headers, direction);
  const ValueStatus parsed =
      options.decimal ? ParseDecimalValue(value, digits, &v) : ParseHexValue(value, digits, &v);
  // Only a text that is no number can be NAME+HEX: a number has no '+'. Asked second, so that a plain
  // number is read once.
  NameForm form = {};
  if (parsed == ValueStatus::Converted) {
    outcome.number = true;
    ConvertNumber(headers, direction, v, base, options.mapped, &outcome);
  } else if ((parsed == ValueStatus::NotHex || parsed == ValueStatus::NotDecimal) &&
             SplitNameForm(value.text, value.length, value.cut, &form)) {
    ConvertNamedValue(headers, direction, value, form, base, options.mapped, options.names, &outcome);
  } else {
    outcome.status = parsed;
  }
  return outcome;
}

bool ReadBase(const char* text, bool pe32Image, uint64_t* base, char* error, uint32_t capacity) {
  const uint32_t digits = pe32Image ? kOffsetDigits : kPe32PlusAddressDigits;
  const ValueStatus status = ParseHexValue(ValueTextOf(text), digits, base);
  if (status == ValueStatus::NotHex) {
    std::snprintf(error, capacity, "--base '%s': not a hexadecimal number", text);
  } else if (status == ValueStatus::TooManyDigits) {
    std::snprintf(error, capacity, "--base '%s': more than %u hexadecimal digits%s", text,
                  static_cast<unsigned>(digits), pe32Image ? " (the addresses of a PE32 image)" : "");
  }
  return status == ValueStatus::Converted;
}
