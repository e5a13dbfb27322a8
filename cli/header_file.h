// Reads the headers of an open file, and nothing after the end of its section table.
#pragma once

#include <cstdint>
#include <cstdio>

struct HeaderBytes {
  uint8_t* bytes;  // from malloc; the caller frees it, whatever the result
  uint32_t length;
};

enum class HeaderReadResult { Read, ReadError, OutOfMemory };

// Reads from the start of file as many bytes as HeaderSpan asks for, each byte once, and fewer when the
// file ends first (JudgeHeaders then finds the headers cut short). ReadError leaves errno set.
HeaderReadResult ReadHeaders(FILE* file, HeaderBytes* headers);
