// Device-independent bitmaps read byte by byte through ResourceReader: the header, and the pixels of an
// uncompressed 24-bit one, as a resource, a .bmp file or an icon image holds them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
  bool operator!=(const Rgb& other) const { return !(*this == other); }
  bool operator<(const Rgb& other) const {
    return r != other.r ? r < other.r : g != other.g ? g < other.g : b < other.b;
  }
};
std::ostream& operator<<(std::ostream& os, const Rgb& colour);

// The BITMAPINFOHEADER at the start of a DIB (an RT_BITMAP resource or an icon image).
struct BitmapInfoHeader {
  uint32_t size = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint16_t planes = 0;
  uint16_t bit_count = 0;
  uint32_t compression = 0;
  uint32_t size_image = 0;
  int32_t x_pels_per_meter = 0, y_pels_per_meter = 0;
  uint32_t colours_used = 0, colours_important = 0;
};

BitmapInfoHeader ParseBitmapInfoHeader(const std::vector<uint8_t>& bytes);

// An uncompressed 24-bit DIB without a colour table, its rows turned top-down.
struct Dib24 {
  BitmapInfoHeader header;
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;  // row by row from the top
  size_t pixel_bytes = 0;   // the size of the pixel array, rows padded to four bytes

  Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Throws std::runtime_error when the DIB is not an uncompressed 24-bit one with a plain
// BITMAPINFOHEADER, and std::out_of_range when its pixels do not fit the bytes.
Dib24 ParseDib24(const std::vector<uint8_t>& bytes);
