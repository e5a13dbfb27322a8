// The headers of a fixture image as ReadPeHeaders parses them from memory, given back when the test ends.
#pragma once

#include <cstdint>
#include <vector>

#include "pe/pe_headers.h"
#include "tests/support/pe_builder.h"

struct ParsedHeaders {
  explicit ParsedHeaders(const PeLayout& layout) : ParsedHeaders(BuildPe(layout)) {}
  explicit ParsedHeaders(std::vector<uint8_t> fileBytes) : bytes(std::move(fileBytes)), headers() {
    result = ReadPeHeaders(MemoryByteSource(bytes.data(), bytes.size()), &headers);
  }
  ~ParsedHeaders() { FreePeHeaders(&headers); }
  ParsedHeaders(const ParsedHeaders&) = delete;
  ParsedHeaders& operator=(const ParsedHeaders&) = delete;

  std::vector<uint8_t> bytes;
  PeHeaders headers;
  HeaderReadResult result;
};
