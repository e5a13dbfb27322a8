// What both fuzz targets check: a failed check names itself and aborts, which is what a fuzzer (and the
// corpus replay) reports as a crash; and the outcome a conversion must have, decided from the reference
// reading of the image. Expected texts are the tests' own GBK bytes, never the engine's, so that a wrong
// word in the engine's texts fails the check.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/conversion.h"
#include "fuzz/pe_reference.h"
#include "pe/pe_image.h"
#include "tests/support/gbk_texts.h"

constexpr size_t kImageBaseDigits = 8;

inline void Require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

// A text with every byte outside printable ASCII as \xNN, so that a failed check can show both sides.
inline void PrintEscaped(const char* label, const std::string& text) {
  std::fprintf(stderr, "%s: \"", label);
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", static_cast<unsigned>(c));
    }
  }
  std::fprintf(stderr, "\"\n");
}

inline void RequireSameText(const std::string& actual, const std::string& expected, const char* what) {
  if (actual != expected) {
    PrintEscaped("actual", actual);
    PrintEscaped("expected", expected);
  }
  Require(actual == expected, what);
}

// A field write is always exactly 8 upper-case hexadecimal digits.
inline bool IsFieldText(const char* text, size_t capacity) {
  const void* end = std::memchr(text, '\0', capacity);
  if (end == nullptr || static_cast<const char*>(end) - text != 8) {
    return false;
  }
  for (int i = 0; i < 8; ++i) {
    if (!reference::IsUpperHexDigit(text[i])) {
      return false;
    }
  }
  return true;
}

// The outcome the conversion of text on image must have, built only from the reference reading.
inline ConversionOutcome ExpectedConversion(ConversionDirection direction, const char* text, uint32_t length,
                                            const PeImage& image,
                                            const std::vector<reference::Section>& sections) {
  ConversionOutcome expected = {};
  auto message = [&expected](const char* messageText, MessageLook look) {
    expected.hasMessage = true;
    std::snprintf(expected.messageText, sizeof expected.messageText, "%s", messageText);
    expected.messageLook = look;
  };
  auto write = [&expected](NumberField field, uint32_t value) {
    expected.hasFieldWrite = true;
    expected.field = field;
    std::snprintf(expected.fieldText, sizeof expected.fieldText, "%08X", static_cast<unsigned>(value));
  };
  if (length == 0) {
    message(kGbkEmptyField, MessageLook::Error);
    return expected;
  }
  for (uint32_t i = 0; i < length; ++i) {
    if (!reference::IsUpperHexDigit(text[i])) {
      message(kGbkNotHexDigit, MessageLook::Warning);
      return expected;
    }
  }
  const uint32_t value = reference::HexValue(text, length);
  if (direction == OffsetToAddress) {
    const uint32_t rva = reference::Map(sections, reference::From::RawOffset, value);
    if (rva == 0) {
      message(kGbkConversionFailed, MessageLook::Plain);
    } else {
      write(NumberField::MemoryAddress, image.imageBase + rva);
    }
    return expected;
  }
  if (value < image.imageBase) {
    // The message for ImageBase 00400000, its last eight characters (the digits) written for this one.
    const int wording = static_cast<int>(sizeof kGbkAddressTooSmall00400000 - 1 - kImageBaseDigits);
    char tooSmall[kMessageTextCapacity];
    std::snprintf(tooSmall, sizeof tooSmall, "%.*s%08X", wording, kGbkAddressTooSmall00400000,
                  static_cast<unsigned>(image.imageBase));
    message(tooSmall, MessageLook::Plain);
    write(NumberField::MemoryAddress, image.imageBase);
    return expected;
  }
  const uint32_t offset = reference::Map(sections, reference::From::Rva, value - image.imageBase);
  if (offset == 0) {
    message(kGbkConversionFailed, MessageLook::Plain);
  } else {
    write(NumberField::RawOffset, offset);
  }
  return expected;
}

// Compares two outcomes part by part, ignoring the bytes of a part that is absent.
inline void RequireSameOutcome(const ConversionOutcome& actual, const ConversionOutcome& expected) {
  Require(actual.hasMessage == expected.hasMessage, "a conversion shows a box exactly when it must");
  if (expected.hasMessage) {
    Require(std::memchr(actual.messageText, '\0', sizeof actual.messageText) != nullptr,
            "the message text is terminated");
    Require(std::strcmp(actual.messageText, expected.messageText) == 0, "the message is the expected text");
    Require(actual.messageLook == expected.messageLook, "the message has the expected look");
  }
  Require(actual.hasFieldWrite == expected.hasFieldWrite, "a conversion writes a field exactly when it must");
  if (expected.hasFieldWrite) {
    Require(IsFieldText(actual.fieldText, sizeof actual.fieldText),
            "a field write is 8 upper-case hex digits");
    Require(actual.field == expected.field, "the field written is the expected one");
    Require(std::strcmp(actual.fieldText, expected.fieldText) == 0, "the field text is the expected value");
  }
}
