// draw_art.cpp - draws PeOffset's skin bitmaps and application icon.
//
// The art is generated from code instead of being painted by hand so that it
// can be reviewed as text and rebuilt bit for bit on any host: only the
// standard library is used, and every value comes from integer arithmetic or
// from fixed sample grids, so two runs always produce the same bytes.
//
// Usage: draw_art <output-directory>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Pixels

struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};

bool same_colour(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Top-down, row-major; files want bottom-up rows, which the encoders handle.
struct Image {
    int width;
    int height;
    std::vector<Rgb> pixels;
};

Image make_image(int width, int height, Rgb fill) {
    return Image{width, height, std::vector<Rgb>(static_cast<std::size_t>(width) * height, fill)};
}

std::size_t pixel_index(const Image& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
        throw std::out_of_range("pixel outside the image");
    }
    return static_cast<std::size_t>(y) * image.width + x;
}

Rgb get_pixel(const Image& image, int x, int y) { return image.pixels[pixel_index(image, x, y)]; }

void set_pixel(Image& image, int x, int y, Rgb colour) { image.pixels[pixel_index(image, x, y)] = colour; }

// Integer blend with rounding, so results never depend on floating point.
std::uint8_t mix_channel(std::uint8_t from, std::uint8_t to, int weight, int total) {
    return static_cast<std::uint8_t>((from * (total - weight) + to * weight + total / 2) / total);
}

Rgb mix(Rgb from, Rgb to, int weight, int total) {
    return Rgb{mix_channel(from.r, to.r, weight, total), mix_channel(from.g, to.g, weight, total),
               mix_channel(from.b, to.b, weight, total)};
}

Image mirror_horizontally(const Image& image) {
    Image mirrored = image;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            set_pixel(mirrored, image.width - 1 - x, y, get_pixel(image, x, y));
        }
    }
    return mirrored;
}

// ---------------------------------------------------------------------------
// Little-endian byte writer. The buffer is sized up front from the format's
// arithmetic; overrunning it, or finishing short of it, means that arithmetic
// is wrong, so both are errors rather than silent growth.

struct ByteWriter {
    std::vector<std::uint8_t> bytes;
    std::size_t position;
};

ByteWriter make_writer(std::size_t size) { return ByteWriter{std::vector<std::uint8_t>(size, 0), 0}; }

void put_byte(ByteWriter& writer, std::uint8_t value) {
    if (writer.position >= writer.bytes.size()) {
        throw std::length_error("write past the end of the output buffer");
    }
    writer.bytes[writer.position++] = value;
}

void put_u16(ByteWriter& writer, std::uint16_t value) {
    put_byte(writer, static_cast<std::uint8_t>(value & 0xFFu));
    put_byte(writer, static_cast<std::uint8_t>(value >> 8));
}

void put_u32(ByteWriter& writer, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        put_byte(writer, static_cast<std::uint8_t>((value >> shift) & 0xFFu));
    }
}

void put_i32(ByteWriter& writer, std::int32_t value) { put_u32(writer, static_cast<std::uint32_t>(value)); }

void put_zeros(ByteWriter& writer, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        put_byte(writer, 0);
    }
}

std::vector<std::uint8_t> finish(ByteWriter& writer) {
    if (writer.position != writer.bytes.size()) {
        throw std::logic_error("output buffer not completely written");
    }
    return writer.bytes;
}

// ---------------------------------------------------------------------------
// Device-independent bitmaps (shared by .bmp files and icon entries)

constexpr std::uint16_t kBmpSignature = 0x4D42;  // "BM" read as a little-endian word
constexpr std::uint32_t kFileHeaderSize = 14;    // BITMAPFILEHEADER
constexpr std::uint32_t kInfoHeaderSize = 40;    // BITMAPINFOHEADER
constexpr std::uint32_t kCompressionRgb = 0;     // BI_RGB
constexpr std::int32_t kPixelsPerMetre = 3780;   // 96 DPI, the Windows default
constexpr std::uint16_t kTrueColourBits = 24;
constexpr std::uint16_t kPaletteBits = 8;
constexpr std::uint16_t kMaskBits = 1;
constexpr std::size_t kPaletteEntries = 256;
constexpr std::size_t kRgbQuadSize = 4;

// DIB rows are padded to whole 32-bit words.
std::size_t row_stride(int width, int bits_per_pixel) {
    return (static_cast<std::size_t>(width) * bits_per_pixel + 31) / 32 * 4;
}

void put_info_header(ByteWriter& writer, int width, int height_field, std::uint16_t bits_per_pixel,
                     std::size_t image_size) {
    put_u32(writer, kInfoHeaderSize);
    put_i32(writer, width);
    put_i32(writer, height_field);  // positive: rows are stored bottom-up
    put_u16(writer, 1);             // planes
    put_u16(writer, bits_per_pixel);
    put_u32(writer, kCompressionRgb);
    put_u32(writer, static_cast<std::uint32_t>(image_size));
    put_i32(writer, kPixelsPerMetre);
    put_i32(writer, kPixelsPerMetre);
    put_u32(writer, 0);  // colours used: 0 means all 2^bits for palette images
    put_u32(writer, 0);  // all colours important
}

void put_true_colour_rows(ByteWriter& writer, const Image& image) {
    const std::size_t padding = row_stride(image.width, kTrueColourBits) - static_cast<std::size_t>(image.width) * 3;
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb pixel = get_pixel(image, x, y);
            put_byte(writer, pixel.b);  // DIBs store blue first
            put_byte(writer, pixel.g);
            put_byte(writer, pixel.r);
        }
        put_zeros(writer, padding);
    }
}

std::vector<std::uint8_t> encode_bmp(const Image& image) {
    const std::size_t pixel_bytes = row_stride(image.width, kTrueColourBits) * image.height;
    const std::size_t pixel_offset = kFileHeaderSize + kInfoHeaderSize;
    const std::size_t file_size = pixel_offset + pixel_bytes;

    ByteWriter writer = make_writer(file_size);
    put_u16(writer, kBmpSignature);
    put_u32(writer, static_cast<std::uint32_t>(file_size));
    put_u16(writer, 0);  // reserved
    put_u16(writer, 0);  // reserved
    put_u32(writer, static_cast<std::uint32_t>(pixel_offset));
    put_info_header(writer, image.width, image.height, kTrueColourBits, pixel_bytes);
    put_true_colour_rows(writer, image);
    return finish(writer);
}

// ---------------------------------------------------------------------------
// Icons

constexpr std::uint16_t kIconResourceType = 1;
constexpr std::size_t kIconDirSize = 6;
constexpr std::size_t kIconDirEntrySize = 16;

struct IconImage {
    Image picture;                  // transparent pixels are black, as Windows expects
    std::vector<bool> transparent;  // same layout as picture.pixels
    std::uint16_t bits_per_pixel;   // 8 or 24
};

// Up to 256 colours, black first so transparent pixels map to index 0.
// If a picture ever had more colours, the low bits are dropped until it fits,
// which keeps the result deterministic without a real quantiser.
std::vector<Rgb> build_palette(const Image& picture) {
    for (std::uint8_t keep_mask = 0xFF; keep_mask != 0; keep_mask = static_cast<std::uint8_t>(keep_mask << 1)) {
        std::vector<Rgb> palette{Rgb{0, 0, 0}};
        for (const Rgb pixel : picture.pixels) {
            const Rgb reduced{static_cast<std::uint8_t>(pixel.r & keep_mask),
                              static_cast<std::uint8_t>(pixel.g & keep_mask),
                              static_cast<std::uint8_t>(pixel.b & keep_mask)};
            bool known = false;
            for (const Rgb entry : palette) {
                known = known || same_colour(entry, reduced);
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
std::uint8_t palette_index(const std::vector<Rgb>& palette, Rgb colour) {
    std::size_t best = 0;
    int best_distance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = palette[i].r - colour.r;
        const int dg = palette[i].g - colour.g;
        const int db = palette[i].b - colour.b;
        const int distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

std::size_t icon_entry_size(const IconImage& icon) {
    const int w = icon.picture.width;
    const int h = icon.picture.height;
    const std::size_t palette_bytes = icon.bits_per_pixel == kPaletteBits ? kPaletteEntries * kRgbQuadSize : 0;
    return kInfoHeaderSize + palette_bytes + row_stride(w, icon.bits_per_pixel) * h + row_stride(w, kMaskBits) * h;
}

// One icon image: BITMAPINFOHEADER (height doubled to cover the mask),
// optional palette, colour (XOR) rows, then the 1-bit AND mask rows.
void put_icon_entry_data(ByteWriter& writer, const IconImage& icon) {
    const Image& picture = icon.picture;
    const std::size_t colour_bytes = row_stride(picture.width, icon.bits_per_pixel) * picture.height;
    const std::size_t mask_stride = row_stride(picture.width, kMaskBits);
    put_info_header(writer, picture.width, picture.height * 2, icon.bits_per_pixel,
                    colour_bytes + mask_stride * picture.height);

    if (icon.bits_per_pixel == kPaletteBits) {
        const std::vector<Rgb> palette = build_palette(picture);
        for (std::size_t i = 0; i < kPaletteEntries; ++i) {
            const Rgb entry = i < palette.size() ? palette[i] : Rgb{0, 0, 0};
            put_byte(writer, entry.b);
            put_byte(writer, entry.g);
            put_byte(writer, entry.r);
            put_byte(writer, 0);  // rgbReserved
        }
        const std::size_t padding = row_stride(picture.width, kPaletteBits) - picture.width;
        for (int y = picture.height - 1; y >= 0; --y) {
            for (int x = 0; x < picture.width; ++x) {
                put_byte(writer, palette_index(palette, get_pixel(picture, x, y)));
            }
            put_zeros(writer, padding);
        }
    } else {
        put_true_colour_rows(writer, picture);
    }

    for (int y = picture.height - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(mask_stride, 0);
        for (int x = 0; x < picture.width; ++x) {
            if (icon.transparent[pixel_index(picture, x, y)]) {
                row[static_cast<std::size_t>(x) / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
            }
        }
        for (const std::uint8_t byte : row) {
            put_byte(writer, byte);
        }
    }
}

std::vector<std::uint8_t> encode_icon(const std::vector<IconImage>& icons) {
    const std::size_t header_bytes = kIconDirSize + kIconDirEntrySize * icons.size();
    std::size_t file_size = header_bytes;
    for (const IconImage& icon : icons) {
        file_size += icon_entry_size(icon);
    }

    ByteWriter writer = make_writer(file_size);
    put_u16(writer, 0);  // reserved
    put_u16(writer, kIconResourceType);
    put_u16(writer, static_cast<std::uint16_t>(icons.size()));

    std::size_t offset = header_bytes;
    for (const IconImage& icon : icons) {
        // Sizes up to 255 are stored directly; 0 would mean 256.
        put_byte(writer, static_cast<std::uint8_t>(icon.picture.width));
        put_byte(writer, static_cast<std::uint8_t>(icon.picture.height));
        put_byte(writer, 0);  // colour count: 0 for 256 colours and for true colour
        put_byte(writer, 0);  // reserved
        put_u16(writer, 1);   // planes
        put_u16(writer, icon.bits_per_pixel);
        put_u32(writer, static_cast<std::uint32_t>(icon_entry_size(icon)));
        put_u32(writer, static_cast<std::uint32_t>(offset));
        offset += icon_entry_size(icon);
    }
    for (const IconImage& icon : icons) {
        put_icon_entry_data(writer, icon);
    }
    return finish(writer);
}

// ---------------------------------------------------------------------------
// Geometry: shapes are unions of convex polygons, measured with an
// approximate signed distance (negative inside), which gives both coverage
// and, for the icon, an inner edge for the outline.

struct Vec2 {
    double x;
    double y;
};

Vec2 operator+(Vec2 a, Vec2 b) { return Vec2{a.x + b.x, a.y + b.y}; }
Vec2 operator-(Vec2 a, Vec2 b) { return Vec2{a.x - b.x, a.y - b.y}; }
Vec2 operator*(Vec2 a, double k) { return Vec2{a.x * k, a.y * k}; }

Vec2 normalised(Vec2 v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y);
    return Vec2{v.x / length, v.y / length};
}

Vec2 perpendicular(Vec2 v) { return Vec2{-v.y, v.x}; }

using ConvexPolygon = std::vector<Vec2>;
using Shape = std::vector<ConvexPolygon>;

double signed_area(const ConvexPolygon& polygon) {
    double twice_area = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vec2 a = polygon[i];
        const Vec2 b = polygon[(i + 1) % polygon.size()];
        twice_area += a.x * b.y - b.x * a.y;
    }
    return twice_area / 2.0;
}

// Largest distance outside any edge line; exact inside, a lower bound outside,
// which is all the coverage test needs.
double polygon_distance(const ConvexPolygon& polygon, Vec2 p) {
    const double winding = signed_area(polygon) > 0.0 ? 1.0 : -1.0;
    double distance = -1e9;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vec2 a = polygon[i];
        const Vec2 edge = normalised(polygon[(i + 1) % polygon.size()] - a);
        const Vec2 offset = p - a;
        const double outside = -winding * (edge.x * offset.y - edge.y * offset.x);
        distance = std::max(distance, outside);
    }
    return distance;
}

double shape_distance(const Shape& shape, Vec2 p) {
    double distance = 1e9;
    for (const ConvexPolygon& polygon : shape) {
        distance = std::min(distance, polygon_distance(polygon, p));
    }
    return distance;
}

// A fixed grid of samples per pixel keeps antialiasing reproducible.
constexpr int kSamplesPerAxis = 4;
constexpr int kSamplesPerPixel = kSamplesPerAxis * kSamplesPerAxis;

// Samples of pixel (x, y) lying deeper than `inset` inside the shape.
int covered_samples(const Shape& shape, int x, int y, double inset) {
    int covered = 0;
    for (int sy = 0; sy < kSamplesPerAxis; ++sy) {
        for (int sx = 0; sx < kSamplesPerAxis; ++sx) {
            const Vec2 p{x + (sx + 0.5) / kSamplesPerAxis, y + (sy + 0.5) / kSamplesPerAxis};
            if (shape_distance(shape, p) < -inset) {
                ++covered;
            }
        }
    }
    return covered;
}

void paint_shape(Image& image, const Shape& shape, Rgb colour) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const int covered = covered_samples(shape, x, y, 0.0);
            if (covered > 0) {
                set_pixel(image, x, y, mix(get_pixel(image, x, y), colour, covered, kSamplesPerPixel));
            }
        }
    }
}

// A straight stroke with square ends, as a rectangle around the segment.
ConvexPolygon stroke(Vec2 from, Vec2 to, double half_width) {
    const Vec2 side = perpendicular(normalised(to - from)) * half_width;
    return ConvexPolygon{from + side, to + side, to - side, from - side};
}

ConvexPolygon disc(Vec2 centre, double radius) {
    constexpr int kDiscCorners = 24;  // round enough at the few pixels a dot covers
    constexpr double kPi = 3.14159265358979323846;
    ConvexPolygon polygon;
    for (int i = 0; i < kDiscCorners; ++i) {
        const double angle = 2.0 * kPi * i / kDiscCorners;
        polygon.push_back(Vec2{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
    return polygon;
}

// ---------------------------------------------------------------------------
// Edit background tile

constexpr int kEditTileSize = 15;
constexpr int kEditGreyDarkest = 16;
constexpr int kEditGreyLightest = 24;
constexpr Rgb kEditSheen{206, 206, 202};  // a touch warm so it is not clinical white
constexpr double kSheenCentreX = 7.5;   // middle of the tile, so its left and right edges match
constexpr double kSheenCentreY = 4.0;
constexpr double kSheenHalfHeight = 3.2;
constexpr double kSheenEdgeStrength = 0.55;  // strength at the tile's sides, relative to its middle
constexpr int kSheenPeakWeight = 64;  // out of 256: a faint haze, so tiles read as mottling, not stripes

// Integer hash for repeatable "random" mottling.
std::uint32_t hash_cell(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

Image draw_edit_pattern() {
    // Smooth the noise with a wrap-around box filter so it mottles instead of
    // fizzing, and so the tile's edges still meet seamlessly.
    std::vector<int> noise(kEditTileSize * kEditTileSize);
    for (int y = 0; y < kEditTileSize; ++y) {
        for (int x = 0; x < kEditTileSize; ++x) {
            noise[y * kEditTileSize + x] = static_cast<int>(hash_cell(x, y) & 0xFFu);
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

    Image tile = make_image(kEditTileSize, kEditTileSize, Rgb{0, 0, 0});
    for (int y = 0; y < kEditTileSize; ++y) {
        for (int x = 0; x < kEditTileSize; ++x) {
            const int span = kEditGreyLightest - kEditGreyDarkest;
            const int grey =
                kEditGreyDarkest + ((smooth[y * kEditTileSize + x] - lowest) * span + (highest - lowest) / 2) /
                                       (highest - lowest);
            const Rgb ground{static_cast<std::uint8_t>(grey), static_cast<std::uint8_t>(grey),
                             static_cast<std::uint8_t>(grey)};

            // Elliptical falloff, squared for a soft shoulder instead of a hard rim.
            // A band across the upper half, strongest in the middle; the squared
            // falloff gives it a soft shoulder instead of a hard rim.
            const double across = (x + 0.5 - kSheenCentreX) / kSheenCentreX;
            const double down = (y + 0.5 - kSheenCentreY) / kSheenHalfHeight;
            const double band = std::max(0.0, 1.0 - down * down);
            const double strength = 1.0 - (1.0 - kSheenEdgeStrength) * across * across;
            // The ground's own noise breaks the band up so it has no clean edge.
            const int grain = noise[y * kEditTileSize + x];
            const int weight =
                static_cast<int>(std::lround(band * band * strength * kSheenPeakWeight * (128 + grain) / 384.0));
            set_pixel(tile, x, y, mix(ground, kEditSheen, weight, 256));
        }
    }
    return tile;
}

// ---------------------------------------------------------------------------
// Buttons

constexpr Rgb kButtonGround{40, 39, 41};
constexpr Rgb kChevronColour{254, 191, 143};
constexpr Rgb kEllipsisColour{254, 192, 144};

constexpr int kConvertButtonWidth = 60;
constexpr int kConvertButtonHeight = 18;
constexpr int kChevronCount = 5;
constexpr double kChevronPitch = 11.0;
constexpr double kChevronHalfHeight = 5.0;
constexpr double kChevronThickness = 3.4;  // measured horizontally

// Five ">" marks read as "convert this way"; the opposite button mirrors it.
Image draw_to_address() {
    Image image = make_image(kConvertButtonWidth, kConvertButtonHeight, kButtonGround);
    const double reach = kChevronHalfHeight;  // 45-degree arms
    const double total = (kChevronCount - 1) * kChevronPitch + reach + kChevronThickness;
    const double first_left = (kConvertButtonWidth - total) / 2.0;
    const double middle = kConvertButtonHeight / 2.0;
    const double top = middle - kChevronHalfHeight;
    const double bottom = middle + kChevronHalfHeight;

    Shape chevrons;
    for (int i = 0; i < kChevronCount; ++i) {
        const double left = first_left + i * kChevronPitch;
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
    paint_shape(image, chevrons, kChevronColour);
    return image;
}

constexpr int kSelectButtonWidth = 38;
constexpr int kSelectButtonHeight = 18;
constexpr int kEllipsisDots = 6;
constexpr double kEllipsisPitch = 5.0;
constexpr double kEllipsisDotRadius = 1.25;  // on a pixel corner: a solid 2x2 dot with a faint rim
constexpr double kEllipsisCentreY = 13.0;  // low, like a text ellipsis on the baseline

Image draw_select() {
    Image image = make_image(kSelectButtonWidth, kSelectButtonHeight, kButtonGround);
    // Rounded to a whole pixel so every dot lands on the grid the same way.
    const double first_x = std::floor(kSelectButtonWidth / 2.0 - (kEllipsisDots - 1) * kEllipsisPitch / 2.0);
    Shape dots;
    for (int i = 0; i < kEllipsisDots; ++i) {
        dots.push_back(disc(Vec2{first_x + i * kEllipsisPitch, kEllipsisCentreY}, kEllipsisDotRadius));
    }
    paint_shape(image, dots, kEllipsisColour);
    return image;
}

constexpr int kCaptionButtonSize = 16;
constexpr Rgb kCaptionGround{88, 88, 79};
constexpr Rgb kCloseColour{239, 239, 138};
constexpr Rgb kMinimizeColour{254, 254, 144};
constexpr double kCloseInset = 2.5;
constexpr double kCloseHalfWidth = 1.0;
constexpr double kMinimizeInset = 3.0;
constexpr double kMinimizeHalfHeight = 1.0;

Image draw_close() {
    Image image = make_image(kCaptionButtonSize, kCaptionButtonSize, kCaptionGround);
    const double near = kCloseInset;
    const double far = kCaptionButtonSize - kCloseInset;
    const Shape cross{stroke({near, near}, {far, far}, kCloseHalfWidth),
                      stroke({far, near}, {near, far}, kCloseHalfWidth)};
    paint_shape(image, cross, kCloseColour);
    return image;
}

Image draw_minimize() {
    Image image = make_image(kCaptionButtonSize, kCaptionButtonSize, kCaptionGround);
    const double middle = kCaptionButtonSize / 2.0;
    const Shape bar{stroke({kMinimizeInset, middle}, {kCaptionButtonSize - kMinimizeInset, middle},
                           kMinimizeHalfHeight)};
    paint_shape(image, bar, kMinimizeColour);
    return image;
}

// ---------------------------------------------------------------------------
// Title banner, lettered with a built-in 5x7 font. Pixels are set, never
// blended, so the banner holds exactly two colours.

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

// Only the characters the banner uses. None of them descends below the
// baseline, so 7 rows are enough.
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

const Glyph& find_glyph(char character) {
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
InkColumns ink_columns(const Glyph& glyph) {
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

int glyph_advance(char character) {
    if (character == ' ') {
        return kSpaceWidth;
    }
    const InkColumns columns = ink_columns(find_glyph(character));
    return columns.last - columns.first + 1;
}

int text_width(const std::string& text, int scale) {
    int width = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        width += glyph_advance(text[i]) + (i + 1 < text.size() ? kLetterGap : 0);
    }
    return width * scale;
}

// Draws text with its top-left at (left, top); returns the x after the text.
int draw_text(Image& image, const std::string& text, int left, int top, int scale) {
    int x = left;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char character = text[i];
        if (character != ' ') {
            const Glyph& glyph = find_glyph(character);
            const InkColumns columns = ink_columns(glyph);
            for (int r = 0; r < kGlyphRows; ++r) {
                for (int c = columns.first; c <= columns.last; ++c) {
                    if (glyph.rows[r][c] != '#') {
                        continue;
                    }
                    for (int sy = 0; sy < scale; ++sy) {
                        for (int sx = 0; sx < scale; ++sx) {
                            set_pixel(image, x + (c - columns.first) * scale + sx, top + r * scale + sy, kBannerInk);
                        }
                    }
                }
            }
        }
        x += (glyph_advance(character) + (i + 1 < text.size() ? kLetterGap : 0)) * scale;
    }
    return x;
}

Image draw_banner() {
    Image image = make_image(kBannerWidth, kBannerHeight, kBannerGround);
    const int title_width = text_width(kTitleText, kTitleScale);
    const int subtitle_width = text_width(kSubtitleText, kSubtitleScale);
    const int total = title_width + kTitleSubtitleGap + subtitle_width;
    if (total > kBannerWidth) {
        throw std::logic_error("banner lettering does not fit");
    }
    const int title_height = kGlyphRows * kTitleScale;
    const int title_top = (kBannerHeight - title_height) / 2;
    // The subtitle shares the title's baseline, as set type would.
    const int subtitle_top = title_top + title_height - kGlyphRows * kSubtitleScale;

    const int left = (kBannerWidth - total) / 2;
    const int title_end = draw_text(image, kTitleText, left, title_top, kTitleScale);
    draw_text(image, kSubtitleText, title_end + kTitleSubtitleGap, subtitle_top, kSubtitleScale);
    return image;
}

// ---------------------------------------------------------------------------
// Application icon: three green arrows chasing each other round a triangle,
// a picture of converting back and forth between offsets and addresses.

constexpr Rgb kArrowLight{128, 230, 96};
constexpr Rgb kArrowDark{24, 150, 40};
constexpr Rgb kArrowOutline{8, 84, 24};
constexpr double kIconMargin = 0.5;  // pixels kept clear round the edge
constexpr double kRadiusStep = 0.05;  // pixels; fine enough for a snug fit

// Stroke sizes in pixels per icon size: small icons need relatively heavier
// strokes and fewer details to stay readable.
struct ArrowStyle {
    int size;
    double shaft_half_width;
    double head_half_width;
    double head_length;
    double tip_gap;   // clearance between a tip and the corner it points at
    double tail_gap;  // clearance between a corner and the tail leaving it
    double outline_width;
};

constexpr ArrowStyle kArrowStyles[] = {
    {16, 1.0, 3.0, 3.4, 2.2, -0.5, 0.5},
    {32, 2.0, 5.2, 6.4, 3.4, -1.0, 1.0},
    {48, 3.0, 7.6, 9.4, 5.0, -1.5, 1.4},
};

const ArrowStyle& arrow_style(int size) {
    for (const ArrowStyle& style : kArrowStyles) {
        if (style.size == size) {
            return style;
        }
    }
    throw std::invalid_argument("no arrow style for this icon size");
}

// Three arrows on the sides of an equilateral triangle round the origin,
// apex up; each runs clockwise and points at the next corner.
Shape triangle_arrows(const ArrowStyle& style, double radius) {
    constexpr double kPi = 3.14159265358979323846;
    Vec2 corners[3];
    for (int i = 0; i < 3; ++i) {
        // Apex first, then clockwise on screen (y grows downwards).
        const double angle = -kPi / 2.0 + i * 2.0 * kPi / 3.0;
        corners[i] = Vec2{radius * std::cos(angle), radius * std::sin(angle)};
    }

    Shape arrows;
    for (int i = 0; i < 3; ++i) {
        const Vec2 from = corners[i];
        const Vec2 to = corners[(i + 1) % 3];
        const Vec2 along = normalised(to - from);
        const Vec2 across = perpendicular(along);
        const Vec2 tail = from + along * style.tail_gap;
        const Vec2 tip = to - along * style.tip_gap;
        const Vec2 head_base = tip - along * style.head_length;
        arrows.push_back(stroke(tail, head_base + along * 0.5, style.shaft_half_width));  // overlap avoids a seam
        arrows.push_back(ConvexPolygon{head_base + across * style.head_half_width, tip,
                                       head_base - across * style.head_half_width});
    }
    return arrows;
}

struct Bounds {
    Vec2 low;
    Vec2 high;
};

Bounds shape_bounds(const Shape& shape) {
    Bounds bounds{{1e9, 1e9}, {-1e9, -1e9}};
    for (const ConvexPolygon& polygon : shape) {
        for (const Vec2 corner : polygon) {
            bounds.low = Vec2{std::min(bounds.low.x, corner.x), std::min(bounds.low.y, corner.y)};
            bounds.high = Vec2{std::max(bounds.high.x, corner.x), std::max(bounds.high.y, corner.y)};
        }
    }
    return bounds;
}

Shape translated(const Shape& shape, Vec2 offset) {
    Shape moved = shape;
    for (ConvexPolygon& polygon : moved) {
        for (Vec2& corner : polygon) {
            corner = corner + offset;
        }
    }
    return moved;
}

// The largest triangle whose arrows, heads included, fit inside the icon.
// Heads stick out past the sides, so the fit is found by shrinking rather than
// by formula. The triangle is centred across the icon and its base is put on
// a pixel boundary, so the long bottom shaft rasterises as whole rows.
Shape fitted_arrows(const ArrowStyle& style) {
    const double size = style.size;
    const double room = size - 2.0 * kIconMargin;
    for (double radius = size / 2.0; radius > 0.0; radius -= kRadiusStep) {
        const Shape arrows = triangle_arrows(style, radius);
        const Bounds bounds = shape_bounds(arrows);
        if (bounds.high.x - bounds.low.x > room || bounds.high.y - bounds.low.y > room) {
            continue;
        }
        const double base = radius / 2.0;  // the base lies half the circumradius below the centre
        const double centred_top = (size - (bounds.high.y - bounds.low.y)) / 2.0;
        const double base_row = std::round(centred_top - bounds.low.y + base);
        const double shift_y = std::min(base_row - base, size - kIconMargin - bounds.high.y);
        const double shift_x = std::clamp(size / 2.0, kIconMargin - bounds.low.x, size - kIconMargin - bounds.high.x);
        return translated(arrows, Vec2{shift_x, std::max(shift_y, kIconMargin - bounds.low.y)});
    }
    throw std::logic_error("arrows do not fit the icon");
}

IconImage draw_icon(int size, std::uint16_t bits_per_pixel) {
    const ArrowStyle& style = arrow_style(size);
    const Shape arrows = fitted_arrows(style);
    IconImage icon{make_image(size, size, Rgb{0, 0, 0}), std::vector<bool>(static_cast<std::size_t>(size) * size, true),
                   bits_per_pixel};
    for (int y = 0; y < size; ++y) {
        // Lit from above: a vertical gradient gives the arrows some body.
        const Rgb fill = mix(kArrowLight, kArrowDark, y, size - 1);
        for (int x = 0; x < size; ++x) {
            const int covered = covered_samples(arrows, x, y, 0.0);
            // The mask is 1-bit, so a pixel is either in or out; half coverage
            // decides, which keeps edges from fringing against the desktop.
            if (covered * 2 < kSamplesPerPixel) {
                continue;
            }
            const int inner = style.outline_width > 0.0 ? covered_samples(arrows, x, y, style.outline_width) : covered;
            icon.transparent[pixel_index(icon.picture, x, y)] = false;
            set_pixel(icon.picture, x, y, mix(kArrowOutline, fill, inner, covered));
        }
    }
    return icon;
}

// ---------------------------------------------------------------------------
// Output

std::string join_path(const std::string& directory, const std::string& name) {
    if (directory.empty()) {
        return name;
    }
    const char last = directory.back();
    return last == '/' || last == '\\' ? directory + name : directory + "/" + name;
}

void write_file(const std::string& directory, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = join_path(directory, name);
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
        std::cerr << "usage: draw_art <output-directory>\n";
        return 2;
    }
    const std::string directory = argv[1];
    try {
        write_file(directory, "edit_pattern.bmp", encode_bmp(draw_edit_pattern()));
        const Image to_address = draw_to_address();
        write_file(directory, "to_address.bmp", encode_bmp(to_address));
        write_file(directory, "to_offset.bmp", encode_bmp(mirror_horizontally(to_address)));
        write_file(directory, "select.bmp", encode_bmp(draw_select()));
        write_file(directory, "close.bmp", encode_bmp(draw_close()));
        write_file(directory, "minimize.bmp", encode_bmp(draw_minimize()));
        write_file(directory, "banner.bmp", encode_bmp(draw_banner()));
        // Windows picks the 8-bit 16x16 image on low-colour displays and the
        // true-colour ones elsewhere, so both small variants are kept.
        write_file(directory, "main.ico",
                   encode_icon({draw_icon(16, kPaletteBits), draw_icon(16, kTrueColourBits),
                                draw_icon(32, kTrueColourBits), draw_icon(48, kTrueColourBits)}));
    } catch (const std::exception& error) {
        std::cerr << "draw_art: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
