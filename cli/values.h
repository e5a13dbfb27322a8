// The companion's decisions on one value: reading its text, converting it on the headers, and the plain
// line or JSON object that reports it; the listing of the section table; the exit status. Pure.
#pragma once

#include <cstdint>

#include "header_image.h"

enum class Direction { OffsetToAddress, AddressToOffset, OffsetToRva, RvaToOffset };

// At most this many bytes of one value's text are kept; a longer text is shown cut, with "...".
constexpr uint32_t kValueTextCapacity = 64;

struct ValueText {
  char text[kValueTextCapacity];
  uint32_t length;  // bytes kept
  bool cut;         // the value was longer than what is kept
};

// The first kValueTextCapacity bytes of a zero-terminated text.
ValueText ValueTextOf(const char* text);

// Splits input into values at white space, one byte at a time, so that input of any length runs in
// constant memory. Zero-initialise it.
struct ValueScanner {
  ValueText value;
  bool inValue;
};
// True when c ends a value, which then stays in scanner->value until the next call.
bool ScanByte(ValueScanner* scanner, char c);
// True when the input ended inside a value, which is then in scanner->value.
bool ScanEnd(ValueScanner* scanner);

enum class ValueStatus { Converted, NotHex, TooManyDigits, NoSection, BelowImageBase };

struct ValueOutcome {
  ValueStatus status;
  uint64_t result;        // Converted: the result; BelowImageBase: ImageBase
  uint32_t section;       // Converted: the entry that decided
  uint32_t resultDigits;  // 8, or 16 for a PE32+ address
};

// Converts the value's text: hexadecimal, either case, "0x" or "0X" allowed in front, at most 8 digits
// (16 for an address of a PE32+ image). A mapped result of 0 is no match, as in the window.
ValueOutcome ConvertValue(const HeaderImage& header, Direction direction, const ValueText& value);

constexpr uint32_t kLineCapacity = 1024;

struct OutputLine {
  char text[kLineCapacity];
  uint32_t length;  // without a line end
};

// "VALUE RESULT NAME" or "VALUE: reason"; with json, one JSON object with value, result, section and
// name, or value and error.
OutputLine FormatValueLine(const HeaderImage& header, Direction direction, const ValueText& value,
                           const ValueOutcome& outcome, bool json);

// The section listing: ImageBase, where the table lies, a column heading, then one line per entry.
uint32_t SectionListingLineCount(const HeaderImage& header);
OutputLine FormatSectionListingLine(const HeaderImage& header, uint32_t line);

constexpr int kExitAllConverted = 0;
constexpr int kExitSomeValueFailed = 1;
constexpr int kExitUsageOrFileError = 2;

int ExitStatusFor(uint64_t failedValues);
