/*
 * Turns GDI bitmaps into rows of RGB pixels, top row first. ScreenPixels copies the area into a
 * bitmap of its own and passes that to BitmapPixels, so both share one conversion, and a failed
 * step gives an empty picture.
 */
#include "tests/support/windows/bitmap_pixels.h"

#include <cstdint>
#include <vector>

#include "tests/support/windows/owned_handle.h"

Dib24 BitmapPixels(HBITMAP bitmap) {
  Dib24 pixels;
  BITMAP size = {};
  if (bitmap == nullptr || GetObjectA(bitmap, sizeof size, &size) == 0) {
    return pixels;
  }
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = size.bmWidth;
  format.bmiHeader.biHeight = -size.bmHeight;  // top-down
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 24;
  format.bmiHeader.biCompression = BI_RGB;
  // DIB rows are padded to a multiple of four bytes: a width of 3 takes 9 bytes and a stride of
  // 12.
  const size_t stride = (static_cast<size_t>(size.bmWidth) * 3 + 3) & ~static_cast<size_t>(3);
  std::vector<uint8_t> rows(stride * size.bmHeight);
  HDC screen = GetDC(nullptr);
  const int copied = GetDIBits(screen, bitmap, 0, size.bmHeight, rows.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // A partial read is dropped while pixels is still empty.
  if (copied != size.bmHeight) {
    return pixels;
  }
  pixels.width = size.bmWidth;
  pixels.height = size.bmHeight;
  for (int y = 0; y < size.bmHeight; ++y) {
    for (int x = 0; x < size.bmWidth; ++x) {
      const uint8_t* bgr = &rows[y * stride + x * size_t{3}];
      // The bytes lie in the order blue, green, red.
      pixels.pixels.push_back(Rgb{bgr[2], bgr[1], bgr[0]});
    }
  }
  return pixels;
}

Dib24 ScreenPixels(const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) {
    return Dib24{};
  }
  HDC screen = GetDC(nullptr);
  UniqueMemoryDc copyDc(CreateCompatibleDC(screen));
  // Made from the screen's context, because a new memory context holds a monochrome bitmap and the
  // copy would lose its colours.
  UniqueBitmap copy(CreateCompatibleBitmap(screen, width, height));
  bool copied = false;
  if (copyDc.Valid() && copy.Valid()) {
    HGDIOBJ previous = SelectObject(copyDc.Get(), copy.Get());
    copied = BitBlt(copyDc.Get(), 0, 0, width, height, screen, area.left, area.top, SRCCOPY) != 0;
    // GetDIBits wants the bitmap selected into no device context.
    SelectObject(copyDc.Get(), previous);
  }
  ReleaseDC(nullptr, screen);
  return copied ? BitmapPixels(copy.Get()) : Dib24{};
}
