// A copy of a few bytes without a call into the C library, for the short pieces that the companion
// copies for each value: its text, a name, a number's digits.
#pragma once

#include <cstdint>
#include <cstring>

// Copies n bytes, sizeof(Word) to twice that, as two copies of a Word that meet or overlap in the middle.
template <typename Word>
inline void CopyAsTwoWords(char* to, const char* from, uint32_t n) {
  Word head = 0;
  Word tail = 0;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies n bytes: up to 16 as two words of 8 or 4 bytes, fewer than 4 one by one.
inline void CopyBytes(char* to, const char* from, uint32_t n) {
  if (n >= 8 && n <= 16) {
    CopyAsTwoWords<uint64_t>(to, from, n);
  } else if (n >= 4 && n < 8) {
    CopyAsTwoWords<uint32_t>(to, from, n);
  } else if (n < 4) {
    for (uint32_t i = 0; i < n; ++i) {
      to[i] = from[i];
    }
  } else {
    std::memcpy(to, from, n);
  }
}
