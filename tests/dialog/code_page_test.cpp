// What the window shows whatever the system's ANSI code page (the dialog tests also run under a Western
// one): the Chinese texts of its template, and a box even when its text cannot be had in UTF-16.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/image_loading.h"
#include "res/resource_ids.h"
#include "tests/dialog/dialog_driver.h"
#include "tests/support/gbk_texts.h"
#include "tests/support/temp_folder.h"
#include "tests/support/windows/import_redirect.h"
#include "tests/support/windows/test_files.h"
#include "ui/windows_platform.h"

namespace {

WindowsPlatform g_platformForCodePages;

// The run's ANSI code page, as scripts/wine/run-under-wine.sh was asked for it, is the system's: else the
// run under a Western code page would only repeat the Chinese one.
TEST(CodePages, TheSystemHasTheCodePageOfTheRun) {
  if (!RunsUnderWine()) {
    GTEST_SKIP() << "run natively: the code page is the system's own, " << GetACP();
  }
  char asked[16] = {};
  const bool set = GetEnvironmentVariableA("PEOFFSET_CODE_PAGE", asked, sizeof asked) != 0;
  EXPECT_EQ(std::to_string(GetACP()), set ? std::string(asked) : std::string("936"));
}

// The texts of the template that the user reads, each on a control of its own.
const wchar_t* const kChineseLabels[] = {
    L"选择..",
    L"选择一个文件来进行偏移量计算(支持拖曳):",
    L"文件偏移\r\nRawOffset",
    L"内存地址\r\nImageBase + RVA",
};

TEST(CodePages, TheLabelsShowTheTemplatesChineseTexts) {
  g_platform = &g_platformForCodePages;
  RunMainDialog([&](HWND dialog) {
    std::vector<std::wstring> shown;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t text[128] = {};
      GetWindowTextW(child, text, static_cast<int>(std::size(text)));
      shown.push_back(text);
    }
    for (const wchar_t* label : kChineseLabels) {
      EXPECT_NE(std::find(shown.begin(), shown.end(), label), shown.end()) << "no control shows " << label;
    }
  });
}

// While set, the program's conversions from code page 936 fail, as they do where the system has no such
// code page.
bool g_gbkConversionFails = false;

using MultiByteToWideCharFn = int(WINAPI*)(UINT, DWORD, LPCCH, int, LPWSTR, int);
MultiByteToWideCharFn g_realMultiByteToWideChar = nullptr;

int WINAPI GbkFailingMultiByteToWideChar(UINT codePage, DWORD flags, LPCCH bytes, int length, LPWSTR wide,
                                         int chars) {
  if (g_gbkConversionFails && codePage == 936) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return g_realMultiByteToWideChar(codePage, flags, bytes, length, wide, chars);
}

TEST(CodePages, WithoutTheUtf16FormABoxStillShowsItsTextAsTheSystemReadsIt) {
  if (g_realMultiByteToWideChar == nullptr) {
    const ImportRedirect redirect = {"kernel32.dll", "MultiByteToWideChar",
                                     reinterpret_cast<void**>(&g_realMultiByteToWideChar),
                                     reinterpret_cast<void*>(GbkFailingMultiByteToWideChar)};
    RedirectImports(&redirect, 1);
  }
  ASSERT_NE(g_realMultiByteToWideChar, nullptr) << "the program's MultiByteToWideChar import was not found";
  g_platform = &g_platformForCodePages;
  TempFolder files;
  const std::string textPath = AnsiOf(files.Write("notes.txt", {'n', 'o', 't', ' ', 'P', 'E'}));
  std::vector<CaughtBox> boxes;
  int openDialogsBefore = 0;
  int openDialogsAfter = 0;
  RunMainDialog([&](HWND dialog) {
    TakeCaughtBoxes();
    openDialogsBefore = OpenDialogsSeen();
    g_gbkConversionFails = true;
    ClickButton(dialog, IDC_TO_ADDRESS);  // nothing held: a plain box without a caption
    DropFiles(dialog, {textPath});        // an error box with a caption
    ClickButton(dialog, IDC_SELECT);      // the filter cannot be had either
    g_gbkConversionFails = false;
    openDialogsAfter = OpenDialogsSeen();
    boxes = TakeCaughtBoxes();
  });
  ReleaseImage();
  // The bytes went as they are: a Chinese system reads them as the Chinese text, others as what their
  // ANSI code page makes of them.
  ASSERT_EQ(boxes.size(), 3u);
  ASSERT_FALSE(SystemDefaultCaption().empty()) << "no box of the test's own could be caught";
  EXPECT_EQ(boxes[0].text, Widen(kGbkNoImageHeld));
  EXPECT_EQ(boxes[0].caption, SystemDefaultCaption());
  EXPECT_EQ(boxes[0].icon, BoxIcon::None);
  EXPECT_EQ(boxes[1].text, Widen(kGbkNotPeFile));
  EXPECT_EQ(boxes[1].caption, Widen(kGbkCaptionOpenFailed));
  EXPECT_EQ(boxes[1].icon, BoxIcon::Error);
  EXPECT_EQ(boxes[2].text, Widen(kGbkOutOfMemory));
  EXPECT_EQ(boxes[2].icon, BoxIcon::Error);
  EXPECT_EQ(openDialogsAfter, openDialogsBefore) << "an Open dialog without its filter";
  for (const CaughtBox& box : boxes) {
    EXPECT_TRUE(box.ownedByDialog);
  }
}

}  // namespace
