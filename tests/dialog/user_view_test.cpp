// What the user gets from the real window, looked at where the user meets it: the shell's drops reach it
// and each drop's memory is given back, every picture button and the taskbar icon show the art drawn for
// them (read from the art files by name), and the Open dialog lists each file type's files and answers a
// name that names no file itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "engine/image_loading.h"
#include "res/resource_ids.h"
#include "tests/dialog/dialog_driver.h"
#include "tests/support/art_files.h"
#include "tests/support/gbk_texts.h"
#include "tests/support/pe_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/windows/committed_art.h"
#include "tests/support/windows/test_files.h"
#include "ui/windows_platform.h"

namespace {

WindowsPlatform g_platformForUserView;

class UserViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_platform = &g_platformForUserView;
    TakeCaughtBoxes();
    AnswerOpenDialogWith("");
  }
  void TearDown() override {
    WhileOpenDialogShows(nullptr);  // steps no Open dialog took must not answer another test's
    ReleaseImage();
  }
};

TEST_F(UserViewTest, TheShellMayDropFilesOnTheWindow) {
  RunMainDialog([&](HWND dialog) {
    // The shell sends WM_DROPFILES only to a window with this style; without it a drop does nothing.
    EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0) << "the window refuses drops";
  });
}

TEST_F(UserViewTest, EveryDropIsFinishedSoItsMemoryIsFreed) {
  TempFolder files;
  const std::string sample = AnsiOf(files.Write("sample.exe", BuildPe(SampleLayout())));
  const std::string text = AnsiOf(files.Write("notes.txt", {'t', 'e', 'x', 't'}));
  // A load, a failed load, a drop of two names, and a folder the load cannot open; ANSI names.
  const std::vector<std::vector<std::string>> drops = {
      {sample}, {text}, {sample, text}, {AnsiOf(files.Path())}};
  RunMainDialog([&](HWND dialog) {
    for (const std::vector<std::string>& names : drops) {
      HGLOBAL drop = MakeDrop(names);
      SendMessageA(dialog, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
      // A freed block's handle is no longer a handle (checked under Wine 8; a live one gives its lock
      // count). Were the handle handed to a new block in between, this would fail, never wrongly pass.
      EXPECT_EQ(GlobalFlags(drop), static_cast<UINT>(GMEM_INVALID_HANDLE))
          << "the drop of " << names[0] << " still holds its memory: DragFinish never ran";
      TakeCaughtBoxes();
    }
  });
}

TEST_F(UserViewTest, EveryPictureButtonShowsTheArtDrawnForIt) {
  // Read before the dialog runs: a missing art file then fails the test instead of throwing through the
  // dialog's message loop.
  std::vector<Dib24> drawn;
  for (const ButtonArt& art : kButtonArt) {
    drawn.push_back(ParseBmpFile(ArtFile(art.artFile)));
  }
  RunMainDialog([&](HWND dialog) {
    for (size_t i = 0; i < std::size(kButtonArt); ++i) {
      SCOPED_TRACE(::testing::PrintToString(kButtonArt[i]));
      HBITMAP picture = reinterpret_cast<HBITMAP>(
          SendDlgItemMessageA(dialog, kButtonArt[i].controlId, BM_GETIMAGE, IMAGE_BITMAP, 0));
      ASSERT_NE(picture, nullptr) << "the button shows no picture";
      const Dib24 shown = BitmapPixels(picture);
      EXPECT_EQ(shown.width, drawn[i].width);
      EXPECT_EQ(shown.height, drawn[i].height);
      EXPECT_EQ(DifferentPixels(shown, drawn[i]), 0u);
    }
  });
}

// The chevrons' light orange; their edges are a darker orange.
constexpr Rgb kChevronOrange{254, 191, 143};

// The mean column of the light orange in a row, or -1 when the row has none.
double MeanOrangeColumn(const Dib24& picture, int row) {
  double sum = 0;
  int count = 0;
  for (int x = 0; x < picture.width; ++x) {
    if (picture.At(x, row) == kChevronOrange) {
      sum += x;
      ++count;
    }
  }
  return count != 0 ? sum / count : -1;
}

enum class Pointing { Left, Right, Unclear };

void PrintTo(Pointing pointing, std::ostream* os) {
  *os << (pointing == Pointing::Left ? "left" : pointing == Pointing::Right ? "right" : "unclear");
}

// A chevron's tip, in its middle row, lies beyond its arms, in its top row, on the side it points to.
Pointing PointingOf(const Dib24& picture) {
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < picture.height; ++y) {
    if (MeanOrangeColumn(picture, y) >= 0) {
      bottom = y;
      top = top < 0 ? y : top;
    }
  }
  const double tip = top >= 0 ? MeanOrangeColumn(picture, (top + bottom) / 2) : 0;
  const double arm = top >= 0 ? MeanOrangeColumn(picture, top) : 0;
  return tip > arm ? Pointing::Right : tip < arm ? Pointing::Left : Pointing::Unclear;
}

HWND ChildWithText(HWND dialog, const std::string& text) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    char own[64] = {};
    GetWindowTextA(child, own, sizeof own);
    if (own == text) {
      return child;
    }
  }
  return nullptr;
}

TEST_F(UserViewTest, TheRightPointingArrowIsOnTheButtonLabelledForIt) {
  const struct {
    const char* label;
    Pointing pointing;
  } arrows[] = {{">>>", Pointing::Right}, {"<<<", Pointing::Left}};
  RunMainDialog([&](HWND dialog) {
    for (const auto& arrow : arrows) {
      HWND button = ChildWithText(dialog, arrow.label);
      ASSERT_NE(button, nullptr) << arrow.label;
      const Dib24 shown =
          BitmapPixels(reinterpret_cast<HBITMAP>(SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0)));
      EXPECT_EQ(PointingOf(shown), arrow.pointing) << "the chevrons on " << arrow.label;
    }
  });
}

TEST_F(UserViewTest, TheTaskbarShowsTheProgramsIcon) {
  // LoadIcon gives the image of the system's large-icon size, 32 x 32 by default.
  const IconImage drawn = ParseIcoImage(ArtFile("main.ico"), GetSystemMetrics(SM_CXICON));
  RunMainDialog([&](HWND dialog) {
    HICON icon = reinterpret_cast<HICON>(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0));
    ASSERT_NE(icon, nullptr) << "the window has no big icon: the taskbar and Alt+Tab show the default one";
    ICONINFO parts = {};
    ASSERT_TRUE(GetIconInfo(icon, &parts));
    const Dib24 colour = BitmapPixels(parts.hbmColor);
    const Dib24 mask = BitmapPixels(parts.hbmMask);
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    EXPECT_EQ(colour.width, drawn.colour.width);
    EXPECT_EQ(colour.height, drawn.colour.height);
    EXPECT_EQ(DifferentPixels(colour, drawn.colour), 0u);
    EXPECT_EQ(DifferentMaskPixels(mask, drawn), 0u);
  });
}

TEST_F(UserViewTest, EachFileTypeOfTheOpenDialogListsItsFiles) {
  TempFolder folder;
  folder.Write("tool.exe", BuildPe(SampleLayout()));
  folder.Write("library.dll", BuildPe(SampleLayout()));
  folder.Write("readme.txt", {'t', 'e', 'x', 't'});
  std::vector<std::wstring> types;
  std::vector<std::vector<std::string>> listed;
  WhileOpenDialogShows([&](HWND openDialog) {
    EnterFileName(openDialog, AnsiOf(folder.Path()));
    types = LastOpenDialogFileTypes();
    for (size_t i = 0; i < types.size(); ++i) {
      ChooseFileType(openDialog, static_cast<int>(i));
      listed.push_back(ListedFileNames(openDialog));
    }
  });
  RunMainDialog([&](HWND dialog) { ClickButton(dialog, IDC_SELECT); });
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(listed[0], std::vector<std::string>{"tool.exe"}) << types[0];
  EXPECT_EQ(listed[1], std::vector<std::string>{"library.dll"}) << types[1];
  EXPECT_EQ(listed[2], (std::vector<std::string>{"library.dll", "readme.txt", "tool.exe"})) << types[2];
}

TEST_F(UserViewTest, TheOpenDialogItselfAnswersANameThatNamesNoFile) {
  TempFolder files;
  std::vector<CaughtBox> boxesOfTheOpenDialog;
  bool stayedOpen = false;
  WhileOpenDialogShows([&](HWND openDialog) {
    EnterFileName(openDialog, AnsiOf(files.PathOf("missing.exe")));
    boxesOfTheOpenDialog = TakeCaughtBoxes();
    stayedOpen = IsWindowVisible(openDialog) != 0;
  });  // then cancelled
  RunMainDialog([&](HWND dialog) {
    ClickButton(dialog, IDC_SELECT);
    EXPECT_TRUE(TakeCaughtBoxes().empty()) << "the program answered the name itself";
    EXPECT_EQ(g_heldImage.bytes, nullptr);
    EXPECT_EQ(ItemText(dialog, IDC_FILE_PATH), "");
  });
  ASSERT_EQ(boxesOfTheOpenDialog.size(), 1u) << "no warning while the Open dialog was open";
  EXPECT_TRUE(boxesOfTheOpenDialog[0].ownedByOpenDialog);
  EXPECT_NE(boxesOfTheOpenDialog[0].text, ChineseText(kGbkOpenFailed));
  EXPECT_TRUE(stayedOpen) << "the Open dialog closed on a name that names no file";
}

}  // namespace
