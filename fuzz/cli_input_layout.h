// The layout of a companion target input, shared by the target and the corpus generator:
//   bytes 0-1: the file's length, little-endian (what follows is the file as far as it goes);
//   byte 2:    the size of each read of standard input (0: all of it in one read);
//   bytes 3-10: the --base value, little-endian (its low 32 bits for a PE32 image);
//   then the file's bytes, then standard input.
// A shorter input reads as if padded with zeros.
#pragma once

#include <cstddef>

constexpr size_t kCliFileLengthAt = 0;
constexpr size_t kCliPieceSizeAt = 2;
constexpr size_t kCliBaseAt = 3;
constexpr size_t kCliBaseSize = 8;
constexpr size_t kCliFileStart = kCliBaseAt + kCliBaseSize;
