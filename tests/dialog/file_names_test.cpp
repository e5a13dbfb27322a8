// Any file name and long paths through the real dialog's two intakes: names outside the code page load
// and show exactly, a dropped path past MAX_PATH loads and reaches CreateFileW in the extended form that
// Windows needs for it (Wine opens it in the plain form too), and an Open dialog that fails says so.
#include <windows.h>

#include <commdlg.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/image_loading.h"
#include "res/resource_ids.h"
#include "tests/dialog/dialog_driver.h"
#include "tests/support/gbk_texts.h"
#include "tests/support/pe_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/windows/import_redirect.h"
#include "ui/windows_platform.h"

namespace {

WindowsPlatform g_platformForNames;

// The program's calls of GetOpenFileNameW and CommDlgExtendedError go through stand-ins that record the
// record the dialog gets and, when told, make the dialog fail with an error of comdlg32's.
using GetOpenFileNameWFn = BOOL(WINAPI*)(OPENFILENAMEW*);
using CommDlgExtendedErrorFn = DWORD(WINAPI*)();
GetOpenFileNameWFn g_realGetOpenFileNameW = nullptr;
CommDlgExtendedErrorFn g_realCommDlgExtendedError = nullptr;

struct SeenRecord {
  DWORD structSize;
  HWND owner;
  std::wstring filter;  // every zero included, the two that end it too
  std::wstring initialName;
  DWORD maxFile;
  DWORD flags;
};

std::vector<SeenRecord> g_seenRecords;
DWORD g_failWithError = 0;  // 0: the real dialog runs

// The exe's calls of CreateFileW go through a stand-in that writes down the name each call hands over.
using CreateFileWFn = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
CreateFileWFn g_realCreateFileW = nullptr;
std::vector<std::wstring> g_createFileNames;

HANDLE WINAPI RecordingCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                   DWORD disposition, DWORD flags, HANDLE templateFile) {
  g_createFileNames.push_back(name);
  return g_realCreateFileW(name, access, share, security, disposition, flags, templateFile);
}

BOOL WINAPI RecordingGetOpenFileNameW(OPENFILENAMEW* record) {
  SeenRecord seen = {record->lStructSize, record->hwndOwner, L"",
                     record->lpstrFile,   record->nMaxFile,  record->Flags};
  const wchar_t* c = record->lpstrFilter;
  for (; c[0] != L'\0' || c[1] != L'\0'; ++c) {
    seen.filter += *c;
  }
  seen.filter.append(2, L'\0');
  g_seenRecords.push_back(seen);
  return g_failWithError != 0 ? FALSE : g_realGetOpenFileNameW(record);
}

DWORD WINAPI FailingCommDlgExtendedError() {
  return g_failWithError != 0 ? g_failWithError : g_realCommDlgExtendedError();
}

void InstallStandIns() {
  if (g_realGetOpenFileNameW != nullptr) {
    return;
  }
  const ImportRedirect redirects[] = {
      {"comdlg32.dll", "GetOpenFileNameW", reinterpret_cast<void**>(&g_realGetOpenFileNameW),
       reinterpret_cast<void*>(RecordingGetOpenFileNameW)},
      {"comdlg32.dll", "CommDlgExtendedError", reinterpret_cast<void**>(&g_realCommDlgExtendedError),
       reinterpret_cast<void*>(FailingCommDlgExtendedError)},
      {"kernel32.dll", "CreateFileW", reinterpret_cast<void**>(&g_realCreateFileW),
       reinterpret_cast<void*>(RecordingCreateFileW)},
  };
  RedirectImports(redirects, sizeof redirects / sizeof redirects[0]);
}

class FileNamesTest : public ::testing::Test {
 protected:
  TempFolder folder;

  void SetUp() override {
    ASSERT_TRUE(folder.Made()) << "no temporary folder could be made";
    GetCurrentDirectoryW(MAX_PATH + 1, previousFolder);
    g_platform = &g_platformForNames;
    InstallStandIns();
    ASSERT_NE(g_realGetOpenFileNameW, nullptr) << "the program's GetOpenFileNameW import was not found";
    ASSERT_NE(g_realCreateFileW, nullptr) << "the program's CreateFileW import was not found";
    g_seenRecords.clear();
    g_failWithError = 0;
    TakeCaughtBoxes();
    AnswerOpenDialogWith("");
  }
  void TearDown() override {
    g_failWithError = 0;
    ReleaseImage();
    // The Open dialog made the chosen file's folder the current one; the folder can only go once it is not.
    SetCurrentDirectoryW(previousFolder);
  }

 private:
  wchar_t previousFolder[MAX_PATH + 1] = {};
};

struct NamedFile {
  const char* what;
  std::wstring name;
};

const NamedFile kNames[] = {
    {"Korean", L"한국어.exe"},
    {"an emoji, a surrogate pair", L"\U0001F600 smile.exe"},
    {"Chinese", L"示例程序.exe"},
    {"plain ASCII", L"sample.exe"},
};

enum class Intake { Drop, OpenDialog };

const char* NameOf(Intake intake) {
  return intake == Intake::Drop ? "drop" : "Open dialog";
}

void TakeIn(HWND dialog, Intake intake, const std::wstring& path) {
  if (intake == Intake::Drop) {
    DropWideFiles(dialog, {path});
  } else {
    AnswerOpenDialogWithWide(path);
    ClickButton(dialog, IDC_SELECT);
    AnswerOpenDialogWith("");
  }
}

// Converts 400 with the loaded sample image: its first section starts at raw offset 0x400, RVA 0x1000.
void ExpectTheSampleConverts(HWND dialog, const std::string& context) {
  SetDlgItemTextA(dialog, IDC_MEMORY_ADDRESS, "");
  SetDlgItemTextA(dialog, IDC_RAW_OFFSET, "400");
  ClickButton(dialog, IDC_TO_ADDRESS);
  EXPECT_TRUE(TakeCaughtBoxes().empty()) << context;
  EXPECT_EQ(ItemText(dialog, IDC_MEMORY_ADDRESS), "00401000") << context;
}

TEST_F(FileNamesTest, EveryNameLoadsConvertsAndShowsExactlyThroughBothIntakes) {
  ASSERT_EQ(kNames[1].name.size(), 2u + 10u) << "the emoji must take two UTF-16 units";
  std::vector<std::wstring> paths;
  for (const NamedFile& named : kNames) {
    paths.push_back(folder.Write(named.name, BuildPe(SampleLayout())));
    ASSERT_FALSE(paths.back().empty()) << named.what;
  }
  for (Intake intake : {Intake::Drop, Intake::OpenDialog}) {
    RunMainDialog([&](HWND dialog) {
      for (size_t i = 0; i < paths.size(); ++i) {
        const std::string context = std::string(NameOf(intake)) + ", " + kNames[i].what;
        TakeIn(dialog, intake, paths[i]);
        EXPECT_TRUE(TakeCaughtBoxes().empty()) << context;
        EXPECT_EQ(ItemTextWide(dialog, IDC_FILE_PATH), paths[i]) << context;
        ExpectTheSampleConverts(dialog, context);
      }
    });
  }
}

TEST_F(FileNamesTest, ADroppedPathLongerThanMaxPathLoads) {
  const std::wstring relative = std::wstring(150, L'd') + L"\\" + std::wstring(120, L'f') + L"한국어.exe";
  const std::wstring path = folder.Write(relative, BuildPe(SampleLayout()));
  ASSERT_FALSE(path.empty());
  ASSERT_GT(path.size(), static_cast<size_t>(MAX_PATH));
  RunMainDialog([&](HWND dialog) {
    DropWideFiles(dialog, {path});
    EXPECT_TRUE(TakeCaughtBoxes().empty());
    EXPECT_EQ(ItemTextWide(dialog, IDC_FILE_PATH), path);
    ExpectTheSampleConverts(dialog, "a long path");
  });
}

struct DroppedPath {
  const char* what;
  size_t length;  // of the whole path, in UTF-16 units
  std::wstring nameEnd;
  bool extendedForm;  // whether CreateFileW gets it as "\\?\" and the path
};

// The name, relative to a folder of folderLength units, that gives a full path of exactly length units: two
// folders of padding, so that no name on the way is longer than a file system takes, then the name's end.
std::wstring NameGivingLength(size_t folderLength, size_t length, const std::wstring& nameEnd) {
  const size_t padding = length - folderLength - 2 - nameEnd.size();
  return std::wstring(padding / 2, L'd') + L"\\" + std::wstring(padding - padding / 2, L'f') + nameEnd;
}

TEST_F(FileNamesTest, ADroppedPathReachesCreateFileWInTheFormWindowsTakes) {
  // The plain form takes MAX_PATH characters with the terminating zero.
  constexpr size_t kLongestPlain = MAX_PATH - 1;
  const DroppedPath cases[] = {
      {"a short path", 100, L"sample.exe", false},
      {"the longest plain path", kLongestPlain, L"sample.exe", false},
      {"one unit longer", kLongestPlain + 1, L"sample.exe", true},
      {"a long path with Korean in its name", 400, L"한국어.exe", true},
  };
  ASSERT_LT(folder.WidePath().size() + 20, cases[0].length) << "the temporary folder's path is too long";
  std::vector<std::wstring> paths;
  for (const DroppedPath& dropped : cases) {
    paths.push_back(folder.Write(NameGivingLength(folder.WidePath().size(), dropped.length, dropped.nameEnd),
                                 BuildPe(SampleLayout())));
    ASSERT_EQ(paths.back().size(), dropped.length) << dropped.what;
  }
  RunMainDialog([&](HWND dialog) {
    for (size_t i = 0; i < paths.size(); ++i) {
      g_createFileNames.clear();
      DropWideFiles(dialog, {paths[i]});
      const std::wstring expected = cases[i].extendedForm ? L"\\\\?\\" + paths[i] : paths[i];
      EXPECT_EQ(g_createFileNames, std::vector<std::wstring>{expected}) << cases[i].what;
      EXPECT_TRUE(TakeCaughtBoxes().empty()) << cases[i].what;
      EXPECT_EQ(ItemTextWide(dialog, IDC_FILE_PATH), paths[i]) << cases[i].what;
      ExpectTheSampleConverts(dialog, cases[i].what);
    }
  });
}

TEST_F(FileNamesTest, TheOpenDialogGetsTheFilterAndABufferForTheLongestPath) {
  RunMainDialog([&](HWND dialog) {
    // The program's GBK filter texts, each pair's zeros and the one more zero that ends the list.
    constexpr wchar_t kWideFilter[] = L"EXE 文件\0*.exe\0DLL 文件\0*.dll\0所有PE类型文件\0*.*\0";
    ClickButton(dialog, IDC_SELECT);  // answered with cancel
    ASSERT_EQ(g_seenRecords.size(), 1u);
    const SeenRecord& seen = g_seenRecords[0];
    EXPECT_EQ(seen.structSize, 88u);
    EXPECT_EQ(seen.owner, dialog);
    EXPECT_EQ(seen.filter, std::wstring(kWideFilter, sizeof kWideFilter / sizeof kWideFilter[0]));
    EXPECT_EQ(seen.initialName, L"");
    EXPECT_EQ(seen.maxFile, 32768u);
    EXPECT_EQ(seen.flags, static_cast<DWORD>(OFN_FILEMUSTEXIST));
    EXPECT_TRUE(TakeCaughtBoxes().empty()) << "a cancel shows nothing";
  });
}

TEST_F(FileNamesTest, AnOpenDialogThatFailsSaysSoAndChangesNothing) {
  const std::wstring path = folder.Write(L"sample.exe", BuildPe(SampleLayout()));
  const DWORD errors[] = {CDERR_DIALOGFAILURE, CDERR_MEMALLOCFAILURE, FNERR_BUFFERTOOSMALL,
                          FNERR_INVALIDFILENAME};
  RunMainDialog([&](HWND dialog) {
    DropWideFiles(dialog, {path});
    ASSERT_NE(g_heldImage.bytes, nullptr);
    for (DWORD error : errors) {
      g_failWithError = error;
      ClickButton(dialog, IDC_SELECT);
      g_failWithError = 0;
      const std::vector<CaughtBox> boxes = TakeCaughtBoxes();
      ASSERT_EQ(boxes.size(), 1u) << std::hex << error;
      EXPECT_EQ(boxes[0].text, ChineseText(kGbkOpenDialogFailed)) << std::hex << error;
      EXPECT_EQ(boxes[0].caption, SystemDefaultCaption()) << std::hex << error;
      EXPECT_EQ(boxes[0].icon, BoxIcon::Error) << std::hex << error;
      EXPECT_TRUE(boxes[0].ownedByDialog) << std::hex << error;
      EXPECT_EQ(ItemTextWide(dialog, IDC_FILE_PATH), path) << std::hex << error;
      ExpectTheSampleConverts(dialog, "the image held before the failed dialog");
    }
  });
}

}  // namespace
