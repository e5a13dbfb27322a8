// The companion's decisions on one value: reading its text, hexadecimal or decimal, and converting it on
// the headers. Pure.
#pragma once

#include <cstdint>

#include "pe/pe_headers.h"
#include "pe/value_place.h"

struct ImageNames;  // cli/image_names.h

// a2r and r2a decide as r2o does: an RVA converts exactly when the rule maps it to a raw offset.
enum class Direction {
  OffsetToAddress,
  AddressToOffset,
  OffsetToRva,
  RvaToOffset,
  AddressToRva,
  RvaToAddress
};
// Whether direction takes raw offsets (o2a, o2r), and whether it takes addresses (a2o, a2r).
bool TakesRawOffsets(Direction direction);
bool TakesAddresses(Direction direction);
bool GivesAddresses(Direction direction);

// Offsets and RVAs have 8 hexadecimal digits, and so do PE32 addresses; PE32+ addresses have 16.
constexpr uint32_t kOffsetDigits = 8;
constexpr uint32_t kPe32PlusAddressDigits = 16;
uint32_t AddressDigits(const PeHeaders& headers);
// How many digits a value of direction may have.
uint32_t MaxValueDigits(const PeHeaders& headers, Direction direction);

// At most this many bytes of one value's text are kept; a longer text is shown cut, with "...", and
// judged on its whole text.
constexpr uint32_t kValueTextCapacity = 64;

struct ValueText {
  char text[kValueTextCapacity];
  uint32_t length;  // bytes kept
  bool cut;         // the value was longer than what is kept
  // A cut value is judged on its whole text all the same: whether some byte past the kept ones is not a
  // hexadecimal digit, or not a decimal digit, is noted as it goes by.
  bool pastNotHex;
  bool pastNotDecimal;
};

// The first kValueTextCapacity bytes of a zero-terminated text.
ValueText ValueTextOf(const char* text);

// Splits input into values at white space, a piece at a time, so that input of any length runs in
// constant memory. Zero-initialise it.
struct ValueScanner {
  ValueText value;
  bool inValue;
};
// Scans piece[*at, length) to the end of the next value: true when white space ended one, which then
// stays in scanner->value until the next call, and *at is past that white space; false when the piece
// ended first (*at is length), the value begun in it going on in the next piece.
bool ScanPiece(ValueScanner* scanner, const char* piece, uint32_t length, uint32_t* at);
// The same for one byte: true when c ends a value.
bool ScanByte(ValueScanner* scanner, char c);
// True when the input ended inside a value, which is then in scanner->value.
bool ScanEnd(ValueScanner* scanner);

enum class ValueStatus {
  Converted,
  NotHex,
  NotDecimal,
  TooManyDigits,
  TooLarge,
  NoSection,
  BelowImageBase,
  UnknownName,     // NAME+HEX: NAME is neither an entry's name nor the module's
  PastSectionEnd,  // NAME+HEX: HEX at or past the named entry's extent
  RvaNotOffset,    // MODULE+HEX, an RVA, given to a direction that takes raw offsets
  AddressWraps,    // the base plus the RVA reaches 2^32 (PE32) or 2^64 (PE32+)
};

// How values are read and converted beyond their direction.
struct ValueOptions {
  bool decimal;  // values are decimal (results stay hexadecimal)
  bool rebased;  // base stands in for ImageBase in the directions that give or take addresses
  uint64_t base;
  // The entries' names and the module's, for NAME+HEX values and the names of answers; nullptr: the
  // entries' name fields alone.
  ImageNames* names = nullptr;
  // FILE is laid out as the loader maps its image (a memory dump): a raw offset is its RVA, and each
  // section spans its loaded extent (pe/mapped_layout.h).
  bool mapped = false;
};

// Decimal values have at most 10 digits and 32 bits where hexadecimal ones have 8, at most 20 digits and
// 64 bits where they have 16.
constexpr uint32_t kOffsetDecimalDigits = 10;
constexpr uint32_t kPe32PlusAddressDecimalDigits = 20;
uint32_t MaxDecimalDigits(uint32_t hexDigits);

struct ValueOutcome {
  ValueStatus status;
  uint64_t result;        // Converted: the result; BelowImageBase: the base in use
  uint32_t section;       // Converted: the entry that decided
  uint32_t resultDigits;  // 8, or 16 for a PE32+ address
  ValuePlace place;       // NoSection: where the value lies
  // Converted: the entry that decided holds the value only past its VirtualSize, and owner, a later
  // entry, inside its own.
  bool shadowed;
  uint32_t owner;
  bool named = false;  // the value was NAME+HEX: its HEX is an offset of 8 hexadecimal digits at most
  // The text read as a number: hexadecimal or decimal digits alone, "0x" allowed in front, so printable
  // ASCII that no form of output escapes.
  bool number = false;
  uint32_t namedEntry = 0;  // PastSectionEnd: the entry named
  // Once the value reads as a number (and an address lies at or above the base): the raw offset or RVA
  // that it stands for, as its direction takes it (an address minus the base), and where, for --structure.
  bool located = false;
  uint64_t location = 0;
  MapFrom locationFrom =
      MapFrom::RawOffset;  // RawOffset on disk for o2a and o2r; Rva otherwise, a dump's too
  // The RVA the answer lies at, for --exports: the value's for the directions that take RVAs or addresses;
  // for o2a and o2r the one it converts to (in a dump, the offset itself). AddressWraps: the RVA that the
  // base was added to (result: the base).
  bool hasRva = false;
  uint64_t rva = 0;
};

// NAME+HEX: a value written relative to an entry's name or the module's. The text splits at its last
// '+': HEX after it is hexadecimal digits, "0x" or "0X" allowed in front; NAME before it is at least one
// byte, none of them white space, another control byte or 0x7F. A cut text is none.
struct NameForm {
  uint32_t nameLength;  // NAME is text[0, nameLength)
  uint32_t hexStart;    // the digits, after any "0x"
};
bool SplitNameForm(const char* text, uint32_t length, bool cut, NameForm* form);
// Offsets after a name have at most 8 hexadecimal digits, in every direction.
constexpr uint32_t kNamedOffsetDigits = kOffsetDigits;
// The largest address of the image: 2^32 - 1, or 2^64 - 1 for PE32+.
uint64_t LastAddress(const PeHeaders& headers);
// What a NAME+HEX value's HEX must stay below: the entry's SizeOfRawData for the directions that take
// raw offsets (raw), else the extent the loader maps, VirtualSize (SizeOfRawData when it is 0).
uint32_t NamedExtent(const SectionHeader& entry, bool raw);
// Whether base + rva passes LastAddress (computed without wrapping).
bool AddressWraps(const PeHeaders& headers, uint64_t base, uint64_t rva);

// Converts the value's text: hexadecimal, either case, "0x" or "0X" allowed in front, at most 8 digits
// (16 for an address of a PE32+ image); with options.decimal, decimal digits alone, at most 10 digits
// and 2^32 - 1 (20 and 2^64 - 1); or NAME+HEX (NameForm), whose HEX stays hexadecimal. A mapped result
// of 0 is no match, as in the window; an address past the end of the address space is an error.
ValueOutcome ConvertValue(const PeHeaders& headers, Direction direction, const ValueText& value,
                          const ValueOptions& options = {});

// Reads --base's text as an address value is read (hexadecimal, with or without 0x), at most 8 digits
// for a PE32 image and 16 otherwise; false with the message "--base 'TEXT': REASON" in error.
bool ReadBase(const char* text, bool pe32Image, uint64_t* base, char* error, uint32_t capacity);

// The value of a hexadecimal digit of either case, or -1 for any other byte. Inline, from a table of
// every byte's: --lines asks it of every byte of a line's first field, and a value's parse of each of
// its digits.
struct HexDigitTable {
  signed char value[256];
};
extern const HexDigitTable kHexDigits;
inline int HexDigitValue(char c) {
  return kHexDigits.value[static_cast<unsigned char>(c)];
}
