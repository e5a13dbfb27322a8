// The readers the resource tests rely on, on small blocks written here: they must refuse what is
// truncated instead of reading past it, and decode what is well formed.
#include "tests/resources/resource_formats.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tests/support/resource_reader.h"

namespace {

TEST(ResourceReader, ReadsLittleEndian) {
  const std::vector<uint8_t> bytes = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF};
  ResourceReader reader(bytes);
  EXPECT_EQ(reader.U16(), 0x1234);
  EXPECT_EQ(reader.U32(), 0x12345678u);
  EXPECT_EQ(reader.I16(), -2);
  EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(ResourceReader, RefusesToReadPastTheEnd) {
  const std::vector<uint8_t> bytes = {1, 2, 3};
  ResourceReader reader(bytes);
  EXPECT_THROW(reader.U32(), std::out_of_range);
  EXPECT_EQ(reader.U16(), 0x0201);
  EXPECT_THROW(reader.U16(), std::out_of_range);
  EXPECT_THROW(reader.Seek(4), std::out_of_range);
  EXPECT_THROW(reader.Slice(2, 2), std::out_of_range);
  EXPECT_THROW(reader.U32At(0), std::out_of_range);
}

TEST(ResourceReader, RefusesAnUnterminatedString) {
  const std::vector<uint8_t> bytes = {'a', 0, 'b', 0};
  ResourceReader reader(bytes);
  EXPECT_THROW(reader.Utf16z(), std::out_of_range);
}

TEST(ResourceReader, AlignsFromTheStartOfTheBlock) {
  const std::vector<uint8_t> bytes(12);
  ResourceReader reader(bytes);
  reader.Skip(5);
  reader.AlignTo4();
  EXPECT_EQ(reader.Offset(), 8u);
  reader.AlignTo4();
  EXPECT_EQ(reader.Offset(), 8u);
}

// A DLGTEMPLATEEX with DS_SETFONT and one item whose class is the EDIT ordinal and whose text is "A".
std::vector<uint8_t> OneItemTemplate() {
  return {
      1, 0, 0xFF, 0xFF,          // dlgVer, signature
      0, 0, 0, 0,                // helpID
      0, 0, 0, 0,                // exStyle
      0x40, 0, 0, 0x80,          // style: WS_POPUP | DS_SETFONT
      1, 0,                      // cDlgItems
      1, 0, 2, 0, 30, 0, 40, 0,  // x, y, cx, cy
      0, 0,                      // no menu
      0, 0,                      // default class
      0, 0,                      // empty title
      9, 0, 0, 0, 0, 1,          // point size, weight, italic, charset
      'F', 0, 0, 0,              // typeface "F"
      // offset 42: the item starts at 44
      0, 0,                    // padding
      0, 0, 0, 0,              // helpID
      0x20, 0, 0, 0,           // exStyle
      0x80, 0, 0x81, 0x50,     // style
      5, 0, 6, 0, 7, 0, 8, 0,  // x, y, cx, cy
      0xFF, 0xFF, 0xFF, 0xFF,  // id -1
      0xFF, 0xFF, 0x81, 0,     // class: EDIT ordinal
      'A', 0, 0, 0,            // text "A"
      0, 0,                    // no creation data
  };
}

TEST(DialogTemplate, DecodesHeaderFontAndItem) {
  const DialogTemplateEx dialog = ParseDialogTemplateEx(OneItemTemplate());
  EXPECT_EQ(dialog.style, 0x80000040u);
  EXPECT_EQ(dialog.cx, 30);
  EXPECT_EQ(dialog.cy, 40);
  EXPECT_EQ(dialog.typeface, L"F");
  EXPECT_EQ(dialog.charset, 1);
  ASSERT_EQ(dialog.items.size(), 1u);
  const DialogItem& item = dialog.items[0];
  EXPECT_EQ(item.ex_style, 0x20u);
  EXPECT_EQ(item.style, 0x50810080u);
  EXPECT_EQ(item.x, 5);
  EXPECT_EQ(item.cy, 8);
  EXPECT_EQ(item.id, 0xFFFFFFFFu);
  EXPECT_EQ(ClassName(item.window_class), L"EDIT");
  EXPECT_EQ(item.text.text, L"A");
  EXPECT_EQ(dialog.end_offset, OneItemTemplate().size());
}

TEST(DialogTemplate, RefusesATruncatedItem) {
  std::vector<uint8_t> bytes = OneItemTemplate();
  bytes.resize(bytes.size() - 6);
  EXPECT_THROW(ParseDialogTemplateEx(bytes), std::out_of_range);
}

TEST(DialogTemplate, RefusesAPlainTemplate) {
  std::vector<uint8_t> bytes = OneItemTemplate();
  bytes[2] = 0;
  bytes[3] = 0;
  EXPECT_THROW(ParseDialogTemplateEx(bytes), std::runtime_error);
}

// VS_VERSIONINFO-like tree: a root with a binary value of four bytes and one text child "v" = "xy".
std::vector<uint8_t> SmallVersionTree() {
  return {
      36, 0, 4, 0, 0, 0,  // root: length 36, value 4 bytes, binary
      'R', 0, 0, 0,       // key "R"
      0, 0,               // padding to 12
      1, 2, 3, 4,         // value
      // child at 16
      20, 0, 3, 0, 1, 0,     // length 20, value 3 units, text
      'v', 0, 0, 0,          // key "v"
      0, 0,                  // padding to 28 (12 inside the child)
      'x', 0, 'y', 0, 0, 0,  // "xy"
      0, 0,                  // the child's padding, inside the root
  };
}

TEST(VersionInfo, DecodesNodesAndValues) {
  const VersionNode root = ParseVersionInfo(SmallVersionTree());
  EXPECT_EQ(root.key, L"R");
  EXPECT_EQ(root.value, (std::vector<uint8_t>{1, 2, 3, 4}));
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].key, L"v");
  EXPECT_EQ(root.children[0].text, L"xy");
}

TEST(VersionInfo, RefusesAChildLongerThanItsParent) {
  std::vector<uint8_t> bytes = SmallVersionTree();
  bytes[16] = 60;
  EXPECT_THROW(ParseVersionInfo(bytes), std::out_of_range);
}

TEST(PeHeaders, RefusesAFileWithoutSignatures) {
  EXPECT_THROW(ParsePeHeaders(std::vector<uint8_t>(64)), std::runtime_error);
  std::vector<uint8_t> mz(64);
  mz[0] = 'M';
  mz[1] = 'Z';
  mz[0x3C] = 200;  // e_lfanew past the end
  EXPECT_THROW(ParsePeHeaders(mz), std::out_of_range);
}

}  // namespace
