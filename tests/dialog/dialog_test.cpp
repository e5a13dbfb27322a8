// The real main dialog, built from the real resources, driven in-process under a display.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/image_loading.h"
#include "res/resource_ids.h"
#include "tests/dialog/dialog_driver.h"
#include "tests/dialog/gdi_counter.h"
#include "tests/support/gbk_texts.h"
#include "tests/support/pe_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/windows/test_files.h"
#include "ui/dialog_skin.h"
#include "ui/main_dialog.h"
#include "ui/windows_platform.h"

namespace {

// The real platform, counting the blocks it gives back.
class CountingPlatform : public WindowsPlatform {
 public:
  // One platform object serves the whole program, so SetUp sets this back to zero for each test.
  int blocksFreed = 0;
  void FreePrivateBlock(uint8_t* block) override {
    ++blocksFreed;
    WindowsPlatform::FreePrivateBlock(block);
  }
};

CountingPlatform g_testPlatform;

// Sets the text at once, without the key presses of TypeInto, so the field's length limit does not
// apply.
void SetField(HWND dialog, int id, const char* text) {
  SetDlgItemTextA(dialog, id, text);
}

// Gives each test a sample PE file, a text file that is no PE file, and the counting platform. The
// held image and the driver's records are global and outlive a test, so SetUp and TearDown clear
// them.
class DialogTest : public ::testing::Test {
 protected:
  // The paths in the ANSI code page, as drops of ANSI names and the path field give them.
  TempFolder files;
  // Both paths are built from the folder, which therefore has to be declared before them.
  std::string samplePath = AnsiOf(files.Write("sample.exe", BuildPe(SampleLayout())));
  std::string textPath =
      AnsiOf(files.Write("notes.txt", {'n', 'o', 't', ' ', 'a', ' ', 'P', 'E', '\r', '\n'}));

  void SetUp() override {
    g_platform = &g_testPlatform;
    g_testPlatform.blocksFreed = 0;
    TakeCaughtBoxes();
    // An answer stays set across tests; the empty one makes an Open dialog cancel unless the test
    // chooses a file.
    AnswerOpenDialogWith("");
  }
  // Runs after a failed assertion too, so no image reaches the next test.
  void TearDown() override { ReleaseImage(); }
};

// One row types text into the source field, clicks a button and gives the box and the contents of
// both fields expected afterwards. The rows share one dialog, so a field that a row does not
// change keeps what the row before left in it.
struct ConversionStep {
  const char* name;
  int buttonId;
  int sourceId;
  const char* typed;
  const char* expectedBox;  // nullptr: no box
  BoxIcon icon;
  const char* rawAfter;
  const char* addressAfter;
};

// The sample maps offset 400 to 00401000 and address 404100 to 2100, so 4041FF, which is FF
// further, gives 21FF. Offset 3FF lies just before the first section: a box appears and both
// fields stay. Address 3FFFFF is one below the image base, and besides the box the field is set to
// 00400000.
TEST_F(DialogTest, ConvertsInBothDirectionsEndToEnd) {
  const ConversionStep steps[] = {
      {"offset to address", IDC_TO_ADDRESS, IDC_RAW_OFFSET, "400", nullptr, BoxIcon::None, "400", "00401000"},
      {"address to offset", IDC_TO_OFFSET, IDC_MEMORY_ADDRESS, "404100", nullptr, BoxIcon::None, "00002100",
       "404100"},
      {"an offset in the headers", IDC_TO_ADDRESS, IDC_RAW_OFFSET, "3FF", kGbkConversionFailed, BoxIcon::None,
       "3FF", "404100"},
      {"an address below ImageBase", IDC_TO_OFFSET, IDC_MEMORY_ADDRESS, "3FFFFF", kGbkAddressTooSmall00400000,
       BoxIcon::None, "3FF", "00400000"},
      {"an empty field", IDC_TO_ADDRESS, IDC_RAW_OFFSET, "", kGbkEmptyField, BoxIcon::Error, "", "00400000"},
      {"a space", IDC_TO_OFFSET, IDC_MEMORY_ADDRESS, "40 1000", kGbkNotHexDigit, BoxIcon::Warning, "",
       "40 1000"},
      {"typed lower case is upper case", IDC_TO_OFFSET, IDC_MEMORY_ADDRESS, "4041ff", nullptr, BoxIcon::None,
       "000021FF", "4041FF"},
  };
  const INT_PTR result = RunMainDialog([&](HWND dialog) {
    DropFiles(dialog, {samplePath});
    // A failed ASSERT inside the steps leaves just the lambda. The driver then closes the dialog,
    // and the checks after RunMainDialog still run.
    ASSERT_TRUE(TakeCaughtBoxes().empty());
    for (const ConversionStep& step : steps) {
      // Cleared first because typed characters are added to what the field holds.
      SetField(dialog, step.sourceId, "");
      TypeInto(dialog, step.sourceId, step.typed);
      ClickButton(dialog, step.buttonId);
      const std::vector<CaughtBox> boxes = TakeCaughtBoxes();
      // Taking the boxes empties the list, so a box left from an earlier row cannot be counted for
      // this one.
      ASSERT_EQ(boxes.size(), step.expectedBox != nullptr ? 1u : 0u) << step.name;
      if (step.expectedBox != nullptr) {
        EXPECT_EQ(boxes[0].text, ChineseText(step.expectedBox)) << step.name;
        EXPECT_EQ(boxes[0].caption, SystemDefaultCaption()) << step.name;
        EXPECT_EQ(boxes[0].icon, step.icon) << step.name;
        EXPECT_TRUE(boxes[0].ownedByDialog) << step.name;
      }
      EXPECT_EQ(ItemText(dialog, IDC_RAW_OFFSET), step.rawAfter) << step.name;
      EXPECT_EQ(ItemText(dialog, IDC_MEMORY_ADDRESS), step.addressAfter) << step.name;
    }
  });
  // The steps do not close the dialog, so this is the result after the driver's own WM_CLOSE.
  EXPECT_EQ(result, 0);
}

// Each button is clicked once before and once after the offset is set, which makes four boxes. An
// empty field does not bring up its own message here, so the missing image is what gets reported
// first.
TEST_F(DialogTest, WithNothingHeldBothButtonsSaySoWhateverTheFieldsHold) {
  RunMainDialog([&](HWND dialog) {
    for (int button : {IDC_TO_ADDRESS, IDC_TO_OFFSET}) {
      ClickButton(dialog, button);
      SetField(dialog, IDC_RAW_OFFSET, "400");
      ClickButton(dialog, button);
    }
    const std::vector<CaughtBox> boxes = TakeCaughtBoxes();
    ASSERT_EQ(boxes.size(), 4u);
    for (const CaughtBox& box : boxes) {
      EXPECT_EQ(box.text, ChineseText(kGbkNoImageHeld));
      EXPECT_EQ(box.icon, BoxIcon::None);
    }
    EXPECT_EQ(ItemText(dialog, IDC_MEMORY_ADDRESS), "");
  });
}

TEST_F(DialogTest, TheOpenDialogLoadsTheChosenFileAndCancelChangesNothing) {
  RunMainDialog([&](HWND dialog) {
    SetField(dialog, IDC_RAW_OFFSET, "400");
    AnswerOpenDialogWith(samplePath);
    // The driver's count runs on through the whole program, so the test works with differences
    // from this value.
    const int seen = OpenDialogsSeen();
    ClickButton(dialog, IDC_SELECT);
    EXPECT_EQ(OpenDialogsSeen(), seen + 1);
    EXPECT_EQ(ItemText(dialog, IDC_FILE_PATH), samplePath);
    EXPECT_EQ(LastOpenDialogFileTypes(),
              (std::vector<std::wstring>{L"EXE 文件", L"DLL 文件", L"所有PE类型文件"}));
    EXPECT_EQ(ItemText(dialog, IDC_RAW_OFFSET), "400");  // loading leaves the number fields alone

    AnswerOpenDialogWith("");
    ClickButton(dialog, IDC_SELECT);
    EXPECT_EQ(OpenDialogsSeen(), seen + 2);
    EXPECT_EQ(ItemText(dialog, IDC_FILE_PATH), samplePath);
    EXPECT_EQ(g_testPlatform.blocksFreed, 0);  // cancel released nothing
    // The conversion works after the cancel, which shows that the image is still held and not just
    // its path on display.
    ClickButton(dialog, IDC_TO_ADDRESS);
    EXPECT_EQ(ItemText(dialog, IDC_MEMORY_ADDRESS), "00401000");
    EXPECT_TRUE(TakeCaughtBoxes().empty());
  });
}

// Follows one dialog through a good load and two failed ones. The second and third names of the
// first drop could not be loaded, so a box would appear if either were tried.
TEST_F(DialogTest, ADropLoadsOnlyItsFirstNameAndAFailedLoadKeepsThePathField) {
  RunMainDialog([&](HWND dialog) {
    DropFiles(dialog, {samplePath, textPath, "C:\\nowhere\\third.exe"});
    EXPECT_TRUE(TakeCaughtBoxes().empty());
    EXPECT_EQ(ItemText(dialog, IDC_FILE_PATH), samplePath);
    ASSERT_NE(g_heldImage.bytes, nullptr);

    DropFiles(dialog, {textPath});
    std::vector<CaughtBox> boxes = TakeCaughtBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, ChineseText(kGbkNotPeFile));
    EXPECT_EQ(boxes[0].caption, ChineseText(kGbkCaptionOpenFailed));
    EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
    // The failed load has given back one block and nothing is held any more, while the path field
    // still names the sample. The conversion below confirms this with the box for no image.
    EXPECT_EQ(g_testPlatform.blocksFreed, 1);
    EXPECT_EQ(ItemText(dialog, IDC_FILE_PATH), samplePath);

    SetField(dialog, IDC_RAW_OFFSET, "400");
    ClickButton(dialog, IDC_TO_ADDRESS);
    boxes = TakeCaughtBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, ChineseText(kGbkNoImageHeld));

    // A folder exists but cannot be opened as a file, which leads to a different text and the
    // system's default caption, unlike the file that is no PE file.
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    DropFiles(dialog, {folder});
    boxes = TakeCaughtBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, ChineseText(kGbkOpenFailed));
    EXPECT_EQ(boxes[0].caption, SystemDefaultCaption());
  });
}

TEST_F(DialogTest, TheCloseButtonAndTheSystemCloseCommandReleaseTheImageAndEndTheDialog) {
  for (bool byButton : {true, false}) {
    // Both ways of closing run within one test, so SetUp does not reset the count between them.
    g_testPlatform.blocksFreed = 0;
    HWND seen = nullptr;
    const INT_PTR result = RunMainDialog([&](HWND dialog) {
      // Kept for the check after the run that the window itself is gone.
      seen = dialog;
      DropFiles(dialog, {samplePath});
      ASSERT_NE(g_heldImage.bytes, nullptr);
      if (byButton) {
        ClickButton(dialog, IDC_CLOSE);
      } else {
        SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);  // what Alt+F4 gives
      }
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_heldImage.bytes, nullptr);
    EXPECT_EQ(g_testPlatform.blocksFreed, 1) << byButton;
    EXPECT_FALSE(IsWindow(seen));
  }
}

// The dialog manager turns Enter and Esc into IDOK or IDCANCEL commands. The offset 400 is put in
// so that a conversion set off by Enter would show, either as a box or in the address field.
TEST_F(DialogTest, EscAndEnterDoNothing) {
  RunMainDialog([&](HWND dialog) {
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_SELECT));
    PressKey(dialog, VK_ESCAPE);
    SetFocus(GetDlgItem(dialog, IDC_RAW_OFFSET));
    SetField(dialog, IDC_RAW_OFFSET, "400");
    PressKey(dialog, VK_RETURN);
    PressKey(dialog, VK_ESCAPE);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_TRUE(TakeCaughtBoxes().empty());  // no conversion ran
    EXPECT_EQ(ItemText(dialog, IDC_MEMORY_ADDRESS), "");
  });
}

// A button is clicked when Space is released, so this depends on PressKey posting the release as
// well as the press.
TEST_F(DialogTest, SpaceOnTheFirstTabStopOpensTheOpenDialog) {
  RunMainDialog([&](HWND dialog) {
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog, IDC_SELECT));
    const int seen = OpenDialogsSeen();
    PressKey(dialog, VK_SPACE);  // answered with cancel
    EXPECT_EQ(OpenDialogsSeen(), seen + 1);
    EXPECT_TRUE(TakeCaughtBoxes().empty());
    EXPECT_EQ(ItemText(dialog, IDC_FILE_PATH), "");
  });
}

// Focus starts on IDC_SELECT, so the list begins with the stop after it and nine Tabs come round
// to it again. Shift+Tab from there goes back to IDC_MINIMIZE.
TEST_F(DialogTest, TabVisitsTheTabStopsInTemplateOrder) {
  const int forward[] = {IDC_RAW_OFFSET, IDC_TO_ADDRESS, IDC_MEMORY_ADDRESS, IDC_TO_OFFSET, IDC_FILE_PATH,
                         IDC_HOME_PAGE,  IDC_CLOSE,      IDC_MINIMIZE,       IDC_SELECT};
  RunMainDialog([&](HWND dialog) {
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog, IDC_SELECT));
    for (int id : forward) {
      PressKey(dialog, VK_TAB);
      EXPECT_EQ(GetDlgCtrlID(GetFocus()), id);
    }
    PressKey(dialog, VK_TAB, true);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDC_MINIMIZE);
  });
}

TEST_F(DialogTest, NumberFieldsTakeEightCharactersInUpperCase) {
  RunMainDialog([&](HWND dialog) {
    for (int id : {IDC_RAW_OFFSET, IDC_MEMORY_ADDRESS}) {
      EXPECT_EQ(SendDlgItemMessageA(dialog, id, EM_GETLIMITTEXT, 0, 0), 8);
      // Ten characters are typed and the limit of eight drops the last two, so "abcdef0123" ends
      // as "ABCDEF01".
      TypeInto(dialog, id, "abcdef0123");
      EXPECT_EQ(ItemText(dialog, id), "ABCDEF01");
    }
  });
}

// The position is half of what the screen leaves over: a window 400 wide on a screen of 1024 would
// start at 312.
TEST_F(DialogTest, TheWindowIsCentredTopmostAndRounded) {
  RunMainDialog([&](HWND dialog) {
    RECT bounds;
    GetWindowRect(dialog, &bounds);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    EXPECT_EQ(bounds.left, (GetSystemMetrics(SM_CXSCREEN) - width) >> 1);
    EXPECT_EQ(bounds.top, (GetSystemMetrics(SM_CYSCREEN) - height) >> 1);
    EXPECT_TRUE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(
        static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)) & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU),
        0u);

    // GetWindowRgn copies into a region that must already exist, so an empty one is made. The copy
    // belongs to the test, which deletes it below; the window keeps its own.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(dialog, region), ERROR);
    RECT box;
    GetRgnBox(region, &box);
    // The system's rounded rectangle leaves out the last column and row of the rectangle given.
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_GE(box.right, width - 1);
    EXPECT_GE(box.bottom, height - 1);
    // The four corners and the point (1,1) are cut off by the rounding, while (4,4), (7,0) and
    // (0,7) lie inside the curve. Together they bound the size of the rounding without fixing each
    // pixel.
    const POINT outside[] = {{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}, {1, 1}};
    for (const POINT& p : outside) {
      EXPECT_FALSE(PtInRegion(region, p.x, p.y)) << p.x << "," << p.y;
    }
    const POINT inside[] = {{width / 2, height / 2}, {7, 0}, {0, 7}, {width - 9, height - 2}, {4, 4}};
    for (const POINT& p : inside) {
      EXPECT_TRUE(PtInRegion(region, p.x, p.y)) << p.x << "," << p.y;
    }
    DeleteObject(region);
  });
}

// Checks the colours, then that 200 repaints make no GDI objects, then that the end of the dialog
// deletes what it should. The handles are declared outside the steps because they are looked at
// again after the window is gone.
TEST_F(DialogTest, TheColourHandlersSetColoursAndHandOutOneBrushEach) {
  // The counters have to be in place before the dialog is created, or the objects it makes at the
  // start would be missed in the totals.
  InstallGdiCounters();
  const GdiCounts atStart = CurrentGdiCounts();
  HBRUSH editBrush = nullptr;
  HBRUSH staticBrush = nullptr;
  HBITMAP pattern = nullptr;
  RunMainDialog([&](HWND dialog) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);

    // The handler is called directly with a memory device context, so the colours it sets can be
    // read back. For these messages the dialog procedure returns the brush itself.
    editBrush = reinterpret_cast<HBRUSH>(
        MainDialogProc(dialog, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(memory),
                       reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_RAW_OFFSET))));
    ASSERT_NE(editBrush, nullptr);
    EXPECT_EQ(GetTextColor(memory), RGB(255, 255, 0));
    EXPECT_EQ(GetBkColor(memory), RGB(20, 20, 23));
    EXPECT_EQ(GetBkMode(memory), OPAQUE);
    LOGBRUSH logical = {};
    ASSERT_EQ(GetObjectA(editBrush, sizeof logical, &logical), static_cast<int>(sizeof logical));
    EXPECT_EQ(logical.lbStyle, static_cast<UINT>(BS_PATTERN));

    staticBrush =
        reinterpret_cast<HBRUSH>(MainDialogProc(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(memory),
                                                reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_FILE_PATH))));
    ASSERT_NE(staticBrush, nullptr);
    EXPECT_EQ(GetTextColor(memory), RGB(0, 0, 255));
    EXPECT_EQ(GetBkMode(memory), TRANSPARENT);
    ASSERT_EQ(GetObjectA(staticBrush, sizeof logical, &logical), static_cast<int>(sizeof logical));
    EXPECT_EQ(logical.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(logical.lbColor, RGB(236, 233, 216));

    // Every later call hands out the same brushes, and repainting makes no new objects.
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // Taken after one full repaint, so that anything made on first use is not mistaken for a leak.
    const GdiCounts afterFirstPaint = CurrentGdiCounts();
    // A single object made per repaint would raise the count by 200 here.
    for (int i = 0; i < 200; ++i) {
      EXPECT_EQ(ColorEditField(memory), editBrush);
      EXPECT_EQ(ColorStaticItem(memory), staticBrush);
      RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    const GdiCounts afterRepaints = CurrentGdiCounts();
    EXPECT_EQ(afterRepaints.created, afterFirstPaint.created);
    EXPECT_EQ(afterRepaints.deleted, afterFirstPaint.deleted);
    EXPECT_EQ(g_dialogSkin.editBrush, editBrush);
    // Noted while the dialog lives, since the skin's own handles are null once it has ended.
    pattern = g_dialogSkin.patternBitmap;
    DeleteDC(memory);
  });
  // The window made its pattern bitmap, two brushes, the six button pictures and its region; destroying it
  // deleted the bitmap and the two brushes, and nothing else (the region went with the window).
  const GdiCounts atEnd = CurrentGdiCounts();
  EXPECT_EQ(atEnd.created - atStart.created, 3 + 6 + 1);
  EXPECT_EQ(atEnd.deleted - atStart.deleted, 3);
  EXPECT_EQ(g_dialogSkin.editBrush, nullptr);
  EXPECT_EQ(g_dialogSkin.staticBrush, nullptr);
  EXPECT_EQ(g_dialogSkin.patternBitmap, nullptr);
  // GetObjectType gives 0 for a handle that no longer names an object, which shows that the brush
  // was really deleted and not just forgotten.
  EXPECT_EQ(GetObjectType(editBrush), 0u);
  EXPECT_EQ(GetObjectType(staticBrush), 0u);
  EXPECT_EQ(GetObjectType(pattern), 0u);
}

// Presses the left button at a point of the dialog (client coordinates) on whatever window is there.
void PressAt(HWND dialog, POINT client) {
  POINT screen = client;
  ClientToScreen(dialog, &screen);
  // Labels answer the hit test as transparent, so for a point on one this gives the dialog
  // beneath, as for a real mouse press.
  HWND target = WindowFromPoint(screen);
  POINT local = screen;
  ScreenToClient(target, &local);
  const LPARAM where = MAKELPARAM(local.x, local.y);
  PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, where);
  // The press is handled before the release is posted, so a button has captured the mouse by the
  // time the release comes.
  PumpMessages(dialog);
  PostMessageA(target, WM_LBUTTONUP, 0, where);
  PumpMessages(dialog);
}

// The centre is worked out on the screen and then turned into client coordinates of the dialog,
// which is what PressAt takes.
POINT CentreOf(HWND dialog, HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ScreenToClient(dialog, &p);
  return p;
}

// The driver's hook records SC_MOVE and stops it. The window therefore stays where it is, and the
// spots worked out at the start hold for all the presses.
TEST_F(DialogTest, APressOnAFreeSpotMovesTheWindowAndOnAControlDoesNot) {
  RunMainDialog([&](HWND dialog) {
    HWND groupBox = nullptr;
    std::vector<HWND> labels;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      // Items without an id of their own have -1 in the template, which can come back as the
      // 16-bit value 0xFFFF.
      if (GetDlgCtrlID(child) == -1 || GetDlgCtrlID(child) == 0xFFFF) {
        // The low four bits of a button's style hold its type. They mean something else for other
        // classes, so the class name is checked along with them.
        const LONG type = GetWindowLongA(child, GWL_STYLE) & 0xF;
        char name[32] = {};
        GetClassNameA(child, name, sizeof name);
        if (std::strcmp(name, "Button") == 0 && type == BS_GROUPBOX) {
          groupBox = child;
        } else {
          labels.push_back(child);  // three labels and the icon
        }
      }
    }
    ASSERT_NE(groupBox, nullptr);
    ASSERT_EQ(labels.size(), 4u);
    std::vector<POINT> freeSpots;
    for (HWND label : labels) {
      freeSpots.push_back(CentreOf(dialog, label));
    }
    RECT group;
    GetWindowRect(groupBox, &group);
    POINT insideGroup = {group.left + 4, (group.top + group.bottom) / 2};
    ScreenToClient(dialog, &insideGroup);
    freeSpots.push_back(insideGroup);
    RECT client;
    GetClientRect(dialog, &client);
    freeSpots.push_back({client.right / 2, client.bottom - 3});  // bare background below the group box

    for (const POINT& spot : freeSpots) {
      // Emptied before each press, so the check sees the commands of that press alone.
      TakeSystemCommands();
      PressAt(dialog, spot);
      const std::vector<WPARAM> commands = TakeSystemCommands();
      // The hook has masked off the low bits, so the command equals SC_MOVE exactly. One entry is
      // expected: a second would mean that the press was handled twice.
      EXPECT_EQ(commands, std::vector<WPARAM>{SC_MOVE}) << spot.x << "," << spot.y;
    }
    for (int id : {IDC_RAW_OFFSET, IDC_FILE_PATH, IDC_TO_ADDRESS}) {
      TakeSystemCommands();
      PressAt(dialog, CentreOf(dialog, GetDlgItem(dialog, id)));
      EXPECT_TRUE(TakeSystemCommands().empty()) << id;
    }
    TakeCaughtBoxes();  // the press on a conversion button clicked it
  });
}

// The conversion after the restore needs both the held image and the text of the offset field, so
// it would fail if minimising had dropped either.
TEST_F(DialogTest, MinimisingKeepsTheImageAndTheFields) {
  RunMainDialog([&](HWND dialog) {
    DropFiles(dialog, {samplePath});
    SetField(dialog, IDC_RAW_OFFSET, "400");
    ClickButton(dialog, IDC_MINIMIZE);
    PumpMessages(dialog);
    EXPECT_TRUE(IsIconic(dialog));
    ShowWindow(dialog, SW_RESTORE);
    PumpMessages(dialog);
    EXPECT_FALSE(IsIconic(dialog));
    EXPECT_EQ(ItemText(dialog, IDC_RAW_OFFSET), "400");
    EXPECT_EQ(ItemText(dialog, IDC_FILE_PATH), samplePath);
    ClickButton(dialog, IDC_TO_ADDRESS);
    EXPECT_EQ(ItemText(dialog, IDC_MEMORY_ADDRESS), "00401000");
  });
}

// Calls the dialog procedure directly to see its return value: 1 for each of the 27 pairs of id
// and code, and 0 for other messages, which leaves them to the system's default handling.
TEST_F(DialogTest, CommandsWithoutAnActionDoNothingAndAreStillHandled) {
  RunMainDialog([&](HWND dialog) {
    SetField(dialog, IDC_RAW_OFFSET, "400");
    const int ids[] = {IDC_FILE_PATH, IDC_RAW_OFFSET, IDC_MEMORY_ADDRESS, 1008, IDOK, IDCANCEL, 0,
                       1010,          40000};
    for (int id : ids) {
      for (int code : {BN_CLICKED, EN_CHANGE, EN_MAXTEXT}) {
        // The id goes into the low word and the notification code into the high word, as a control
        // sends them.
        EXPECT_EQ(MainDialogProc(dialog, WM_COMMAND, MAKEWPARAM(id, code), 0), 1) << id;
      }
    }
    EXPECT_EQ(MainDialogProc(dialog, WM_USER + 7, 0, 0), 0);
    EXPECT_EQ(MainDialogProc(dialog, WM_MOUSEMOVE, 0, 0), 0);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_TRUE(TakeCaughtBoxes().empty());
    EXPECT_EQ(ItemText(dialog, IDC_MEMORY_ADDRESS), "");
    EXPECT_EQ(ItemText(dialog, IDC_FILE_PATH), "");
  });
}

// Moves a key of HKEY_CLASSES_ROOT with all it holds (the prefix's own handler for the scheme).
void RegRenameKey(const std::string& from, const std::string& to) {
  HKEY source = nullptr;
  // A missing source is no error: there may be no handler to save, and then there is none to put
  // back either.
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, from.c_str(), 0, KEY_READ, &source) != ERROR_SUCCESS) {
    return;
  }
  HKEY target = nullptr;
  RegCreateKeyExA(HKEY_CLASSES_ROOT, to.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &target, nullptr);
  // The copy comes before the deletions below, which take away the source with all its subkeys.
  RegCopyTreeA(source, nullptr, target);
  RegCloseKey(target);
  RegCloseKey(source);
  RegDeleteTreeA(HKEY_CLASSES_ROOT, from.c_str());
  RegDeleteKeyA(HKEY_CLASSES_ROOT, from.c_str());
}

// The home page goes to the shell's "open" for its scheme; the test points that at this very program,
// which then only writes down the address it was given.
constexpr char kRecordUrlFlag[] = "--record-url";

// Replaces the handler of a scheme for as long as the object lives. The old key waits under a
// second name, and the destructor puts it back even when an assertion ends the steps early.
class UrlHandlerOverride {
 public:
  UrlHandlerOverride(const std::string& scheme, const std::string& recordFile) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    key_ = scheme;
    // Moved away first, so that the new key starts empty and nothing of the old handler mixes with
    // it.
    RegRenameKey(key_, key_ + ".peoffset-saved");
    // The shell puts the address in place of %1. The program is thus started with the flag, the
    // record file and the address, each quoted part one argument, which makes the argc of 4 that
    // main looks for.
    const std::string command =
        "\"" + std::string(self) + "\" " + kRecordUrlFlag + " \"" + recordFile + "\" \"%1\"";
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    // The presence of this value marks the key as a URL scheme. Its one byte is the closing zero
    // of an empty string.
    RegSetValueExA(key, "URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
    RegCloseKey(key);
    RegCreateKeyExA(HKEY_CLASSES_ROOT, (key_ + "\\shell\\open\\command").c_str(), 0, nullptr, 0, KEY_WRITE,
                    nullptr, &key, nullptr);
    // A null name sets the key's default value, where the shell looks for the command. The size
    // counts the closing zero.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
    RegCloseKey(key);
  }
  ~UrlHandlerOverride() {
    // The test's key has to go before the saved one returns, because the copy would otherwise be
    // merged into it.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, key_.c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, key_.c_str());
    RegRenameKey(key_ + ".peoffset-saved", key_);
  }

 private:
  std::string key_;
};

// The address is written by another process, so the file is polled: 300 tries, 20 ms apart, about
// 6 seconds. The newline at the end shows that the whole address has arrived and is cut from the
// result. After the last try the result is empty, which fails the comparison.
std::string ReadWhenWritten(const std::string& path) {
  for (int i = 0; i < 300; ++i) {
    const std::optional<std::vector<uint8_t>> text = ReadWholeFile(path);
    if (text && !text->empty() && text->back() == '\n') {
      return std::string(text->begin(), text->end() - 1);
    }
    Sleep(20);
  }
  return "";
}

TEST_F(DialogTest, TheBannerHandsTheHomePageToTheShellsOpen) {
  if (!RunsUnderWine()) {
    GTEST_SKIP() << "run natively: the test would replace the user's own handler of the home page's scheme";
  }
  const std::string url = kHomePageUrl;
  ASSERT_EQ(url, PEOFFSET_TEST_HOME_PAGE_URL);
  // The scheme is the part before the first colon, and its name is also the name of its key in the
  // registry.
  const std::string scheme = url.substr(0, url.find(':'));
  const std::string recordFile = files.PathOf("url.txt");
  {
    // The command line of the handler is ANSI, and so is the name the recording program writes to.
    UrlHandlerOverride handler(scheme, AnsiOf(recordFile));
    // Runs within the inner block, so the handler is put back as soon as the dialog has ended.
    RunMainDialog([&](HWND dialog) {
      SetField(dialog, IDC_RAW_OFFSET, "1234");
      ClickButton(dialog, IDC_HOME_PAGE);
      EXPECT_EQ(ReadWhenWritten(recordFile), url);
      EXPECT_EQ(ItemText(dialog, IDC_RAW_OFFSET), "1234");
      EXPECT_TRUE(TakeCaughtBoxes().empty());
    });
  }
}

}  // namespace

// The program has two roles: normally it runs the tests, but started by the shell through
// UrlHandlerOverride it writes down one address and exits. That case is decided before the test
// framework starts, so the second process runs no tests.
int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], kRecordUrlFlag) == 0) {
    // Binary mode keeps the newline a single byte, the end mark ReadWhenWritten waits for. The
    // stream is a temporary, so the file is flushed and closed at the end of this statement.
    std::ofstream(argv[2], std::ios::binary) << argv[3] << "\n";
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
