/*
 * Cuts the colour pixels and the mask out of .bmp and .ico bytes and counts where two pictures
 * differ. Both parsers check the file's own container, then hand the DIB inside to ParseDib24, so
 * pixels come out top-down whatever the stored row order. The two counting functions take those
 * results and give 0 for a match.
 */
#include "tests/support/art_files.h"

#include <algorithm>
#include <stdexcept>

#include "tests/support/pe_builder.h"
#include "tests/support/resource_reader.h"

namespace {

constexpr uint16_t kBmpSignature = 0x4D42;  // "BM"
constexpr size_t kBmpFileHeaderSize = 14;
constexpr size_t kPixelOffsetField = 10;  // in the BITMAPFILEHEADER
constexpr size_t kIcoEntrySize = 16;
constexpr uint16_t kIcoType = 1;  // 2 is a cursor
constexpr uint32_t kDibHeightField = 8;
constexpr int kIconBitCount = 24;

}  // namespace

Dib24 ParseBmpFile(const std::vector<uint8_t>& file) {
  const ResourceReader reader(file);
  if (reader.U16At(0) != kBmpSignature) {
    throw std::runtime_error("no BM signature");
  }
  // The DIB is everything after the 14-byte file header. ParseDib24 accepts only a 40-byte header,
  // so the one pixel offset that passes the check below is 14 + 40 = 54.
  ResourceReader dib = reader.Slice(kBmpFileHeaderSize, file.size() - kBmpFileHeaderSize);
  const Dib24 pixels = ParseDib24(dib.Bytes(dib.Size()));
  // ParseDib24 takes the pixels right after the header; the file's own offset must say the same.
  if (reader.U32At(kPixelOffsetField) != kBmpFileHeaderSize + pixels.header.size) {
    throw std::runtime_error("the pixels do not follow the header");
  }
  return pixels;
}

IconImage ParseIcoImage(const std::vector<uint8_t>& file, int size) {
  ResourceReader reader(file);
  reader.Skip(2);  // reserved
  if (reader.U16() != kIcoType) {
    throw std::runtime_error("not an icon file");
  }
  const uint16_t count = reader.U16();
  for (uint16_t i = 0; i < count; ++i) {
    // The entry gets a reader of its own, so the fields read from it do not move the outer reader,
    // which advances exactly 16 bytes a turn.
    ResourceReader entry = reader.Slice(reader.Offset(), kIcoEntrySize);
    reader.Skip(kIcoEntrySize);
    const int width = entry.U8();  // 0 stands for 256
    const int height = entry.U8();
    entry.Skip(4);  // colour count, reserved, planes
    const uint16_t bitCount = entry.U16();
    const uint32_t bytesInRes = entry.U32();
    const uint32_t imageOffset = entry.U32();
    // The first entry that fits in width, height and depth wins; the same size at another depth is
    // passed over.
    if (width != size || height != size || bitCount != kIconBitCount) {
      continue;
    }
    ResourceReader image = reader.Slice(imageOffset, bytesInRes);
    std::vector<uint8_t> colourBytes = image.Bytes(image.Size());
    const BitmapInfoHeader header = ParseBitmapInfoHeader(colourBytes);
    // A 16 px image must say 32 here: 16 colour rows and 16 mask rows.
    if (header.height != 2 * size) {
      throw std::runtime_error("the icon image's height does not count its mask");
    }
    // With the height halved, the colour rows read as a plain DIB; the mask rows follow them.
    PutLe32(&colourBytes, kDibHeightField, static_cast<uint32_t>(size));
    IconImage result;
    // The mask bytes are still at the end of colourBytes; ParseDib24 reads only the colour rows
    // and leaves them.
    result.colour = ParseDib24(colourBytes);
    // One bit a pixel, each row padded to 32 bits: 16 px takes 4 bytes, 48 px takes (48 + 31) / 32
    // * 4 = 8.
    const size_t maskStride = (static_cast<size_t>(size) + 31) / 32 * 4;
    ResourceReader maskRows = image.Slice(header.size + result.colour.pixel_bytes, maskStride * size);
    const std::vector<uint8_t> mask = maskRows.Bytes(maskRows.Size());
    result.transparent.resize(static_cast<size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
      const size_t storedRow = static_cast<size_t>(size - 1 - y);  // bottom-up, as the colour rows
      for (int x = 0; x < size; ++x) {
        const uint8_t bits = mask[storedRow * maskStride + x / 8];  // the leftmost pixel in the high bit
        // For x = 10 this is byte 1 of the row, shifted right by 5.
        result.transparent[static_cast<size_t>(y) * size + x] = ((bits >> (7 - x % 8)) & 1) != 0;
      }
    }
    return result;
  }
  throw std::runtime_error("no " + std::to_string(size) + " px 24-bit image in the icon file");
}

size_t DifferentPixels(const Dib24& shown, const Dib24& drawn) {
  if (shown.width != drawn.width || shown.height != drawn.height) {
    // The larger count is returned, so pictures of different sizes do not pass as equal.
    return std::max(shown.pixels.size(), drawn.pixels.size());
  }
  size_t different = 0;
  for (size_t i = 0; i < shown.pixels.size(); ++i) {
    different += shown.pixels[i] != drawn.pixels[i];
  }
  return different;
}

size_t DifferentMaskPixels(const Dib24& shownMask, const IconImage& drawn) {
  // Equal pixel counts and equal widths also mean equal heights.
  if (shownMask.pixels.size() != drawn.transparent.size() || shownMask.width != drawn.colour.width) {
    return std::max(shownMask.pixels.size(), drawn.transparent.size());
  }
  constexpr Rgb kGroundShows{255, 255, 255};
  size_t different = 0;
  for (size_t i = 0; i < shownMask.pixels.size(); ++i) {
    // Only pure white counts as transparent; any other colour is taken as opaque.
    different += (shownMask.pixels[i] == kGroundShows) != drawn.transparent[i];
  }
  return different;
}
