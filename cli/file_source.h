// An open file as the header reader's byte source: positioned where a read asks when the file can be
// positioned, else (a pipe, a device) read forward, skipping what is not asked for.
#pragma once

#include <cstdint>
#include <cstdio>

#include "pe/pe_headers.h"

struct FileSource {
  FILE* file;
  uint64_t position;  // where the next read of file starts
  bool seekable;
};

// A source over file, from its start; state must outlive it. The size comes from the console
// (KnownFileLength): kUnknownSourceSize for a file that is not of known length.
ByteSource FileByteSource(FILE* file, FileSource* state);
