// Malformed files through the real program: each is dropped on the real dialog, then converted at the
// edges of its sections. Nothing may crash; each file gets its own message or its own numbers.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/image_loading.h"
#include "res/resource_ids.h"
#include "tests/dialog/dialog_driver.h"
#include "tests/support/gbk_texts.h"
#include "tests/support/pe_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/windows/test_files.h"
#include "ui/windows_platform.h"

namespace {

WindowsPlatform g_platformForHostileFiles;

// Exactly one of result and box is set; with a box, the target field must stay empty.
struct Conversion {
  int button;  // IDC_TO_ADDRESS or IDC_TO_OFFSET
  const char* typed;
  const char* result;  // the target field afterwards, when no box is expected
  const char* box;     // the box's text, or nullptr
};

// A file that must fail to load has a box text and caption and no conversions; one that loads has
// null for both and is judged by its conversions.
struct HostileFile {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* loadBox;  // nullptr: the file loads
  const char* loadCaption;
  std::vector<Conversion> conversions;
};

// Adding just 0x10 to this offset wraps a 32-bit sum to 0, so a bounds check on such a sum would
// let it pass.
std::vector<uint8_t> LfanewPastTheEnd() {
  std::vector<uint8_t> bytes = BuildPe(SampleLayout());
  PutLe32(&bytes, 0x3C, 0xFFFFFFF0);
  return bytes;
}

// The header claims 65535 sections, 2,621,400 bytes of table at 40 bytes an entry, while the
// layout describes one. That one holds raw 0x400 to 0x5FF, so 600 is the first offset outside it,
// and 4011FF (RVA 0x11FF) gives its last byte, 0x400 + 0x1FF.
std::vector<uint8_t> ManySectionsTableCutShort() {
  PeLayout layout;
  layout.sections = {{0x1000, 0x200, 0x200, 0x400}};
  layout.numberOfSectionsField = 65535;
  return BuildPe(layout);
}

// The first section's raw range and the second's RVA range both run past 2^32. Raw 1500 lies
// 0x1100 into the second: 0xFFFFF000 + 0x1100 wraps to RVA 0x100, shown as 00400100 with the base
// 0x400000.
std::vector<uint8_t> WrappingSections() {
  PeLayout layout;
  layout.sections = {{0x1000, 0x2000, 0x2000, 0xFFFFF000}, {0xFFFFF000, 0x2000, 0x2000, 0x400}};
  return BuildPe(layout);
}

// Both sections hold raw 0x800 to 0x13FF, and there the earlier one must win: 900 gives RVA 0x1000
// + 0x500, not 0x8000 + 0x100. From 1400 on only the second fits, giving 0x8000 + 0xC00.
std::vector<uint8_t> OverlappingSections() {
  PeLayout layout;
  layout.sections = {{0x1000, 0x1000, 0x1000, 0x400}, {0x8000, 0x1000, 0x1000, 0x800}};
  return BuildPe(layout);
}

// The first entry's 40 bytes stay whole, so the file must still load and convert through that
// section.
std::vector<uint8_t> EndsInsideTheSectionTable() {
  PeLayout layout = SampleLayout();
  std::vector<uint8_t> bytes = BuildPe(layout);
  bytes.resize(SectionTableOffset(layout) + 40 + 20);  // the second entry stops inside its SizeOfRawData
  return bytes;
}

// ImageBase of a PE32 file lies 0x34 bytes after the PE signature; with the signature at 0x80, the
// cut at 0xB0 falls four bytes before it.
std::vector<uint8_t> CutBeforeImageBase() {
  std::vector<uint8_t> bytes = BuildPe(SampleLayout());
  bytes.resize(0x80 + 0x30);
  return bytes;
}

std::vector<HostileFile> HostileFiles() {
  return {
      {"e_lfanew past the end", LfanewPastTheEnd(), kGbkNotPeFile, kGbkCaptionOpenFailed, {}},
      {"cut before ImageBase", CutBeforeImageBase(), kGbkNotPeFile, kGbkCaptionOpenFailed, {}},
      {"PE32+", BuildPe(Pe32PlusLayout()), kGbkPe32PlusUnsupported, kGbkCaptionOpenFailed, {}},
      {"65535 sections, the table cut short",
       ManySectionsTableCutShort(),
       nullptr,
       nullptr,
       {{IDC_TO_ADDRESS, "400", "00401000", nullptr},
        {IDC_TO_ADDRESS, "600", nullptr, kGbkConversionFailed},
        {IDC_TO_OFFSET, "4011FF", "000005FF", nullptr},
        {IDC_TO_OFFSET, "FFFFFFFF", nullptr, kGbkConversionFailed}}},
      {"ranges that wrap past 2^32",
       WrappingSections(),
       nullptr,
       nullptr,
       {{IDC_TO_ADDRESS, "FFFFF800", nullptr, kGbkConversionFailed},
        {IDC_TO_ADDRESS, "1400", nullptr, kGbkConversionFailed},  // the sum wraps to 0
        {IDC_TO_ADDRESS, "1500", "00400100", nullptr},
        {IDC_TO_OFFSET, "FFFFFFFF", nullptr, kGbkConversionFailed}}},
      {"overlapping sections",
       OverlappingSections(),
       nullptr,
       nullptr,
       {{IDC_TO_ADDRESS, "900", "00401500", nullptr},
        {IDC_TO_ADDRESS, "13FF", "00401FFF", nullptr},
        {IDC_TO_ADDRESS, "1400", "00408C00", nullptr}}},
      {"a file that ends inside the section table",
       EndsInsideTheSectionTable(),
       nullptr,
       nullptr,
       {{IDC_TO_ADDRESS, "400", "00401000", nullptr},
        {IDC_TO_ADDRESS, "1800", nullptr, kGbkConversionFailed},
        {IDC_TO_OFFSET, "403000", nullptr, kGbkConversionFailed}}},
  };
}

TEST(HostileFiles, EachGetsItsMessageOrItsNumbersAndNothingCrashes) {
  g_platform = &g_platformForHostileFiles;
  const std::vector<HostileFile> files = HostileFiles();
  TempFolder folder;
  std::vector<std::string> paths;  // ANSI, as the drop gives them
  for (size_t i = 0; i < files.size(); ++i) {
    paths.push_back(AnsiOf(folder.Write("file" + std::to_string(i) + ".exe", files[i].bytes)));
  }
  RunMainDialog([&](HWND dialog) {
    TakeCaughtBoxes();
    for (size_t i = 0; i < files.size(); ++i) {
      const HostileFile& file = files[i];
      DropFiles(dialog, {paths[i]});
      std::vector<CaughtBox> boxes = TakeCaughtBoxes();
      if (file.loadBox != nullptr) {
        // A failed ASSERT leaves only this lambda: the remaining files are skipped, but the test
        // still reaches ReleaseImage.
        ASSERT_EQ(boxes.size(), 1u) << file.name;
        EXPECT_EQ(boxes[0].text, ChineseText(file.loadBox)) << file.name;
        EXPECT_EQ(boxes[0].caption, ChineseText(file.loadCaption)) << file.name;
        EXPECT_EQ(boxes[0].icon, BoxIcon::Error) << file.name;
        EXPECT_EQ(g_heldImage.bytes, nullptr) << file.name;
        continue;
      }
      ASSERT_TRUE(boxes.empty()) << file.name;
      EXPECT_EQ(g_heldImage.size, file.bytes.size()) << file.name;
      for (const Conversion& c : file.conversions) {
        const int source = c.button == IDC_TO_ADDRESS ? IDC_RAW_OFFSET : IDC_MEMORY_ADDRESS;
        const int target = c.button == IDC_TO_ADDRESS ? IDC_MEMORY_ADDRESS : IDC_RAW_OFFSET;
        SetDlgItemTextA(dialog, source, c.typed);
        // Emptied first, so that the previous conversion's result cannot pass for this one's.
        SetDlgItemTextA(dialog, target, "");
        ClickButton(dialog, c.button);
        boxes = TakeCaughtBoxes();
        if (c.box != nullptr) {
          ASSERT_EQ(boxes.size(), 1u) << file.name << " " << c.typed;
          EXPECT_EQ(boxes[0].text, ChineseText(c.box)) << file.name << " " << c.typed;
          EXPECT_EQ(ItemText(dialog, target), "") << file.name << " " << c.typed;
        } else {
          EXPECT_TRUE(boxes.empty()) << file.name << " " << c.typed;
          EXPECT_EQ(ItemText(dialog, target), c.result) << file.name << " " << c.typed;
        }
      }
    }
  });
  // g_heldImage is global; letting it go here keeps the last file's image from reaching a later
  // test.
  ReleaseImage();
}

}  // namespace
