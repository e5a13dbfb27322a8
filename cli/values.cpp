#include "cli/values.h"

#include <cstdio>
#include <cstring>

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

ValueStatus ParseHexValue(const ValueText& value, uint32_t maxDigits, uint64_t* parsed) {
  uint32_t start = 0;
  if (value.length >= 2 && value.text[0] == '0' && (value.text[1] == 'x' || value.text[1] == 'X')) {
    start = 2;
  }
  if (start == value.length) {
    return ValueStatus::NotHex;
  }
  for (uint32_t i = start; i < value.length; ++i) {
    if (HexDigitValue(value.text[i]) < 0) {
      return ValueStatus::NotHex;
    }
  }
  // A cut text was longer than any number of allowed digits.
  if (value.cut || value.length - start > maxDigits) {
    return ValueStatus::TooManyDigits;
  }
  uint64_t result = 0;
  for (uint32_t i = start; i < value.length; ++i) {
    result = result * 16 + static_cast<uint64_t>(HexDigitValue(value.text[i]));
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

ValueOutcome Failure(ValueStatus status) {
  ValueOutcome outcome = {};
  outcome.status = status;
  return outcome;
}

// The mapping's answer, and where a value lies that it does not convert. 64 bits: an RVA of 2^32 or more
// (a PE32+ address far above its base) lies in no section.
ValueOutcome MapOrPlace(const PeHeaders& headers, uint64_t value, MapFrom from) {
  if (value <= UINT32_MAX) {
    const uint32_t v = static_cast<uint32_t>(value);
    const SectionMatch match = FindSectionOfHeaders(headers, v, from);
    if (match.found) {
      ValueOutcome outcome = {ValueStatus::Converted, match.result, match.index, kOffsetDigits, {}, false, 0};
      outcome.shadowed = FindShadowedOwner(headers, match.index, v, from, &outcome.owner);
      return outcome;
    }
  }
  ValueOutcome outcome = Failure(ValueStatus::NoSection);
  outcome.place = PlaceValue(headers, value, from);
  return outcome;
}

}  // namespace

uint32_t AddressDigits(const PeHeaders& headers) {
  return headers.pe32Plus ? kPe32PlusAddressDigits : kOffsetDigits;
}

uint32_t MaxValueDigits(const PeHeaders& headers, Direction direction) {
  return direction == Direction::AddressToOffset ? AddressDigits(headers) : kOffsetDigits;
}

uint32_t MaxDecimalDigits(uint32_t hexDigits) {
  return hexDigits >= kPe32PlusAddressDigits ? kPe32PlusAddressDecimalDigits : kOffsetDecimalDigits;
}

ValueText ValueTextOf(const char* text) {
  ValueText value = {};
  const size_t length = std::strlen(text);
  value.cut = length > kValueTextCapacity;
  value.length = value.cut ? kValueTextCapacity : static_cast<uint32_t>(length);
  std::memcpy(value.text, text, value.length);
  return value;
}

bool ScanByte(ValueScanner* scanner, char c) {
  if (IsSpace(c)) {
    const bool ended = scanner->inValue;
    scanner->inValue = false;
    return ended;
  }
  if (!scanner->inValue) {
    scanner->inValue = true;
    scanner->value.length = 0;
    scanner->value.cut = false;
  }
  if (scanner->value.length < kValueTextCapacity) {
    scanner->value.text[scanner->value.length++] = c;
  } else {
    scanner->value.cut = true;
  }
  return false;
}

bool ScanEnd(ValueScanner* scanner) {
  const bool ended = scanner->inValue;
  scanner->inValue = false;
  return ended;
}

ValueOutcome ConvertValue(const PeHeaders& headers, Direction direction, const ValueText& value,
                          const ValueOptions& options) {
  uint64_t v = 0;
  const uint32_t digits = MaxValueDigits(headers, direction);
  const ValueStatus parsed =
      options.decimal ? ParseDecimalValue(value, digits, &v) : ParseHexValue(value, digits, &v);
  if (parsed != ValueStatus::Converted) {
    return Failure(parsed);
  }
  const uint64_t base = options.rebased ? options.base : headers.imageBase;
  switch (direction) {
    case Direction::OffsetToRva:
      return MapOrPlace(headers, static_cast<uint32_t>(v), MapFrom::RawOffset);
    case Direction::RvaToOffset:
      return MapOrPlace(headers, static_cast<uint32_t>(v), MapFrom::Rva);
    case Direction::OffsetToAddress: {
      ValueOutcome outcome = MapOrPlace(headers, static_cast<uint32_t>(v), MapFrom::RawOffset);
      if (outcome.status == ValueStatus::Converted) {
        // A PE32 address wraps modulo 2^32, as the window's does.
        outcome.result =
            headers.pe32Plus ? base + outcome.result : static_cast<uint32_t>(base + outcome.result);
        outcome.resultDigits = AddressDigits(headers);
      }
      return outcome;
    }
    case Direction::AddressToOffset:
      break;
  }
  if (v < base) {
    ValueOutcome outcome = Failure(ValueStatus::BelowImageBase);
    outcome.result = base;
    return outcome;
  }
  return MapOrPlace(headers, v - base, MapFrom::Rva);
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
