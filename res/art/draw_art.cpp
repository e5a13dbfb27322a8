// Draws PeOffset's skin bitmaps and application icon. The art is code so that it can be reviewed as text,
// and it is drawn from integer arithmetic alone (no floating point, whose results differ between hosts,
// compilers and floating-point units), so that any host draws the same bytes; the art test checks that
// against the committed files.
//
// Usage: draw_art OUTPUT-FOLDER
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------------
// Pixels.

struct Rgb {
  uint8_t r;
  uint8_t g;
  uint8_t b;
};

bool SameColour(Rgb a, Rgb b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// Top-down, row-major; files want bottom-up rows, which the encoders handle.
struct Image {
  int width;
  int height;
  std::vector<Rgb> pixels;
};

Image MakeImage(int width, int height, Rgb fill) {
  return Image{width, height, std::vector<Rgb>(static_cast<size_t>(width) * height, fill)};
}

size_t PixelIndex(const Image& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
    throw std::out_of_range("pixel outside the image");
  }
  return static_cast<size_t>(y) * image.width + x;
}

Rgb GetPixel(const Image& image, int x, int y) {
  return image.pixels[PixelIndex(image, x, y)];
}

void SetPixel(Image* image, int x, int y, Rgb colour) {
  image->pixels[PixelIndex(*image, x, y)] = colour;
}

// weight parts of to and total - weight parts of from, rounded.
uint8_t MixChannel(uint8_t from, uint8_t to, int weight, int total) {
  return static_cast<uint8_t>((from * (total - weight) + to * weight + total / 2) / total);
}

Rgb Mix(Rgb from, Rgb to, int weight, int total) {
  return Rgb{MixChannel(from.r, to.r, weight, total), MixChannel(from.g, to.g, weight, total),
             MixChannel(from.b, to.b, weight, total)};
}

Image MirrorHorizontally(const Image& image) {
  Image mirrored = image;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      SetPixel(&mirrored, image.width - 1 - x, y, GetPixel(image, x, y));
    }
  }
  return mirrored;
}

// ---------------------------------------------------------------------------------------------------
// Little-endian byte writer. The buffer is sized up front from the format's arithmetic; overrunning it,
// or finishing short of it, means that arithmetic is wrong, so both are errors rather than silent growth.

struct ByteWriter {
  std::vector<uint8_t> bytes;
  size_t position;
};

ByteWriter MakeWriter(size_t size) {
  return ByteWriter{std::vector<uint8_t>(size, 0), 0};
}

void PutByte(ByteWriter* writer, uint8_t value) {
  if (writer->position >= writer->bytes.size()) {
    throw std::length_error("write past the end of the output buffer");
  }
  writer->bytes[writer->position++] = value;
}

void PutLe16(ByteWriter* writer, uint16_t value) {
  PutByte(writer, static_cast<uint8_t>(value & 0xFFu));
  PutByte(writer, static_cast<uint8_t>(value >> 8));
}

void PutLe32(ByteWriter* writer, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    PutByte(writer, static_cast<uint8_t>((value >> shift) & 0xFFu));
  }
}

void PutSignedLe32(ByteWriter* writer, int32_t value) {
  PutLe32(writer, static_cast<uint32_t>(value));
}

void PutZeros(ByteWriter* writer, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    PutByte(writer, 0);
  }
}

std::vector<uint8_t> Finish(const ByteWriter& writer) {
  if (writer.position != writer.bytes.size()) {
    throw std::logic_error("output buffer not completely written");
  }
  return writer.bytes;
}

// ---------------------------------------------------------------------------------------------------
// Device-independent bitmaps (shared by .bmp files and icon entries).

constexpr uint16_t kBmpSignature = 0x4D42;  // "BM" read as a little-endian word
constexpr uint32_t kFileHeaderSize = 14;    // BITMAPFILEHEADER
constexpr uint32_t kInfoHeaderSize = 40;    // BITMAPINFOHEADER
constexpr uint32_t kCompressionRgb = 0;     // BI_RGB
constexpr int32_t kPixelsPerMetre = 3780;   // 96 DPI, the Windows default
constexpr uint16_t kTrueColourBits = 24;
constexpr uint16_t kPaletteBits = 8;
constexpr uint16_t kMaskBits = 1;
constexpr size_t kPaletteEntries = 256;
constexpr size_t kRgbQuadSize = 4;

// DIB rows are padded to whole 32-bit words.
size_t RowStride(int width, int bitsPerPixel) {
  return (static_cast<size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

void PutInfoHeader(ByteWriter* writer, int width, int heightField, uint16_t bitsPerPixel, size_t imageSize) {
  PutLe32(writer, kInfoHeaderSize);
  PutSignedLe32(writer, width);
  PutSignedLe32(writer, heightField);  // positive: rows are stored bottom-up
  PutLe16(writer, 1);                  // planes
  PutLe16(writer, bitsPerPixel);
  PutLe32(writer, kCompressionRgb);
  PutLe32(writer, static_cast<uint32_t>(imageSize));
  PutSignedLe32(writer, kPixelsPerMetre);
  PutSignedLe32(writer, kPixelsPerMetre);
  PutLe32(writer, 0);  // colours used: 0 means all 2^bits for palette images
  PutLe32(writer, 0);  // all colours important
}

void PutTrueColourRows(ByteWriter* writer, const Image& image) {
  const size_t padding = RowStride(image.width, kTrueColourBits) - static_cast<size_t>(image.width) * 3;
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb pixel = GetPixel(image, x, y);
      PutByte(writer, pixel.b);  // DIBs store blue first
      PutByte(writer, pixel.g);
      PutByte(writer, pixel.r);
    }
    PutZeros(writer, padding);
  }
}

std::vector<uint8_t> EncodeBmp(const Image& image) {
  const size_t pixelBytes = RowStride(image.width, kTrueColourBits) * image.height;
  const size_t pixelOffset = kFileHeaderSize + kInfoHeaderSize;
  const size_t fileSize = pixelOffset + pixelBytes;

  ByteWriter writer = MakeWriter(fileSize);
  PutLe16(&writer, kBmpSignature);
  PutLe32(&writer, static_cast<uint32_t>(fileSize));
  PutLe16(&writer, 0);  // reserved
  PutLe16(&writer, 0);  // reserved
  PutLe32(&writer, static_cast<uint32_t>(pixelOffset));
  PutInfoHeader(&writer, image.width, image.height, kTrueColourBits, pixelBytes);
  PutTrueColourRows(&writer, image);
  return Finish(writer);
}

// ---------------------------------------------------------------------------------------------------
// Icons.

constexpr uint16_t kIconResourceType = 1;
constexpr size_t kIconDirSize = 6;
constexpr size_t kIconDirEntrySize = 16;

struct IconImage {
  Image picture;                  // transparent pixels are black, as Windows expects
  std::vector<bool> transparent;  // same layout as picture.pixels
  uint16_t bitsPerPixel;          // 8 or 24
};

// Up to 256 colours, black first so transparent pixels map to index 0. If a picture ever had more
// colours, the low bits are dropped until it fits, which keeps the result deterministic without a real
// quantiser.
std::vector<Rgb> BuildPalette(const Image& picture) {
  for (uint8_t keepMask = 0xFF; keepMask != 0; keepMask = static_cast<uint8_t>(keepMask << 1)) {
    std::vector<Rgb> palette{Rgb{0, 0, 0}};
    for (const Rgb pixel : picture.pixels) {
      const Rgb reduced{static_cast<uint8_t>(pixel.r & keepMask), static_cast<uint8_t>(pixel.g & keepMask),
                        static_cast<uint8_t>(pixel.b & keepMask)};
      bool known = false;
      for (const Rgb entry : palette) {
        known = known || SameColour(entry, reduced);
      }
      if (!known) {
        palette.push_back(reduced);
      }
    }
    if (palette.size() <= kPaletteEntries) {
      return palette;
    }
  }
  throw std::logic_error("palette reduction failed");
}

// Index of the closest palette entry; exact for pictures that needed no reduction.
uint8_t PaletteIndex(const std::vector<Rgb>& palette, Rgb colour) {
  size_t best = 0;
  int bestDistance = -1;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int dr = palette[i].r - colour.r;
    const int dg = palette[i].g - colour.g;
    const int db = palette[i].b - colour.b;
    const int distance = dr * dr + dg * dg + db * db;
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return static_cast<uint8_t>(best);
}

size_t IconEntrySize(const IconImage& icon) {
  const int w = icon.picture.width;
  const int h = icon.picture.height;
  const size_t paletteBytes = icon.bitsPerPixel == kPaletteBits ? kPaletteEntries * kRgbQuadSize : 0;
  return kInfoHeaderSize + paletteBytes + RowStride(w, icon.bitsPerPixel) * h + RowStride(w, kMaskBits) * h;
}

// One icon image: BITMAPINFOHEADER (height doubled to cover the mask), optional palette, colour (XOR)
// rows, then the 1-bit AND mask rows.
void PutIconEntryData(ByteWriter* writer, const IconImage& icon) {
  const Image& picture = icon.picture;
  const size_t colourBytes = RowStride(picture.width, icon.bitsPerPixel) * picture.height;
  const size_t maskStride = RowStride(picture.width, kMaskBits);
  PutInfoHeader(writer, picture.width, picture.height * 2, icon.bitsPerPixel,
                colourBytes + maskStride * picture.height);

  if (icon.bitsPerPixel == kPaletteBits) {
    const std::vector<Rgb> palette = BuildPalette(picture);
    for (size_t i = 0; i < kPaletteEntries; ++i) {
      const Rgb entry = i < palette.size() ? palette[i] : Rgb{0, 0, 0};
      PutByte(writer, entry.b);
      PutByte(writer, entry.g);
      PutByte(writer, entry.r);
      PutByte(writer, 0);  // rgbReserved
    }
    const size_t padding = RowStride(picture.width, kPaletteBits) - picture.width;
    for (int y = picture.height - 1; y >= 0; --y) {
      for (int x = 0; x < picture.width; ++x) {
        PutByte(writer, PaletteIndex(palette, GetPixel(picture, x, y)));
      }
      PutZeros(writer, padding);
    }
  } else {
    PutTrueColourRows(writer, picture);
  }

  for (int y = picture.height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskStride, 0);
    for (int x = 0; x < picture.width; ++x) {
      if (icon.transparent[PixelIndex(picture, x, y)]) {
        row[static_cast<size_t>(x) / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
      }
    }
    for (const uint8_t byte : row) {
      PutByte(writer, byte);
    }
  }
}

std::vector<uint8_t> EncodeIcon(const std::vector<IconImage>& icons) {
  const size_t headerBytes = kIconDirSize + kIconDirEntrySize * icons.size();
  size_t fileSize = headerBytes;
  for (const IconImage& icon : icons) {
    fileSize += IconEntrySize(icon);
  }

  ByteWriter writer = MakeWriter(fileSize);
  PutLe16(&writer, 0);  // reserved
  PutLe16(&writer, kIconResourceType);
  PutLe16(&writer, static_cast<uint16_t>(icons.size()));

  size_t offset = headerBytes;
  for (const IconImage& icon : icons) {
    // Sizes up to 255 are stored directly; 0 would mean 256.
    PutByte(&writer, static_cast<uint8_t>(icon.picture.width));
    PutByte(&writer, static_cast<uint8_t>(icon.picture.height));
    PutByte(&writer, 0);  // colour count: 0 for 256 colours and for true colour
    PutByte(&writer, 0);  // reserved
    PutLe16(&writer, 1);  // planes
    PutLe16(&writer, icon.bitsPerPixel);
    PutLe32(&writer, static_cast<uint32_t>(IconEntrySize(icon)));
    PutLe32(&writer, static_cast<uint32_t>(offset));
    offset += IconEntrySize(icon);
  }
  for (const IconImage& icon : icons) {
    PutIconEntryData(&writer, icon);
  }
  return Finish(writer);
}

// ---------------------------------------------------------------------------------------------------
// Geometry in whole numbers. Lengths are counted in thousandths of a pixel: every length of the art is a
// whole number of them, and so are the centres of the 4 x 4 samples of a pixel (1/8, 3/8, 5/8, 7/8).
// Shapes are unions of convex polygons; a sample is covered when it lies inside one of them, for the
// icon's outline deeper inside than a given inset.

constexpr int64_t kUnit = 1000;  // one pixel

struct Point {
  int64_t x;
  int64_t y;
};

Point operator+(Point a, Point b) {
  return Point{a.x + b.x, a.y + b.y};
}

Point operator-(Point a, Point b) {
  return Point{a.x - b.x, a.y - b.y};
}

Point Perpendicular(Point v) {
  return Point{-v.y, v.x};
}

// numerator / denominator rounded half away from zero, as std::round would; denominator > 0.
int64_t DivideRounded(int64_t numerator, int64_t denominator) {
  return numerator >= 0 ? (numerator + denominator / 2) / denominator
                        : -((-numerator + denominator / 2) / denominator);
}

// The whole square root, rounded down.
int64_t SquareRoot(int64_t value) {
  int64_t root = 0;
  for (int64_t bit = int64_t{1} << 62; bit != 0; bit >>= 2) {
    if (value >= root + bit) {
      value -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
  }
  return root;
}

int64_t Length(Point v) {
  return SquareRoot(v.x * v.x + v.y * v.y);
}

// The vector of the given length (negative: backwards) along direction.
Point Along(Point direction, int64_t length) {
  const int64_t directionLength = Length(direction);
  return Point{DivideRounded(direction.x * length, directionLength),
               DivideRounded(direction.y * length, directionLength)};
}

// Angles are whole steps of 15 degrees, which is all the art turns by: the corners of a round dot and of
// the icon's triangle. Sines of 0 to 90 degrees, times 2^30.
constexpr int kStepsPerTurn = 24;
constexpr int kStepsPerQuarter = kStepsPerTurn / 4;
constexpr int64_t kSineScale = int64_t{1} << 30;
constexpr int64_t kQuarterSines[kStepsPerQuarter + 1] = {0,         277904834,  536870912, 759250125,
                                                         929887697, 1037154959, 1073741824};

int64_t Sine(int steps) {
  const int step = ((steps % kStepsPerTurn) + kStepsPerTurn) % kStepsPerTurn;
  const int half = kStepsPerTurn / 2;
  const int inHalf = step % half;
  const int64_t sine = kQuarterSines[inHalf <= kStepsPerQuarter ? inHalf : half - inHalf];
  return step < half ? sine : -sine;
}

int64_t Cosine(int steps) {
  return Sine(steps + kStepsPerQuarter);
}

// The point at radius from centre, steps of 15 degrees clockwise on screen (y grows downwards) from the
// direction of growing x.
Point OnCircle(Point centre, int64_t radius, int steps) {
  return Point{centre.x + DivideRounded(radius * Cosine(steps), kSineScale),
               centre.y + DivideRounded(radius * Sine(steps), kSineScale)};
}

using ConvexPolygon = std::vector<Point>;
using Shape = std::vector<ConvexPolygon>;

// Twice the signed area: its sign says which way round the corners go.
int64_t TwiceSignedArea(const ConvexPolygon& polygon) {
  int64_t twiceArea = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point a = polygon[i];
    const Point b = polygon[(i + 1) % polygon.size()];
    twiceArea += a.x * b.y - b.x * a.y;
  }
  return twiceArea;
}

// True when p lies more than inset inside every edge line: its distance from the line through a and b is
// the cross product of the edge and p - a, divided by the edge's length.
bool IsDeeperInside(const ConvexPolygon& polygon, Point p, int64_t inset) {
  const int64_t winding = TwiceSignedArea(polygon) > 0 ? 1 : -1;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point a = polygon[i];
    const Point edge = polygon[(i + 1) % polygon.size()] - a;
    const Point offset = p - a;
    const int64_t cross = edge.x * offset.y - edge.y * offset.x;
    if (winding * cross <= inset * Length(edge)) {
      return false;
    }
  }
  return true;
}

// A fixed grid of samples per pixel keeps antialiasing reproducible.
constexpr int kSamplesPerAxis = 4;
constexpr int kSamplesPerPixel = kSamplesPerAxis * kSamplesPerAxis;

// Samples of pixel (x, y) lying deeper than inset inside the shape.
int CoveredSamples(const Shape& shape, int x, int y, int64_t inset) {
  int covered = 0;
  for (int sy = 0; sy < kSamplesPerAxis; ++sy) {
    for (int sx = 0; sx < kSamplesPerAxis; ++sx) {
      const Point p{x * kUnit + (2 * sx + 1) * kUnit / (2 * kSamplesPerAxis),
                    y * kUnit + (2 * sy + 1) * kUnit / (2 * kSamplesPerAxis)};
      bool inside = false;
      for (const ConvexPolygon& polygon : shape) {
        inside = inside || IsDeeperInside(polygon, p, inset);
      }
      covered += inside ? 1 : 0;
    }
  }
  return covered;
}

void PaintShape(Image* image, const Shape& shape, Rgb colour) {
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const int covered = CoveredSamples(shape, x, y, 0);
      if (covered > 0) {
        SetPixel(image, x, y, Mix(GetPixel(*image, x, y), colour, covered, kSamplesPerPixel));
      }
    }
  }
}

// A straight stroke with square ends, as a rectangle around the segment.
ConvexPolygon Stroke(Point from, Point to, int64_t halfWidth) {
  const Point side = Along(Perpendicular(to - from), halfWidth);
  return ConvexPolygon{from + side, to + side, to - side, from - side};
}

// A round dot as a polygon of one corner per 15 degrees: round enough at the few pixels a dot covers.
ConvexPolygon Disc(Point centre, int64_t radius) {
  ConvexPolygon polygon;
  for (int step = 0; step < kStepsPerTurn; ++step) {
    polygon.push_back(OnCircle(centre, radius, step));
  }
  return polygon;
}

// ---------------------------------------------------------------------------------------------------
// Edit background tile.

constexpr int kEditTileSize = 15;
constexpr int kEditGreyDarkest = 16;
constexpr int kEditGreyLightest = 24;
constexpr Rgb kEditSheen{206, 206, 202};  // a touch warm so it is not clinical white
// The sheen's sizes, in tenths of a pixel.
constexpr int64_t kTenths = 10;
constexpr int64_t kSheenCentreX = 75;  // middle of the tile, so its left and right edges match
constexpr int64_t kSheenCentreY = 40;
constexpr int64_t kSheenHalfHeight = 32;
constexpr int64_t kSheenEdgeStrengthPercent = 55;  // strength at the tile's sides, against its middle
constexpr int64_t kSheenPeakWeight = 64;  // out of 256: a faint haze, so tiles read as mottling, not stripes
constexpr int64_t kGrainFloor = 128;      // the grain scales the sheen by (128 + grain) / 384
constexpr int64_t kGrainRange = 384;

// Integer hash for repeatable "random" mottling.
uint32_t HashCell(uint32_t x, uint32_t y) {
  uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// The sheen's weight out of 256 at pixel (x, y) with the ground's grain there: a band across the upper
// half, strongest in the middle, with a soft shoulder, broken up by the grain so it has no clean edge.
//   band = 1 - down^2 (not below 0), down = (y + 1/2 - centre y) / half height
//   strength = 1 - (1 - edge strength) * across^2, across = (x + 1/2 - centre x) / centre x
//   weight = band^2 * strength * peak weight * (128 + grain) / 384, rounded
// Each factor is a fraction of whole numbers, multiplied out and divided once.
int SheenWeight(int x, int y, int grain) {
  const int64_t down = y * kTenths + kTenths / 2 - kSheenCentreY;
  const int64_t across = x * kTenths + kTenths / 2 - kSheenCentreX;
  const int64_t bandDenominator = kSheenHalfHeight * kSheenHalfHeight;
  const int64_t band = std::max<int64_t>(0, bandDenominator - down * down);
  const int64_t strengthDenominator = 100 * kSheenCentreX * kSheenCentreX;
  const int64_t strength = strengthDenominator - (100 - kSheenEdgeStrengthPercent) * across * across;
  const int64_t numerator = band * band * strength * kSheenPeakWeight * (kGrainFloor + grain);
  const int64_t denominator = bandDenominator * bandDenominator * strengthDenominator * kGrainRange;
  return static_cast<int>(DivideRounded(numerator, denominator));
}

Image DrawEditPattern() {
  // Smooth the noise with a wrap-around box filter so it mottles instead of fizzing, and so the tile's
  // edges still meet seamlessly.
  std::vector<int> noise(kEditTileSize * kEditTileSize);
  for (int y = 0; y < kEditTileSize; ++y) {
    for (int x = 0; x < kEditTileSize; ++x) {
      noise[y * kEditTileSize + x] = static_cast<int>(HashCell(x, y) & 0xFFu);
    }
  }
  std::vector<int> smooth(noise.size());
  int lowest = 1 << 30;
  int highest = -1;
  for (int y = 0; y < kEditTileSize; ++y) {
    for (int x = 0; x < kEditTileSize; ++x) {
      int sum = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = (x + dx + kEditTileSize) % kEditTileSize;
          const int ny = (y + dy + kEditTileSize) % kEditTileSize;
          sum += noise[ny * kEditTileSize + nx] * (dx == 0 && dy == 0 ? 2 : 1);
        }
      }
      smooth[y * kEditTileSize + x] = sum;
      lowest = std::min(lowest, sum);
      highest = std::max(highest, sum);
    }
  }

  Image tile = MakeImage(kEditTileSize, kEditTileSize, Rgb{0, 0, 0});
  for (int y = 0; y < kEditTileSize; ++y) {
    for (int x = 0; x < kEditTileSize; ++x) {
      const int span = kEditGreyLightest - kEditGreyDarkest;
      const int grey =
          kEditGreyDarkest +
          ((smooth[y * kEditTileSize + x] - lowest) * span + (highest - lowest) / 2) / (highest - lowest);
      const Rgb ground{static_cast<uint8_t>(grey), static_cast<uint8_t>(grey), static_cast<uint8_t>(grey)};
      const int weight = SheenWeight(x, y, noise[y * kEditTileSize + x]);
      SetPixel(&tile, x, y, Mix(ground, kEditSheen, weight, 256));
    }
  }
  return tile;
}

// ---------------------------------------------------------------------------------------------------
// Buttons. Sizes of shapes are in thousandths of a pixel (kUnit).

constexpr Rgb kButtonGround{40, 39, 41};
constexpr Rgb kChevronColour{254, 191, 143};
constexpr Rgb kEllipsisColour{254, 192, 144};

constexpr int kConvertButtonWidth = 60;
constexpr int kConvertButtonHeight = 18;
constexpr int kChevronCount = 5;
constexpr int64_t kChevronPitch = 11000;
constexpr int64_t kChevronHalfHeight = 5000;
constexpr int64_t kChevronThickness = 3400;  // measured horizontally

// Five ">" marks read as "convert this way"; the opposite button mirrors it.
Image DrawToAddress() {
  Image image = MakeImage(kConvertButtonWidth, kConvertButtonHeight, kButtonGround);
  const int64_t reach = kChevronHalfHeight;  // 45-degree arms
  const int64_t total = (kChevronCount - 1) * kChevronPitch + reach + kChevronThickness;
  const int64_t firstLeft = (kConvertButtonWidth * kUnit - total) / 2;
  const int64_t middle = kConvertButtonHeight * kUnit / 2;
  const int64_t top = middle - kChevronHalfHeight;
  const int64_t bottom = middle + kChevronHalfHeight;

  Shape chevrons;
  for (int i = 0; i < kChevronCount; ++i) {
    const int64_t left = firstLeft + i * kChevronPitch;
    // Each arm is convex on its own; together they make the ">".
    chevrons.push_back(ConvexPolygon{{left, top},
                                     {left + kChevronThickness, top},
                                     {left + kChevronThickness + reach, middle},
                                     {left + reach, middle}});
    chevrons.push_back(ConvexPolygon{{left + reach, middle},
                                     {left + kChevronThickness + reach, middle},
                                     {left + kChevronThickness, bottom},
                                     {left, bottom}});
  }
  PaintShape(&image, chevrons, kChevronColour);
  return image;
}

constexpr int kSelectButtonWidth = 38;
constexpr int kSelectButtonHeight = 18;
constexpr int kEllipsisDots = 6;
constexpr int64_t kEllipsisPitch = 5000;
constexpr int64_t kEllipsisDotRadius = 1250;  // on a pixel corner: a solid 2x2 dot with a faint rim
constexpr int64_t kEllipsisCentreY = 13000;   // low, like a text ellipsis on the baseline

Image DrawSelect() {
  Image image = MakeImage(kSelectButtonWidth, kSelectButtonHeight, kButtonGround);
  // Rounded down to a whole pixel so every dot lands on the grid the same way.
  const int64_t firstX =
      (kSelectButtonWidth * kUnit / 2 - (kEllipsisDots - 1) * kEllipsisPitch / 2) / kUnit * kUnit;
  Shape dots;
  for (int i = 0; i < kEllipsisDots; ++i) {
    dots.push_back(Disc(Point{firstX + i * kEllipsisPitch, kEllipsisCentreY}, kEllipsisDotRadius));
  }
  PaintShape(&image, dots, kEllipsisColour);
  return image;
}

constexpr int kCaptionButtonSize = 16;
constexpr Rgb kCaptionGround{88, 88, 79};
constexpr Rgb kCloseColour{239, 239, 138};
constexpr Rgb kMinimizeColour{254, 254, 144};
constexpr int64_t kCloseInset = 2500;
constexpr int64_t kCloseHalfWidth = 1000;
constexpr int64_t kMinimizeInset = 3000;
constexpr int64_t kMinimizeHalfHeight = 1000;

Image DrawClose() {
  Image image = MakeImage(kCaptionButtonSize, kCaptionButtonSize, kCaptionGround);
  const int64_t nearEdge = kCloseInset;
  const int64_t farEdge = kCaptionButtonSize * kUnit - kCloseInset;
  const Shape cross{Stroke({nearEdge, nearEdge}, {farEdge, farEdge}, kCloseHalfWidth),
                    Stroke({farEdge, nearEdge}, {nearEdge, farEdge}, kCloseHalfWidth)};
  PaintShape(&image, cross, kCloseColour);
  return image;
}

Image DrawMinimize() {
  Image image = MakeImage(kCaptionButtonSize, kCaptionButtonSize, kCaptionGround);
  const int64_t middle = kCaptionButtonSize * kUnit / 2;
  const Shape bar{Stroke({kMinimizeInset, middle}, {kCaptionButtonSize * kUnit - kMinimizeInset, middle},
                         kMinimizeHalfHeight)};
  PaintShape(&image, bar, kMinimizeColour);
  return image;
}

// ---------------------------------------------------------------------------------------------------
// Title banner, lettered with a built-in 5x7 font. Pixels are set, never blended, so the banner holds
// exactly two colours.

constexpr int kBannerWidth = 230;
constexpr int kBannerHeight = 18;
constexpr Rgb kBannerGround{236, 233, 216};
constexpr Rgb kBannerInk{0, 0, 255};
constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 7;
constexpr int kSpaceWidth = 3;
constexpr int kLetterGap = 1;
constexpr int kTitleScale = 2;
constexpr int kSubtitleScale = 1;
constexpr int kTitleSubtitleGap = 10;
constexpr const char* kTitleText = "PeOffset";
constexpr const char* kSubtitleText = "PE offset <-> address";

struct Glyph {
  char character;
  const char* rows[kGlyphRows];  // '#' is ink; glyphs are trimmed to their inked columns
};

// Only the characters the banner uses. None of them descends below the baseline, so 7 rows are enough.
constexpr Glyph kFont[] = {
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'f', {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'s', {".....", ".....", ".####", "#....", ".###.", "....#", "####."}},
    {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
    {'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
};

const Glyph& FindGlyph(char character) {
  for (const Glyph& glyph : kFont) {
    if (glyph.character == character) {
      return glyph;
    }
  }
  throw std::invalid_argument(std::string("no glyph for '") + character + "'");
}

struct InkColumns {
  int first;
  int last;
};

// Proportional spacing: narrow letters such as 't' take only their inked columns.
InkColumns InkColumnsOf(const Glyph& glyph) {
  InkColumns columns{kGlyphColumns, -1};
  for (const char* row : glyph.rows) {
    for (int c = 0; c < kGlyphColumns; ++c) {
      if (row[c] == '#') {
        columns.first = std::min(columns.first, c);
        columns.last = std::max(columns.last, c);
      }
    }
  }
  return columns;
}

int GlyphAdvance(char character) {
  if (character == ' ') {
    return kSpaceWidth;
  }
  const InkColumns columns = InkColumnsOf(FindGlyph(character));
  return columns.last - columns.first + 1;
}

int TextWidth(const std::string& text, int scale) {
  int width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    width += GlyphAdvance(text[i]) + (i + 1 < text.size() ? kLetterGap : 0);
  }
  return width * scale;
}

void DrawGlyph(Image* image, const Glyph& glyph, int left, int top, int scale) {
  const InkColumns columns = InkColumnsOf(glyph);
  for (int r = 0; r < kGlyphRows; ++r) {
    for (int c = columns.first; c <= columns.last; ++c) {
      if (glyph.rows[r][c] != '#') {
        continue;
      }
      for (int sy = 0; sy < scale; ++sy) {
        for (int sx = 0; sx < scale; ++sx) {
          SetPixel(image, left + (c - columns.first) * scale + sx, top + r * scale + sy, kBannerInk);
        }
      }
    }
  }
}

// Draws text with its top-left at (left, top); returns the x after the text.
int DrawText(Image* image, const std::string& text, int left, int top, int scale) {
  int x = left;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ' ') {
      DrawGlyph(image, FindGlyph(text[i]), x, top, scale);
    }
    x += (GlyphAdvance(text[i]) + (i + 1 < text.size() ? kLetterGap : 0)) * scale;
  }
  return x;
}

Image DrawBanner() {
  Image image = MakeImage(kBannerWidth, kBannerHeight, kBannerGround);
  const int titleWidth = TextWidth(kTitleText, kTitleScale);
  const int subtitleWidth = TextWidth(kSubtitleText, kSubtitleScale);
  const int total = titleWidth + kTitleSubtitleGap + subtitleWidth;
  if (total > kBannerWidth) {
    throw std::logic_error("banner lettering does not fit");
  }
  const int titleHeight = kGlyphRows * kTitleScale;
  const int titleTop = (kBannerHeight - titleHeight) / 2;
  // The subtitle shares the title's baseline, as set type would.
  const int subtitleTop = titleTop + titleHeight - kGlyphRows * kSubtitleScale;

  const int left = (kBannerWidth - total) / 2;
  const int titleEnd = DrawText(&image, kTitleText, left, titleTop, kTitleScale);
  DrawText(&image, kSubtitleText, titleEnd + kTitleSubtitleGap, subtitleTop, kSubtitleScale);
  return image;
}

// ---------------------------------------------------------------------------------------------------
// Application icon: three green arrows chasing each other round a triangle, a picture of converting back
// and forth between offsets and addresses. Sizes of shapes are in thousandths of a pixel (kUnit).

constexpr Rgb kArrowLight{128, 230, 96};
constexpr Rgb kArrowDark{24, 150, 40};
constexpr Rgb kArrowOutline{8, 84, 24};
constexpr int64_t kIconMargin = 500;  // kept clear round the edge
constexpr int64_t kRadiusStep = 50;   // fine enough for a snug fit
constexpr int kTriangleCorners = 3;
constexpr int kApexSteps = -kStepsPerQuarter;                   // straight up
constexpr int kCornerSteps = kStepsPerTurn / kTriangleCorners;  // 120 degrees

// Stroke sizes per icon size: small icons need relatively heavier strokes and fewer details to stay
// readable.
struct ArrowStyle {
  int size;  // pixels
  int64_t shaftHalfWidth;
  int64_t headHalfWidth;
  int64_t headLength;
  int64_t tipGap;   // clearance between a tip and the corner it points at
  int64_t tailGap;  // clearance between a corner and the tail leaving it
  int64_t outlineWidth;
};

constexpr ArrowStyle kArrowStyles[] = {
    {16, 1000, 3000, 3400, 2200, -500, 500},
    {32, 2000, 5200, 6400, 3400, -1000, 1000},
    {48, 3000, 7600, 9400, 5000, -1500, 1400},
};

const ArrowStyle& ArrowStyleOf(int size) {
  for (const ArrowStyle& style : kArrowStyles) {
    if (style.size == size) {
      return style;
    }
  }
  throw std::invalid_argument("no arrow style for this icon size");
}

// Three arrows on the sides of an equilateral triangle round the origin, apex up; each runs clockwise and
// points at the next corner.
Shape TriangleArrows(const ArrowStyle& style, int64_t radius) {
  Point corners[kTriangleCorners];
  for (int i = 0; i < kTriangleCorners; ++i) {
    corners[i] = OnCircle(Point{0, 0}, radius, kApexSteps + i * kCornerSteps);
  }

  Shape arrows;
  for (int i = 0; i < kTriangleCorners; ++i) {
    const Point from = corners[i];
    const Point to = corners[(i + 1) % kTriangleCorners];
    const Point side = to - from;
    const Point across = Perpendicular(side);
    const Point tail = from + Along(side, style.tailGap);
    const Point tip = to - Along(side, style.tipGap);
    const Point headBase = tip - Along(side, style.headLength);
    // The shaft reaches half a pixel into the head, so that no seam shows between them.
    arrows.push_back(Stroke(tail, headBase + Along(side, kUnit / 2), style.shaftHalfWidth));
    arrows.push_back(ConvexPolygon{headBase + Along(across, style.headHalfWidth), tip,
                                   headBase - Along(across, style.headHalfWidth)});
  }
  return arrows;
}

struct Bounds {
  Point low;
  Point high;
};

Bounds ShapeBounds(const Shape& shape) {
  Bounds bounds{shape.front().front(), shape.front().front()};
  for (const ConvexPolygon& polygon : shape) {
    for (const Point corner : polygon) {
      bounds.low = Point{std::min(bounds.low.x, corner.x), std::min(bounds.low.y, corner.y)};
      bounds.high = Point{std::max(bounds.high.x, corner.x), std::max(bounds.high.y, corner.y)};
    }
  }
  return bounds;
}

Shape Translated(const Shape& shape, Point offset) {
  Shape moved = shape;
  for (ConvexPolygon& polygon : moved) {
    for (Point& corner : polygon) {
      corner = corner + offset;
    }
  }
  return moved;
}

// The largest triangle whose arrows, heads included, fit inside the icon. Heads stick out past the sides,
// so the fit is found by shrinking rather than by formula. The triangle is centred across the icon and its
// base is put on a pixel boundary, so the long bottom shaft rasterises as whole rows.
Shape FittedArrows(const ArrowStyle& style) {
  const int64_t size = style.size * kUnit;
  const int64_t room = size - 2 * kIconMargin;
  for (int64_t radius = size / 2; radius > 0; radius -= kRadiusStep) {
    const Shape arrows = TriangleArrows(style, radius);
    const Bounds bounds = ShapeBounds(arrows);
    const int64_t width = bounds.high.x - bounds.low.x;
    const int64_t height = bounds.high.y - bounds.low.y;
    if (width > room || height > room) {
      continue;
    }
    const int64_t base = radius / 2;  // the base lies half the circumradius below the centre
    // The base's row when the arrows are centred down the icon, rounded to a whole pixel: twice the
    // centred top, less twice the lowest y, plus twice the base, halved and rounded.
    const int64_t baseRow = DivideRounded(size - height - 2 * bounds.low.y + 2 * base, 2 * kUnit) * kUnit;
    const int64_t shiftY = std::min(baseRow - base, size - kIconMargin - bounds.high.y);
    const int64_t shiftX =
        std::clamp(size / 2, kIconMargin - bounds.low.x, size - kIconMargin - bounds.high.x);
    return Translated(arrows, Point{shiftX, std::max(shiftY, kIconMargin - bounds.low.y)});
  }
  throw std::logic_error("arrows do not fit the icon");
}

IconImage DrawIcon(int size, uint16_t bitsPerPixel) {
  const ArrowStyle& style = ArrowStyleOf(size);
  const Shape arrows = FittedArrows(style);
  IconImage icon{MakeImage(size, size, Rgb{0, 0, 0}),
                 std::vector<bool>(static_cast<size_t>(size) * size, true), bitsPerPixel};
  for (int y = 0; y < size; ++y) {
    // Lit from above: a vertical gradient gives the arrows some body.
    const Rgb fill = Mix(kArrowLight, kArrowDark, y, size - 1);
    for (int x = 0; x < size; ++x) {
      const int covered = CoveredSamples(arrows, x, y, 0);
      // The mask is 1-bit, so a pixel is either in or out; half coverage decides, which keeps edges from
      // fringing against the desktop.
      if (covered * 2 < kSamplesPerPixel) {
        continue;
      }
      const int inner = style.outlineWidth > 0 ? CoveredSamples(arrows, x, y, style.outlineWidth) : covered;
      icon.transparent[PixelIndex(icon.picture, x, y)] = false;
      SetPixel(&icon.picture, x, y, Mix(kArrowOutline, fill, inner, covered));
    }
  }
  return icon;
}

// ---------------------------------------------------------------------------------------------------
// Output.

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) {
    return name;
  }
  const char last = folder.back();
  return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

void WriteArtFile(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = JoinPath(folder, name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
  std::cout << path << " (" << bytes.size() << " bytes)\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: draw_art OUTPUT-FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  try {
    WriteArtFile(folder, "edit_pattern.bmp", EncodeBmp(DrawEditPattern()));
    const Image toAddress = DrawToAddress();
    WriteArtFile(folder, "to_address.bmp", EncodeBmp(toAddress));
    WriteArtFile(folder, "to_offset.bmp", EncodeBmp(MirrorHorizontally(toAddress)));
    WriteArtFile(folder, "select.bmp", EncodeBmp(DrawSelect()));
    WriteArtFile(folder, "close.bmp", EncodeBmp(DrawClose()));
    WriteArtFile(folder, "minimize.bmp", EncodeBmp(DrawMinimize()));
    WriteArtFile(folder, "banner.bmp", EncodeBmp(DrawBanner()));
    // Windows picks the 8-bit 16x16 image on low-colour displays and the true-colour ones elsewhere, so
    // both small variants are kept.
    WriteArtFile(folder, "main.ico",
                 EncodeIcon({DrawIcon(16, kPaletteBits), DrawIcon(16, kTrueColourBits),
                             DrawIcon(32, kTrueColourBits), DrawIcon(48, kTrueColourBits)}));
  } catch (const std::exception& error) {
    std::cerr << "draw_art: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
