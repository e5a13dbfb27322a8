// The program's art as its source files hold it, read by file name and byte by byte, so that a test can
// compare what the window shows with the file that was drawn for it without going through the resource
// ids the program uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/dib.h"

// A .bmp file: a 14-byte BITMAPFILEHEADER ("BM", then the offset of the pixels) in front of a 24-bit DIB.
// Throws std::runtime_error when it is not one, std::out_of_range when it is cut short.
Dib24 ParseBmpFile(const std::vector<uint8_t>& file);

// One image of an icon: its colours and its AND mask, both row by row from the top.
struct IconImage {
  Dib24 colour;
  std::vector<bool> transparent;  // a set mask bit: the ground behind the icon shows there
};

// The 24-bit image of size x size pixels in an .ico file (ICONDIR and its 16-byte entries, each image a
// DIB whose height counts its mask rows too). Throws std::runtime_error when the file has none.
IconImage ParseIcoImage(const std::vector<uint8_t>& file, int size);

// How many pixels of two pictures of the same size differ; every pixel when the sizes differ.
size_t DifferentPixels(const Dib24& shown, const Dib24& drawn);

// How many pixels of an icon's AND mask, read back as colours (white where the ground shows), differ from the
// drawn icon's mask; every pixel when the sizes differ.
size_t DifferentMaskPixels(const Dib24& shownMask, const IconImage& drawn);
