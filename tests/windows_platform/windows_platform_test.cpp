// The Windows platform under a real load: LoadImageFile and ReleaseImage on files this test writes to a
// fresh temporary folder, with every file, mapping and memory call going to the kernel. Only ShowMessage
// is replaced, by a recorder, so no window is needed.
#include "ui/windows_platform.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/image_loading.h"
#include "tests/support/gbk_texts.h"
#include "tests/support/pe_builder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/windows/test_files.h"
#include "tests/windows_platform/windows_load_fixture.h"

namespace {

// ImageBase 0x10000000, 0x2203 bytes (not a whole number of pages), its sections filled with a pattern.
std::vector<uint8_t> BuiltPe(uint32_t imageBase = 0x10000000, uint8_t seed = 3) {
  PeLayout layout = SampleLayout();
  layout.imageBase = imageBase;
  layout.fileLength = 0x2203;
  std::vector<uint8_t> bytes = BuildPe(layout);
  for (size_t i = 0x400; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(i * 7 + seed);
  }
  return bytes;
}

std::vector<uint8_t> Text(const char* text) {
  return std::vector<uint8_t>(text, text + std::strlen(text));
}

// ---------------------------------------------------------------------------------------------------
// One load per case, on what the case puts at the path.

enum class Place {
  Nothing,    // the path names nothing
  Directory,  // a folder
  File,       // a file holding the case's bytes
  LongPath,   // a file holding them, at a path longer than MAX_PATH
};

enum class OtherHandle {
  None,
  WriterSharingReadAndWrite,  // GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE
  ReaderSharingRead,          // GENERIC_READ, FILE_SHARE_READ
};

struct LoadCase {
  const char* id;
  Place place;
  std::vector<uint8_t> bytes;
  OtherHandle other;
  const char* text;     // the box's text; nullptr: the load succeeds and shows none
  const char* caption;  // nullptr: the system's default caption
  bool viewWhileBoxUp;  // the failure is found on the mapped view
};

// Names the case in test names and in failure messages.
void PrintTo(const LoadCase& c, std::ostream* out) {
  *out << c.id;
}

class WindowsLoadCaseTest : public WindowsLoadTest, public ::testing::WithParamInterface<LoadCase> {
 protected:
  // Puts the case's object in the folder; returns its path, or an empty string when it could not be made.
  std::string Make(const LoadCase& c) {
    switch (c.place) {
      case Place::Nothing:
        return folder.PathOf("missing.exe");
      case Place::Directory:
        return folder.MakeFolder("folder.exe");
      case Place::File:
        return folder.Write("image.exe", c.bytes);
      case Place::LongPath:
        return folder.Write(std::string(200, 'd') + "\\" + std::string(100, 'f') + ".exe", c.bytes);
    }
    return std::string();
  }

  static UniqueHandle Hold(const std::string& path, OtherHandle other) {
    switch (other) {
      case OtherHandle::WriterSharingReadAndWrite:
        return OpenExisting(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
      case OtherHandle::ReaderSharingRead:
        return OpenExisting(path, GENERIC_READ, FILE_SHARE_READ);
      case OtherHandle::None:
        break;
    }
    return UniqueHandle();
  }
};

TEST_P(WindowsLoadCaseTest, LoadsOrShowsTheReasonAndLeavesNothingOpen) {
  const LoadCase& c = GetParam();
  const std::string path = Make(c);
  ASSERT_FALSE(path.empty()) << "the case's file could not be made";
  ASSERT_EQ(path.size() > MAX_PATH, c.place == Place::LongPath);
  UniqueHandle other = Hold(path, c.other);
  ASSERT_EQ(other.Valid(), c.other != OtherHandle::None);
  const bool loadOpensTheFile = c.place == Place::File && c.other != OtherHandle::WriterSharingReadAndWrite;
  if (loadOpensTheFile) {
    watchedPath = path;
  }

  const int result = LoadAndCheckNothingLeftOpen(path);

  if (c.text == nullptr) {
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(platform.boxes.empty());
    ExpectHeld(c.bytes, Le32At(c.bytes, Le32At(c.bytes, 0x3C) + 0x34));
  } else {
    EXPECT_EQ(result, 0);
    ASSERT_EQ(platform.boxes.size(), 1u);
    const RecordedBox& box = platform.boxes[0];
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, c.caption != nullptr ? std::optional<std::string>(c.caption) : std::nullopt);
    EXPECT_EQ(box.look, MessageLook::Error);
    EXPECT_EQ(box.window, window);
    EXPECT_EQ(g_heldImage.bytes, nullptr);
    EXPECT_EQ(g_heldImage.imageBase, 0u);
  }
  if (loadOpensTheFile && c.text != nullptr) {
    // While its box is up the failed load still has the file open, for reading, sharing only reading.
    ASSERT_EQ(whileBoxUp.size(), 1u);
    EXPECT_TRUE(whileBoxUp[0].othersCanRead);
    EXPECT_FALSE(whileBoxUp[0].othersCanWrite);
    EXPECT_FALSE(whileBoxUp[0].othersCanDelete);
    EXPECT_EQ(whileBoxUp[0].mappedViews, viewsBeforeLoad + (c.viewWhileBoxUp ? 1 : 0));
  }
  other.Reset();
  if (c.place == Place::File) {
    EXPECT_TRUE(NoOneHasItOpen(path)) << "the load left the file open";
  }
  if (c.text == nullptr) {
    ReleaseAndExpectBlockFreed();
  }
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, WindowsLoadCaseTest,
    ::testing::ValuesIn(std::vector<LoadCase>{
        {"MissingPath", Place::Nothing, {}, OtherHandle::None, kGbkOpenFailed, nullptr, false},
        {"Directory", Place::Directory, {}, OtherHandle::None, kGbkOpenFailed, nullptr, false},
        // An empty file cannot be mapped.
        {"EmptyFile", Place::File, {}, OtherHandle::None, kGbkMappingFailed, nullptr, false},
        {"FewBytesBeginningWithMz",
         Place::File,
         {'M', 'Z', 0x90, 0x00, 0x03},
         OtherHandle::None,
         kGbkNotPeFile,
         kGbkCaptionOpenFailed,
         true},
        {"TextFile", Place::File, Text("PeOffset notes\r\nnot an image\r\n"), OtherHandle::None,
         kGbkNotPeFile, kGbkCaptionOpenFailed, true},
        {"Pe32PlusImage", Place::File, BuildPe(Pe32PlusLayout()), OtherHandle::None, kGbkPe32PlusUnsupported,
         kGbkCaptionOpenFailed, true},
        {"HeldOpenForWritingElsewhere", Place::File, BuiltPe(), OtherHandle::WriterSharingReadAndWrite,
         kGbkOpenFailed, nullptr, false},
        {"PathLongerThanMaxPath", Place::LongPath, BuiltPe(), OtherHandle::None, nullptr, nullptr, false},
        {"BuiltPe", Place::File, BuiltPe(), OtherHandle::None, nullptr, nullptr, false},
        {"HeldOpenForReadingElsewhere", Place::File, BuiltPe(0x00400000), OtherHandle::ReaderSharingRead,
         nullptr, nullptr, false},
    }),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.id); });

// ---------------------------------------------------------------------------------------------------
// Wine's own modules: real 32-bit images that no one here wrote.

class WineModuleTest : public WindowsLoadTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WineModuleTest, ACopyLoadsByteForByteWithItsOwnImageBase) {
  char system[MAX_PATH + 1];
  const UINT length = GetSystemDirectoryA(system, sizeof system);
  ASSERT_TRUE(length > 0 && length <= MAX_PATH);
  const std::string original = std::string(system) + "\\" + GetParam();
  const std::string path = folder.PathOf(GetParam());
  ASSERT_TRUE(CopyFileW(Widen(original).c_str(), Utf16Of(path).c_str(), TRUE)) << original;
  const std::optional<std::vector<uint8_t>> file = ReadWholeFile(path);
  ASSERT_TRUE(file.has_value());
  // Read here, independently of the engine: "MZ", e_lfanew at 0x3C, "PE\0\0", the PE32 magic, ImageBase.
  ASSERT_GT(file->size(), 0x40u);
  ASSERT_EQ((*file)[0], 'M');
  ASSERT_EQ((*file)[1], 'Z');
  const uint32_t lfanew = Le32At(*file, 0x3C);
  ASSERT_LT(lfanew + 0x38u, file->size());
  ASSERT_EQ(Le32At(*file, lfanew), 0x00004550u);
  ASSERT_EQ((*file)[lfanew + 24] | (*file)[lfanew + 25] << 8, 0x10B);
  const uint32_t imageBase = Le32At(*file, lfanew + 0x34);

  EXPECT_EQ(LoadAndCheckNothingLeftOpen(path), 1);

  EXPECT_TRUE(platform.boxes.empty());
  EXPECT_NE(imageBase, 0u);
  ExpectHeld(*file, imageBase);
  EXPECT_TRUE(NoOneHasItOpen(path));
  ReleaseAndExpectBlockFreed();
}

INSTANTIATE_TEST_SUITE_P(SystemFolder, WineModuleTest, ::testing::Values("kernel32.dll", "notepad.exe"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

// ---------------------------------------------------------------------------------------------------
// The held copy is the process's own: what happens to the file afterwards does not reach it.

enum class Afterwards {
  Delete,            // DeleteFileW
  OverwriteInPlace,  // other bytes of the same length over the old ones, through another handle
  ReplaceShorter,    // truncated and rewritten with a shorter image
};

std::string NameOf(Afterwards afterwards) {
  switch (afterwards) {
    case Afterwards::Delete:
      return "Delete";
    case Afterwards::OverwriteInPlace:
      return "OverwriteInPlace";
    case Afterwards::ReplaceShorter:
      return "ReplaceShorter";
  }
  return "Unknown";
}

void PrintTo(Afterwards afterwards, std::ostream* out) {
  *out << NameOf(afterwards);
}

class WindowsAfterLoadTest : public WindowsLoadTest, public ::testing::WithParamInterface<Afterwards> {};

TEST_P(WindowsAfterLoadTest, TheHeldCopyAndItsImageBaseStayAsLoaded) {
  const std::vector<uint8_t> loaded = BuiltPe(0x10000000, 3);
  const std::string path = folder.Write("image.exe", loaded);
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(LoadAndCheckNothingLeftOpen(path), 1);
  const uint8_t* block = g_heldImage.bytes;

  switch (GetParam()) {
    case Afterwards::Delete:
      // It succeeds because the load closed the file.
      ASSERT_TRUE(DeleteFileW(Utf16Of(path).c_str()));
      ASSERT_EQ(GetFileAttributesW(Utf16Of(path).c_str()), INVALID_FILE_ATTRIBUTES);
      break;
    case Afterwards::OverwriteInPlace: {
      const std::vector<uint8_t> other = BuiltPe(0x00400000, 99);
      ASSERT_EQ(other.size(), loaded.size());
      {
        UniqueHandle file = OpenExisting(path, GENERIC_WRITE, 0);
        ASSERT_TRUE(file.Valid());
        ASSERT_TRUE(WriteAll(file.Get(), other));
      }
      ASSERT_EQ(ReadWholeFile(path), other);
      break;
    }
    case Afterwards::ReplaceShorter: {
      std::vector<uint8_t> other = BuildPe(SampleLayout());
      other.resize(0x400);
      ASSERT_TRUE(WriteWholeFile(path, other));
      ASSERT_EQ(ReadWholeFile(path), other);
      break;
    }
  }

  EXPECT_EQ(g_heldImage.bytes, block);
  ExpectHeld(loaded, 0x10000000);
  ReleaseAndExpectBlockFreed();
}

INSTANTIATE_TEST_SUITE_P(FileChanges, WindowsAfterLoadTest,
                         ::testing::Values(Afterwards::Delete, Afterwards::OverwriteInPlace,
                                           Afterwards::ReplaceShorter),
                         [](const ::testing::TestParamInfo<Afterwards>& info) { return NameOf(info.param); });

// ---------------------------------------------------------------------------------------------------

TEST(MessageBoxStyleOfTest, EachLookHasItsMessageBoxStyle) {
  struct StyleCase {
    MessageLook look;
    UINT style;
  };
  const StyleCase cases[] = {
      {MessageLook::Plain, 0x00},    // MB_OK, no icon
      {MessageLook::Error, 0x10},    // MB_ICONERROR
      {MessageLook::Warning, 0x30},  // MB_ICONWARNING
  };
  for (const StyleCase& c : cases) {
    EXPECT_EQ(MessageBoxStyleOf(c.look), c.style) << static_cast<int>(c.look);
  }
}

}  // namespace
