// The conversion command behind the two arrow buttons: a pure decision step on the field's text, and the
// thin command that reads the field and carries the decision out on the window.
#pragma once

#include <cstdint>

#include "engine/platform.h"
#include "pe/pe_image.h"

enum ConversionDirection {
  OffsetToAddress = 1,  // reads the raw-offset field, writes the memory-address field
  AddressToOffset = 2,  // reads the memory-address field, writes the raw-offset field
};

// A number field shows at most kNumberFieldLength characters; one more is read so that a longer text is
// still seen as one.
constexpr uint32_t kMaxSourceTextLength = kNumberFieldLength + 1;
constexpr uint32_t kFieldTextCapacity = kNumberFieldLength + 1;  // "%08X" and its terminating zero
constexpr uint32_t kMessageTextCapacity = 96;

struct ConversionOutcome {
  bool hasMessage;
  char messageText[kMessageTextCapacity];
  MessageLook messageLook;
  // When both parts are present the box comes first, and the field is written after it has closed.
  bool hasFieldWrite;
  NumberField field;
  char fieldText[kFieldTextCapacity];
};

// Decides the whole outcome of a conversion of text (0 to 9 bytes) on a held image.
ConversionOutcome ConvertFieldText(ConversionDirection direction, const char* text, uint32_t length,
                                   const PeImage& image);

// Value of a text of 1 to 9 bytes of '0'-'9' and 'A'-'F', most significant digit first, modulo 2^32.
uint32_t ParseHexText(const char* text, uint32_t length);

// The command: tests that an image is held, reads the source field, and shows the outcome's box and
// makes its field write, in that order.
void RunConversion(ConversionDirection direction, WindowRef window);
