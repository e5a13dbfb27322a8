/*
 * Turns the hexadecimal text of one number field into the matching number for the other, through
 * the held image's section table and ImageBase. RunConversion reads the source field,
 * ConvertFieldText decides on a message, a field write or both without touching the window, and
 * RunConversion then carries the outcome out. An image must be held first, because the mappings
 * read its bytes.
 */
#include "engine/conversion.h"

#include <cstdio>

#include "engine/image_loading.h"
#include "engine/texts.h"

namespace {

constexpr int kDecimalBase = '0';
constexpr int kLetterBase = 'A' - 10;  // 'A' is 10

// Lower-case letters are refused, and ParseHexText relies on that: it has no base for them.
bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

NumberField SourceFieldOf(ConversionDirection direction) {
  return direction == OffsetToAddress ? NumberField::RawOffset : NumberField::MemoryAddress;
}

void SetMessage(ConversionOutcome* outcome, const char* text, MessageLook look) {
  outcome->hasMessage = true;
  std::snprintf(outcome->messageText, sizeof outcome->messageText, "%s", text);
  outcome->messageLook = look;
}

void SetFieldWrite(ConversionOutcome* outcome, NumberField field, uint32_t value) {
  outcome->hasFieldWrite = true;
  outcome->field = field;
  // Eight digits and the terminating zero fill fieldText exactly; 0x1000 becomes "00001000".
  std::snprintf(outcome->fieldText, sizeof outcome->fieldText, "%08X", static_cast<unsigned>(value));
}

}  // namespace

uint32_t ParseHexText(const char* text, uint32_t length) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const char c = text[i];
    // Digits and letters do not adjoin in ASCII, so each range has its own base: '7' gives 55 - 48
    // = 7, 'F' gives 70 - 55 = 15.
    const uint32_t digit = c <= '9' ? c - kDecimalBase : c - kLetterBase;
    // With nine digits the first one is shifted out: "123456789" leaves 0x23456789.
    value = value * 16 + digit;
  }
  return value;
}

ConversionOutcome ConvertFieldText(ConversionDirection direction, const char* text, uint32_t length,
                                   const PeImage& image) {
  ConversionOutcome outcome = {};
  if (length == 0) {
    SetMessage(&outcome, kTextEmptyField, MessageLook::Error);
    return outcome;
  }
  for (uint32_t i = 0; i < length; ++i) {
    if (!IsHexDigit(text[i])) {
      SetMessage(&outcome, kTextNotHexDigit, MessageLook::Warning);
      return outcome;
    }
  }
  const uint32_t value = ParseHexText(text, length);

  if (direction == OffsetToAddress) {
    const uint32_t rva = RawOffsetToRva(image, value);
    // 0 stands for "no section holds it", so it must not be added to ImageBase and shown as an
    // address.
    if (rva == 0) {
      SetMessage(&outcome, kTextConversionFailed, MessageLook::Plain);
    } else {
      SetFieldWrite(&outcome, NumberField::MemoryAddress, image.imageBase + rva);
    }
    return outcome;
  }

  // Tested before the subtraction below, which would wrap: 0x1000 - 0x400000 gives 0xFFC01000.
  // Here the source field itself is rewritten, with ImageBase.
  if (value < image.imageBase) {
    outcome.hasMessage = true;
    std::snprintf(outcome.messageText, sizeof outcome.messageText, kTextAddressTooSmallFormat,
                  static_cast<unsigned>(image.imageBase));
    outcome.messageLook = MessageLook::Plain;
    SetFieldWrite(&outcome, NumberField::MemoryAddress, image.imageBase);
    return outcome;
  }
  const uint32_t offset = RvaToRawOffset(image, value - image.imageBase);
  if (offset == 0) {
    SetMessage(&outcome, kTextConversionFailed, MessageLook::Plain);
  } else {
    SetFieldWrite(&outcome, NumberField::RawOffset, offset);
  }
  return outcome;
}

void RunConversion(ConversionDirection direction, WindowRef window) {
  Platform& platform = *g_platform;
  if (g_heldImage.bytes == nullptr) {
    platform.ShowMessage(window, kTextNoImageHeld, nullptr, MessageLook::Plain);
    return;
  }
  char text[kMaxSourceTextLength + 1] = {};
  uint32_t length = platform.ReadFieldText(window, SourceFieldOf(direction), text, sizeof text);
  // Keeps the count inside text and within the 9 bytes ConvertFieldText accepts, whatever the
  // platform returns.
  if (length > kMaxSourceTextLength) {
    length = kMaxSourceTextLength;
  }
  const ConversionOutcome outcome = ConvertFieldText(direction, text, length, g_heldImage);
  if (outcome.hasMessage) {
    platform.ShowMessage(window, outcome.messageText, nullptr, outcome.messageLook);
  }
  if (outcome.hasFieldWrite) {
    platform.WriteFieldText(window, outcome.field, outcome.fieldText);
  }
}
