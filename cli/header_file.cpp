#include "header_file.h"

#include <cstdlib>

#include "pe_image.h"

namespace {
// Headers are read in pieces of at most this size, so that a file whose fields claim huge headers costs
// no more memory than the bytes it really has.
constexpr uint32_t kReadPieceSize = 64 * 1024;
}  // namespace

HeaderReadResult ReadHeaders(FILE* file, HeaderBytes* headers) {
  uint32_t capacity = 0;
  for (;;) {
    uint64_t span = HeaderSpan(headers->bytes, headers->length);
    if (span > UINT32_MAX) {
      span = UINT32_MAX;  // a PeImage is at most 4 GiB - 1 long: such headers are cut short
    }
    if (span <= headers->length) {
      return HeaderReadResult::Read;
    }
    const uint32_t missing = static_cast<uint32_t>(span) - headers->length;
    const uint32_t piece = missing < kReadPieceSize ? missing : kReadPieceSize;
    if (capacity - headers->length < piece) {
      const uint64_t doubled = 2ull * capacity;
      const uint64_t needed = static_cast<uint64_t>(headers->length) + piece;
      const uint64_t grown = doubled > needed && doubled <= span ? doubled : needed;
      uint8_t* bytes = static_cast<uint8_t*>(std::realloc(headers->bytes, static_cast<size_t>(grown)));
      if (bytes == nullptr) {
        return HeaderReadResult::OutOfMemory;
      }
      headers->bytes = bytes;
      capacity = static_cast<uint32_t>(grown);
    }
    const size_t got = std::fread(headers->bytes + headers->length, 1, piece, file);
    headers->length += static_cast<uint32_t>(got);
    if (got < piece) {
      return std::ferror(file) ? HeaderReadResult::ReadError : HeaderReadResult::Read;
    }
  }
}
