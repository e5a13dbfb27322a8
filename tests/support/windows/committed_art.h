// The committed art of res/art, read by file name, so that a test compares what the window shows with the
// file drawn for it without going through the resource ids the program uses; and which art each picture
// button shows.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "res/resource_ids.h"

// An art file's bytes; throws std::runtime_error when it cannot be read.
std::vector<uint8_t> ArtFile(const char* name);

struct ButtonArt {
  int controlId;
  const char* artFile;
};
void PrintTo(const ButtonArt& art, std::ostream* os);

inline constexpr ButtonArt kButtonArt[] = {
    {IDC_SELECT, "select.bmp"}, {IDC_TO_ADDRESS, "to_address.bmp"}, {IDC_TO_OFFSET, "to_offset.bmp"},
    {IDC_CLOSE, "close.bmp"},   {IDC_MINIMIZE, "minimize.bmp"},     {IDC_HOME_PAGE, "banner.bmp"},
};
