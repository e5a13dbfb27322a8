// Bounds-checked little-endian reads from a byte buffer. Positions are 64-bit so that a caller can add
// header distances to a 32-bit file field without the sum wrapping back into the buffer.
#pragma once

#include <cstdint>

inline bool HasBytes(uint32_t length, uint64_t position, uint64_t width) {
  return position <= length && length - position >= width;
}

inline bool ReadLe16(const uint8_t* bytes, uint32_t length, uint64_t position, uint16_t* value) {
  if (!HasBytes(length, position, 2)) {
    return false;
  }
  const uint8_t* p = bytes + position;
  *value = static_cast<uint16_t>(p[0] | (p[1] << 8));
  return true;
}

inline bool ReadLe32(const uint8_t* bytes, uint32_t length, uint64_t position, uint32_t* value) {
  if (!HasBytes(length, position, 4)) {
    return false;
  }
  const uint8_t* p = bytes + position;
  *value = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return true;
}

// The 32 bits at position, or 0 where they do not lie wholly inside the buffer: for fields that read as 0
// past the end of what is held.
inline uint32_t Le32OrZero(const uint8_t* bytes, uint32_t length, uint64_t position) {
  uint32_t value = 0;
  ReadLe32(bytes, length, position, &value);
  return value;
}
