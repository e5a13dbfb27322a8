// The program as the user starts it: the built PeOffset.exe itself, started by this test and looked at from
// outside its process, where a user meets it: the window and the pictures the screen shows on it, the
// window's icon, the box that a conversion with nothing loaded shows, a file chosen through the Open dialog
// and converted, and the end of the process on WM_CLOSE.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "res/resource_ids.h"
#include "tests/program/program_driver.h"
#include "tests/program/window_icon_probe.h"
#include "tests/support/art_files.h"
#include "tests/support/gbk_texts.h"
#include "tests/support/pe_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/windows/bitmap_pixels.h"
#include "tests/support/windows/built_program.h"
#include "tests/support/windows/committed_art.h"
#include "tests/support/windows/system_dialogs.h"

void PrintTo(IconAnswer answer, std::ostream* os) {
  const char* const kNames[] = {"no answer", "no icon", "unreadable", "read"};
  *os << kNames[static_cast<size_t>(answer)];
}

namespace {

// How many pixels of the art differ from a button as the screen shows it, at the place where the art fits
// best. A button shows its picture centred and clipped to itself, so in each direction the art covers the
// smaller of the two sizes; every such placement is tried. A button without its picture differs nearly
// everywhere.
size_t DifferencesAtBestPlace(const Dib24& button, const Dib24& art) {
  if (button.pixels.empty() || art.pixels.empty()) {
    return std::max(button.pixels.size(), art.pixels.size());
  }
  size_t fewest = art.pixels.size();
  for (int dy = std::min(0, button.height - art.height); dy <= std::max(0, button.height - art.height);
       ++dy) {
    for (int dx = std::min(0, button.width - art.width); dx <= std::max(0, button.width - art.width); ++dx) {
      size_t different = 0;
      for (int y = std::max(dy, 0); y < std::min(button.height, art.height + dy); ++y) {
        for (int x = std::max(dx, 0); x < std::min(button.width, art.width + dx); ++x) {
          different += button.At(x, y) != art.At(x - dx, y - dy);
        }
      }
      fewest = std::min(fewest, different);
    }
  }
  return fewest;
}

Dib24 PictureOf(int width, int height, const Rgb* pixels) {
  Dib24 picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
  return picture;
}

// Every test starts the program afresh and meets its window first.
class ShippedProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(window, nullptr) << "no window showed; the program is " << program.State();
  }

  // WM_CLOSE, as the task bar's Close sends it: the process ends, with exit code 0.
  void ExpectWmCloseEndsItWithExitCode0() {
    PostMessageA(window, WM_CLOSE, 0, 0);
    const std::optional<DWORD> code = program.WaitForExit();
    ASSERT_TRUE(code.has_value()) << "the program still runs after WM_CLOSE";
    EXPECT_EQ(*code, 0u) << std::hex << *code;
  }

  // Before the program, so that it goes after the program has ended: the program's current folder is the
  // one its Open dialog last showed.
  TempFolder files;
  RunningProgram program{ProgramPath()};
  HWND window = program.Window();
};

TEST_F(ShippedProgram, ShowsItsWindowWithEveryPictureAndItsIcon) {
  std::vector<Dib24> drawn;
  for (const ButtonArt& art : kButtonArt) {
    drawn.push_back(ParseBmpFile(ArtFile(art.artFile)));
  }
  const IconImage drawnIcon = ParseIcoImage(ArtFile("main.ico"), GetSystemMetrics(SM_CXICON));

  // The select button holds the focus when the window opens, and its focus frame lies over its picture; a
  // click into the offset field, as before typing a number, takes the focus there.
  ClickInto(GetDlgItem(window, IDC_RAW_OFFSET));
  std::vector<size_t> differences(std::size(kButtonArt));
  // Polled: the window is painted once the program's loop runs idle, and repainted after the click.
  program.WaitUntil([&] {
    for (size_t i = 0; i < std::size(kButtonArt); ++i) {
      const Dib24 shown = ScreenPixels(ScreenAreaOf(GetDlgItem(window, kButtonArt[i].controlId)));
      differences[i] = DifferencesAtBestPlace(shown, drawn[i]);
    }
    return std::all_of(differences.begin(), differences.end(), [](size_t n) { return n == 0; });
  });
  for (size_t i = 0; i < std::size(kButtonArt); ++i) {
    EXPECT_EQ(differences[i], 0u) << ::testing::PrintToString(kButtonArt[i])
                                  << ": pixels unlike the art on screen";
  }

  const auto icon = std::make_unique<ProbedIcon>();
  ASSERT_EQ(ReadBigIconOf(window, icon.get()), IconAnswer::Read)
      << "the window's big icon, which the task bar and Alt+Tab show";
  EXPECT_EQ(DifferentPixels(PictureOf(icon->width, icon->height, icon->colour), drawnIcon.colour), 0u);
  EXPECT_EQ(DifferentMaskPixels(PictureOf(icon->width, icon->height, icon->mask), drawnIcon), 0u);

  ExpectWmCloseEndsItWithExitCode0();
}

TEST_F(ShippedProgram, ConvertingWithNothingLoadedShowsTheNoFileBox) {
  Click(GetDlgItem(window, IDC_TO_ADDRESS));
  HWND box = program.WaitForWindow(IsMessageBox);
  ASSERT_NE(box, nullptr) << "no message box showed; the program is " << program.State();
  EXPECT_EQ(TextOf(MessageBoxTextItem(box)), ChineseText(kGbkNoImageHeld));
  ASSERT_FALSE(SystemDefaultCaption().empty()) << "no box of the test's own could be caught";
  EXPECT_EQ(TextOf(box), SystemDefaultCaption());
  EXPECT_EQ(MessageBoxIcon(box), nullptr) << "the box shows an icon";
  EXPECT_EQ(GetWindow(box, GW_OWNER), window);

  Click(GetDlgItem(box, IDOK));
  EXPECT_TRUE(program.WaitUntil([&] { return !IsWindow(box); })) << "OK left the box open";
  ExpectWmCloseEndsItWithExitCode0();
}

TEST_F(ShippedProgram, AFileChosenInTheOpenDialogLoadsAndConverts) {
  // Its first section starts at raw offset 0x400 and RVA 0x1000, with ImageBase 0x400000.
  const std::wstring path = files.Write(L"sample.exe", BuildPe(SampleLayout()));
  ASSERT_FALSE(path.empty());

  Click(GetDlgItem(window, IDC_SELECT));
  HWND openDialog = program.WaitForWindow(IsOpenDialog);
  ASSERT_NE(openDialog, nullptr) << "no Open dialog showed; the program is " << program.State();
  HWND nameBox = OpenDialogNameEdit(openDialog);
  ASSERT_NE(nameBox, nullptr);
  TypeText(nameBox, path);
  ASSERT_TRUE(program.WaitUntil([&] { return TextOf(nameBox) == path; }))
      << "the file-name box holds " << TextOf(nameBox);
  Click(GetDlgItem(openDialog, IDOK));

  HWND pathField = GetDlgItem(window, IDC_FILE_PATH);
  ASSERT_TRUE(program.WaitUntil([&] { return TextOf(pathField) == path; }))
      << "the path field shows " << TextOf(pathField) << "; the program is " << program.State();
  HWND offsetField = GetDlgItem(window, IDC_RAW_OFFSET);
  HWND addressField = GetDlgItem(window, IDC_MEMORY_ADDRESS);
  ClickInto(offsetField);
  TypeText(offsetField, L"400");
  Click(GetDlgItem(window, IDC_TO_ADDRESS));
  EXPECT_TRUE(program.WaitUntil([&] { return TextOf(addressField) == L"00401000"; }))
      << "the address field shows " << TextOf(addressField) << "; the program is " << program.State();
  EXPECT_EQ(TextOf(offsetField), L"400");
  EXPECT_EQ(program.ShownWindow(IsMessageBox), nullptr) << "a message box showed";

  ExpectWmCloseEndsItWithExitCode0();
}

}  // namespace
