// The layout of a companion target input, shared by the target and the corpus generator:
//   bytes 0-1:  the file's length, little-endian (what follows is the file as far as it goes);
//   byte 2:     the size of each read of standard input (0: all of it in one read);
//   byte 3:     in a libFuzzer run, the one way the values are run (the bits below); the replay runs all;
//   bytes 4-11: the --base value, little-endian (its low 32 bits for a PE32 image);
//   then the file's bytes, then standard input.
// A shorter input reads as if padded with zeros.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kCliFileLengthAt = 0;
constexpr size_t kCliPieceSizeAt = 2;
constexpr size_t kCliWayAt = 3;
constexpr size_t kCliBaseAt = 4;
constexpr size_t kCliBaseSize = 8;
constexpr size_t kCliFileStart = kCliBaseAt + kCliBaseSize;

// The way: the direction (o2a, a2o, o2r, r2o) in the low two bits, then decimal values, then --base;
// bit 4 adds 4 to the direction (a2r, r2a; 6 and 7 wrap round to o2a and a2o); bit 5 is --files
// (standard input also as --files lines that name the file and a missing one); bit 6 --structure and
// --exports together, bit 7 --mapped.
constexpr uint8_t kCliWayDirections = 0x03;
constexpr uint8_t kCliWayDecimal = 0x04;
constexpr uint8_t kCliWayRebased = 0x08;
constexpr uint8_t kCliWayMoreDirections = 0x10;
constexpr uint8_t kCliWayFiles = 0x20;
constexpr uint8_t kCliWayLookups = 0x40;
constexpr uint8_t kCliWayMapped = 0x80;
