/*
 * Turns the bytes of an uncompressed 24-bit DIB into a top-down array of Rgb. ParseDib24 has the
 * header read first, refuses what it cannot handle, and only then computes sizes from it.
 */
#include "tests/support/dib.h"

#include <ostream>
#include <stdexcept>

#include "tests/support/resource_reader.h"

std::ostream& operator<<(std::ostream& os, const Rgb& colour) {
  return os << "(" << int{colour.r} << ", " << int{colour.g} << ", " << int{colour.b} << ")";
}

// Checks nothing: the fields are read in their stored order, 40 bytes in all, and judging them is
// left to the caller.
BitmapInfoHeader ParseBitmapInfoHeader(const std::vector<uint8_t>& bytes) {
  ResourceReader reader(bytes);
  BitmapInfoHeader header;
  header.size = reader.U32();
  header.width = reader.I32();
  header.height = reader.I32();
  header.planes = reader.U16();
  header.bit_count = reader.U16();
  header.compression = reader.U32();
  header.size_image = reader.U32();
  header.x_pels_per_meter = reader.I32();
  header.y_pels_per_meter = reader.I32();
  header.colours_used = reader.U32();
  header.colours_important = reader.U32();
  return header;
}

Dib24 ParseDib24(const std::vector<uint8_t>& bytes) {
  Dib24 dib;
  dib.header = ParseBitmapInfoHeader(bytes);
  const BitmapInfoHeader& header = dib.header;
  // The 4096 limits come before any arithmetic, so negating a top-down height and multiplying out
  // the pixel array cannot overflow.
  if (header.size != 40 || header.bit_count != 24 || header.compression != 0 || header.colours_used != 0 ||
      header.width <= 0 || header.height == 0 || header.width > 4096 || header.height > 4096 ||
      header.height < -4096) {
    throw std::runtime_error("not a plain uncompressed 24-bit DIB");
  }
  dib.width = header.width;
  dib.height = header.height < 0 ? -header.height : header.height;
  // Rows are padded to four bytes: a width of 5 gives 15 bytes, rounded up to 16.
  const size_t stride = (static_cast<size_t>(dib.width) * 3 + 3) & ~static_cast<size_t>(3);
  dib.pixel_bytes = stride * dib.height;
  ResourceReader reader(bytes);
  reader.Seek(header.size);
  const std::vector<uint8_t> rows = reader.Bytes(dib.pixel_bytes);
  dib.pixels.resize(static_cast<size_t>(dib.width) * dib.height);
  for (int y = 0; y < dib.height; ++y) {
    // A positive height stores the bottom row first.
    const int stored_row = header.height > 0 ? dib.height - 1 - y : y;
    for (int x = 0; x < dib.width; ++x) {
      const size_t at = stored_row * stride + x * size_t{3};
      // Each pixel is stored blue, green, red, hence the reversed indexes.
      dib.pixels[static_cast<size_t>(y) * dib.width + x] = Rgb{rows[at + 2], rows[at + 1], rows[at]};
    }
  }
  return dib;
}
