// What the user gets from the real window, looked at where the user meets it: the shell's drops reach it
// and each drop's memory is given back, every picture button and the taskbar icon show the art drawn for
// them (read from the art files by name), and the Open dialog lists each file type's files and answers a
// name that names no file itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "art_files.h"
#include "dialog_driver.h"
#include "gbk_texts.h"
#include "image_loading.h"
#include "pe_builder.h"
#include "resource_ids.h"
#include "windows_platform.h"

namespace {

WindowsPlatform g_platformForUserView;

std::string ArtFile(const char* name) {
  return std::string(PEOFFSET_ART_FOLDER) + "/" + name;
}

class UserViewTest : public ::testing::Test {
 protected:
  TempFiles files;
  std::string samplePath = files.Write("sample.exe", BuildPe(SampleLayout()));
  std::string textPath = files.Write("notes.txt", {'n', 'o', 't', ' ', 'a', ' ', 'P', 'E', '\r', '\n'});

  void SetUp() override {
    g_platform = &g_platformForUserView;
    TakeCaughtBoxes();
    AnswerOpenDialogWith("");
  }
  void TearDown() override { ReleaseImage(); }
};

TEST_F(UserViewTest, TheShellMayDropFilesOnTheWindow) {
  RunMainDialog([&](HWND dialog) {
    // The shell sends WM_DROPFILES only to a window with this style; without it a drop does nothing.
    EXPECT_NE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0) << "the window refuses drops";
  });
}

TEST_F(UserViewTest, EveryDropIsFinishedSoItsMemoryIsFreed) {
  const std::vector<std::vector<std::string>> drops = {
      {samplePath}, {textPath}, {samplePath, textPath}, {files.folder()}};
  RunMainDialog([&](HWND dialog) {
    for (const std::vector<std::string>& names : drops) {
      HGLOBAL drop = MakeDrop(names);
      SendMessageA(dialog, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
      EXPECT_EQ(GlobalFlags(drop), static_cast<UINT>(GMEM_INVALID_HANDLE))
          << "the drop of " << names[0] << " still holds its memory";
      TakeCaughtBoxes();
    }
  });
}

struct ButtonArt {
  int controlId;
  const char* artFile;
};

void PrintTo(const ButtonArt& art, std::ostream* os) {
  *os << art.artFile << " on control " << art.controlId;
}

const ButtonArt kButtonArt[] = {
    {IDC_SELECT, "select.bmp"}, {IDC_TO_ADDRESS, "to_address.bmp"}, {IDC_TO_OFFSET, "to_offset.bmp"},
    {IDC_CLOSE, "close.bmp"},   {IDC_MINIMIZE, "minimize.bmp"},     {IDC_HOME_PAGE, "banner.bmp"},
};

TEST_F(UserViewTest, EveryPictureButtonShowsTheArtDrawnForIt) {
  RunMainDialog([&](HWND dialog) {
    for (const ButtonArt& art : kButtonArt) {
      SCOPED_TRACE(::testing::PrintToString(art));
      const Dib24 drawn = ParseBmpFile(ReadWholeFile(ArtFile(art.artFile)));
      HBITMAP picture =
          reinterpret_cast<HBITMAP>(SendDlgItemMessageA(dialog, art.controlId, BM_GETIMAGE, IMAGE_BITMAP, 0));
      ASSERT_NE(picture, nullptr) << "the button shows no picture";
      const Dib24 shown = BitmapPixels(picture);
      EXPECT_EQ(shown.width, drawn.width);
      EXPECT_EQ(shown.height, drawn.height);
      EXPECT_EQ(DifferentPixels(shown, drawn), 0u);
    }
  });
}

// Where the chevrons' orange lies in a row, on average: a chevron's middle row holds its tip.
double MeanOrangeColumn(const Dib24& picture, int row) {
  double sum = 0;
  int count = 0;
  for (int x = 0; x < picture.width; ++x) {
    const Rgb pixel = picture.At(x, row);
    if (pixel.r > 200 && pixel.g > 150) {
      sum += x;
      ++count;
    }
  }
  return count != 0 ? sum / count : -1;
}

// The chevrons' tips lie right of their arms when they point right, left of them when they point left.
int PointingOf(const Dib24& picture) {
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < picture.height; ++y) {
    if (MeanOrangeColumn(picture, y) >= 0) {
      bottom = y;
      top = top < 0 ? y : top;
    }
  }
  if (top < 0) {
    return 0;
  }
  const double tip = MeanOrangeColumn(picture, (top + bottom) / 2);
  const double arm = MeanOrangeColumn(picture, top);
  return tip > arm ? 1 : tip < arm ? -1 : 0;
}

HWND ButtonWithText(HWND dialog, const char* text) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ItemText(dialog, GetDlgCtrlID(child)) == text) {
      return child;
    }
  }
  return nullptr;
}

TEST_F(UserViewTest, TheRightPointingArrowIsOnTheButtonLabelledForIt) {
  const struct {
    const char* label;
    int pointing;  // 1 right, -1 left
  } arrows[] = {{">>>", 1}, {"<<<", -1}};
  RunMainDialog([&](HWND dialog) {
    for (const auto& arrow : arrows) {
      HWND button = ButtonWithText(dialog, arrow.label);
      ASSERT_NE(button, nullptr) << arrow.label;
      const Dib24 shown =
          BitmapPixels(reinterpret_cast<HBITMAP>(SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0)));
      EXPECT_EQ(PointingOf(shown), arrow.pointing) << "the chevrons on " << arrow.label;
    }
  });
}

TEST_F(UserViewTest, TheTaskbarShowsTheProgramsIcon) {
  RunMainDialog([&](HWND dialog) {
    HICON icon = reinterpret_cast<HICON>(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0));
    ASSERT_NE(icon, nullptr) << "the window has no big icon: the taskbar and Alt+Tab show the default one";
    ICONINFO parts = {};
    ASSERT_TRUE(GetIconInfo(icon, &parts));
    const Dib24 colour = BitmapPixels(parts.hbmColor);
    const Dib24 mask = BitmapPixels(parts.hbmMask);
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    // The icon LoadIcon gives has the system's large-icon size.
    ASSERT_EQ(colour.width, GetSystemMetrics(SM_CXICON));
    ASSERT_EQ(colour.height, GetSystemMetrics(SM_CYICON));
    const IconImage drawn = ParseIcoImage(ReadWholeFile(ArtFile("main.ico")), colour.width);
    EXPECT_EQ(DifferentPixels(colour, drawn.colour), 0u);
    ASSERT_EQ(mask.pixels.size(), drawn.transparent.size());
    size_t maskDifferences = 0;
    for (size_t i = 0; i < mask.pixels.size(); ++i) {
      maskDifferences += (mask.pixels[i] == Rgb{255, 255, 255}) != drawn.transparent[i];
    }
    EXPECT_EQ(maskDifferences, 0u);
  });
}

TEST_F(UserViewTest, EachFileTypeOfTheOpenDialogListsItsFiles) {
  TempFiles folder;
  folder.Write("tool.exe", BuildPe(SampleLayout()));
  folder.Write("library.dll", BuildPe(SampleLayout()));
  folder.Write("readme.txt", {'t', 'e', 'x', 't'});
  std::vector<std::string> types;
  std::vector<std::vector<std::string>> listed;
  WhileOpenDialogShows([&](HWND openDialog) {
    EnterFileName(openDialog, folder.folder());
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
  std::vector<CaughtBox> boxesOfTheOpenDialog;
  bool stayedOpen = false;
  WhileOpenDialogShows([&](HWND openDialog) {
    EnterFileName(openDialog, files.folder() + "\\missing.exe");
    boxesOfTheOpenDialog = TakeCaughtBoxes();
    stayedOpen = IsWindowVisible(openDialog) != 0;
    EnterFileName(openDialog, samplePath);  // the user corrects the name
  });
  RunMainDialog([&](HWND dialog) {
    ClickButton(dialog, IDC_SELECT);
    ASSERT_EQ(boxesOfTheOpenDialog.size(), 1u) << "no warning while the Open dialog was open";
    EXPECT_TRUE(boxesOfTheOpenDialog[0].ownedByOpenDialog);
    EXPECT_NE(boxesOfTheOpenDialog[0].text, kGbkOpenFailed);
    EXPECT_TRUE(stayedOpen) << "the Open dialog closed on a name that names no file";
    EXPECT_TRUE(TakeCaughtBoxes().empty()) << "the program answered the name too";
    EXPECT_EQ(ItemText(dialog, IDC_FILE_PATH), samplePath);
  });
}

}  // namespace
