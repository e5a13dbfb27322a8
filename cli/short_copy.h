// A copy of a few bytes without a call into the C library, for the short pieces that the companion
// copies for each value: its text, a name, a number's digits.
#pragma once

#include <cstdint>
#include <cstring>

// Copies n bytes: up to 16 as two copies of 8 or 4 bytes that meet or overlap in the middle.
inline void CopyBytes(char* to, const char* from, uint32_t n) {
  if (n >= 8 && n <= 16) {
    uint64_t head = 0;
    uint64_t tail = 0;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t head = 0;
    uint32_t tail = 0;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n < 4) {
    for (uint32_t i = 0; i < n; ++i) {
      to[i] = from[i];
    }
  } else {
    std::memcpy(to, from, n);
  }
}
