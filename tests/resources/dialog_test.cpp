// The main dialog's template as the built program carries it, read field by field from the
// DLGTEMPLATEEX and its items and compared with the layout the skin and the dialog procedure rely on.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "res/resource_ids.h"
#include "tests/resources/resource_formats.h"
#include "tests/support/windows/built_program.h"

namespace {

constexpr uint32_t kStaticId = 0xFFFFFFFF;  // -1 as the DWORD id of an extended item

struct ExpectedControl {
  uint32_t id;
  const wchar_t* window_class;
  const wchar_t* text;    // nullptr when the text is a resource ordinal
  uint16_t text_ordinal;  // the icon a static shows
  int16_t x, y, cx, cy;
  uint32_t style;
  uint32_t ex_style;
};

// In template order: the order the dialog manager creates them in, and so the tab order.
const ExpectedControl kControls[] = {
    {IDC_SELECT, L"BUTTON", L"\u9009\u62e9..", 0, 163, 27, 28, 13, 0x50018080, 0},
    {IDC_RAW_OFFSET, L"EDIT", L"", 0, 5, 77, 62, 14, 0x50810089, WS_EX_TRANSPARENT},
    {IDC_TO_ADDRESS, L"BUTTON", L">>>", 0, 78, 69, 42, 13, 0x50018080, 0},
    {IDC_MEMORY_ADDRESS, L"EDIT", L"", 0, 131, 76, 62, 14, 0x50810089, WS_EX_TRANSPARENT},
    {IDC_TO_OFFSET, L"BUTTON", L"<<<", 0, 78, 85, 42, 13, 0x50018080, 0},
    {IDC_FILE_PATH, L"EDIT", L"", 0, 5, 27, 155, 14, 0x50810880, WS_EX_TRANSPARENT},
    {IDC_HOME_PAGE, L"BUTTON", L"Button1", 0, 23, 1, 152, 14, 0x50018080, 0},
    // 选择一个文件来进行偏移量计算(支持拖曳):
    {kStaticId, L"STATIC",
     L"\u9009\u62e9\u4e00\u4e2a\u6587\u4ef6\u6765\u8fdb\u884c\u504f\u79fb\u91cf\u8ba1\u7b97"
     L"(\u652f\u6301\u62d6\u66f3):",
     0, 22, 17, 157, 8, 0x50020000, 0},
    // 文件偏移 / 内存地址
    {kStaticId, L"STATIC", L"\u6587\u4ef6\u504f\u79fb\r\nRawOffset", 0, 0, 53, 62, 18, 0x50020001, 0},
    {kStaticId, L"STATIC", L"\u5185\u5b58\u5730\u5740\r\nImageBase + RVA", 0, 132, 53, 62, 18, 0x50020001, 0},
    {kStaticId, L"BUTTON", L"", 0, 71, 55, 56, 53, 0x50000007, 0},
    {IDC_CLOSE, L"BUTTON", L"Button1", 0, 187, 1, 7, 8, 0x50018080, 0},
    {IDC_MINIMIZE, L"BUTTON", L"Button1", 0, 179, 1, 7, 8, 0x50018080, 0},
    {kStaticId, L"STATIC", nullptr, IDI_MAIN, 0, 0, 21, 21, 0x50000003, WS_EX_TRANSPARENT},
};

class MainDialogTemplate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ProgramResource(RT_DIALOG, IDD_MAIN, &bytes_));
    dialog_ = ParseDialogTemplateEx(bytes_);
  }

  std::vector<uint8_t> bytes_;
  DialogTemplateEx dialog_;
};

TEST_F(MainDialogTemplate, HeaderIsABorderlessPopupWithItsFont) {
  EXPECT_EQ(dialog_.version, 1);
  EXPECT_EQ(dialog_.signature, 0xFFFF);
  EXPECT_EQ(dialog_.help_id, 0u);
  EXPECT_EQ(dialog_.ex_style, 0u);
  EXPECT_EQ(Hex32(dialog_.style), Hex32(WS_POPUP | DS_SETFONT));
  EXPECT_EQ(Hex32(dialog_.style), "0x80000040");
  EXPECT_EQ(dialog_.item_count, 14);
  EXPECT_EQ(dialog_.x, 0);
  EXPECT_EQ(dialog_.y, 0);
  EXPECT_EQ(dialog_.cx, 198);
  EXPECT_EQ(dialog_.cy, 114);
  EXPECT_EQ(dialog_.menu.kind, NameOrOrdinal::Kind::kNone) << "the dialog has a menu";
  EXPECT_EQ(dialog_.window_class.kind, NameOrOrdinal::Kind::kNone) << "the dialog has a class of its own";
  EXPECT_EQ(dialog_.title, L"");
  ASSERT_TRUE(dialog_.has_font);
  EXPECT_EQ(dialog_.point_size, 9);
  EXPECT_EQ(dialog_.weight, 0);
  EXPECT_EQ(dialog_.italic, 0);
  EXPECT_EQ(dialog_.charset, 1);                 // DEFAULT_CHARSET
  EXPECT_EQ(dialog_.typeface, L"\u5b8b\u4f53");  // 宋体
}

TEST_F(MainDialogTemplate, NothingFollowsTheLastControl) {
  ASSERT_LE(dialog_.end_offset, bytes_.size());
  const size_t padding = bytes_.size() - dialog_.end_offset;
  EXPECT_LT(padding, 4u) << "bytes after the last control";
  for (size_t i = dialog_.end_offset; i < bytes_.size(); ++i) {
    EXPECT_EQ(bytes_[i], 0) << "at offset " << i;
  }
}

TEST_F(MainDialogTemplate, ControlsAreExactlyTheLayoutInOrder) {
  ASSERT_EQ(dialog_.items.size(), std::size(kControls));
  for (size_t i = 0; i < std::size(kControls); ++i) {
    const ExpectedControl& expected = kControls[i];
    const DialogItem& item = dialog_.items[i];
    SCOPED_TRACE("control #" + std::to_string(i + 1) + ", id " +
                 std::to_string(static_cast<int>(expected.id)));
    EXPECT_EQ(item.id, expected.id);
    EXPECT_NE(item.window_class.kind, NameOrOrdinal::Kind::kNone);
    EXPECT_EQ(ClassName(item.window_class), expected.window_class);
    if (expected.text != nullptr) {
      // An empty text may be written as an empty string or as the 0x0000 of no text: the same thing.
      EXPECT_NE(item.text.kind, NameOrOrdinal::Kind::kOrdinal) << "the text is an ordinal";
      EXPECT_EQ(item.text.text, expected.text);
    } else {
      EXPECT_EQ(item.text.kind, NameOrOrdinal::Kind::kOrdinal) << "the icon is not named by its ordinal";
      EXPECT_EQ(item.text.ordinal, expected.text_ordinal);
    }
    EXPECT_EQ(item.x, expected.x);
    EXPECT_EQ(item.y, expected.y);
    EXPECT_EQ(item.cx, expected.cx);
    EXPECT_EQ(item.cy, expected.cy);
    EXPECT_EQ(Hex32(item.style), Hex32(expected.style));
    EXPECT_EQ(Hex32(item.ex_style), Hex32(expected.ex_style));
    EXPECT_EQ(item.help_id, 0u);
    EXPECT_EQ(item.extra_count, 0) << "creation data";
  }
}

TEST_F(MainDialogTemplate, UsesNoReservedIdsOrDefaultButtons) {
  // The dialog uses no id 1008, and neither IDOK nor IDCANCEL: those would make Enter and Esc act on the
  // dialog by themselves.
  const std::set<uint32_t> absent = {1008, IDOK, IDCANCEL};
  for (const DialogItem& item : dialog_.items) {
    EXPECT_EQ(absent.count(item.id), 0u) << "a control has id " << item.id;
    if (ClassName(item.window_class) == L"BUTTON") {
      EXPECT_NE(item.style & BS_TYPEMASK, static_cast<uint32_t>(BS_DEFPUSHBUTTON))
          << "button " << static_cast<int>(item.id) << " is a default push button";
    }
  }
}

}  // namespace
