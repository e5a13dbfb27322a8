// The layout of a load target input, shared by the target and the corpus generator:
//   byte 0: which platform step fails, and whether a conversion runs before the load (the bits below);
//   kSlotCount slots of kSlotSize bytes: one conversion each;
//   the rest: the file.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kFailSizeQuery = 1 << 0;
constexpr uint8_t kFailMapping = 1 << 1;
constexpr uint8_t kFailView = 1 << 2;
constexpr uint8_t kFailAllocation = 1 << 3;
constexpr uint8_t kOpenMissingFile = 1 << 4;
constexpr uint8_t kConvertBeforeLoad = 1 << 5;

// A slot: one control byte, then the field's text. The control byte's top bit picks the direction, the
// next one turns each text byte into a hex digit, and its low nibble modulo kSlotTextSize + 1 is the
// text's length. Texts may be longer than the 9 characters the command reads, so that its cut is used.
constexpr size_t kSlotCount = 4;
constexpr size_t kSlotTextSize = 12;
constexpr size_t kSlotSize = 1 + kSlotTextSize;
constexpr size_t kFileStart = 1 + kSlotCount * kSlotSize;
constexpr uint8_t kSlotAddressToOffset = 0x80;
constexpr uint8_t kSlotHexDigits = 0x40;
