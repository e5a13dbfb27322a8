// Where the built program is, and which resources it carries: exactly the program's own, all of them in
// Chinese (PRC), and nothing left over from an editor's template.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "res/resource_ids.h"
#include "tests/resources/resource_formats.h"
#include "tests/support/windows/built_program.h"

namespace {

// Writes an integer id as "#" and its decimal value. The sets below are compared with the keys
// from ListResources, so both must spell ids alike.
std::string Id(ULONG_PTR id) {
  return "#" + std::to_string(id);
}
// The predefined RT_ types are small integers carried in a pointer, so the value is converted and
// never read as a string: RT_MANIFEST, 24, becomes "#24".
std::string Type(LPCSTR type) {
  return Id(reinterpret_cast<ULONG_PTR>(type));
}

TEST(BuiltProgram, IsReachableUnderItsWindowsPath) {
  const std::string cmake_path = PEOFFSET_PROGRAM_PATH;
  const std::string path = ProgramPath();
  // A leading slash means the build ran on Linux, where Wine shows the root directory as drive Z.
  // A path with a drive letter skips this check.
  if (!cmake_path.empty() && cmake_path[0] == '/') {
    EXPECT_EQ(path.rfind("Z:\\", 0), 0u) << path;
  }
  EXPECT_EQ(path.find('/'), std::string::npos) << path;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path << ": error " << GetLastError();
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(BuiltProgram, LoadsAsAResourceImage) {
  ASSERT_NE(ProgramModule(), nullptr) << ProgramPath() << ": error " << GetLastError();
}

TEST(WindowsPath, TurnsLinuxPathsIntoDriveZ) {
  EXPECT_EQ(ToWindowsPath("/work/main/PeOffset.exe"), "Z:\\work\\main\\PeOffset.exe");
  EXPECT_EQ(ToWindowsPath("C:/build/PeOffset.exe"), "C:\\build\\PeOffset.exe");
  EXPECT_EQ(ToWindowsPath("C:\\build\\PeOffset.exe"), "C:\\build\\PeOffset.exe");
}

TEST(ProgramResources, AreAllInChinesePrc) {
  ASSERT_NE(ProgramModule(), nullptr);
  const std::vector<ResourceKey> keys = ListResources(ProgramModule());
  // Without this, an empty listing would pass the loop unchecked.
  ASSERT_FALSE(keys.empty());
  for (const ResourceKey& key : keys) {
    EXPECT_EQ(key.language, kChinesePrc)
        << "language 0x" << std::hex << key.language << " of " << ::testing::PrintToString(key);
  }
}

TEST(ProgramResources, AreExactlyTheProgramsOwn) {
  std::vector<uint8_t> group;
  // The group is read first because the ids of the RT_ICON images come from its entries, not from
  // a constant.
  ASSERT_NO_FATAL_FAILURE(ProgramResource(RT_GROUP_ICON, IDI_MAIN, &group));
  const GroupIconDir icons = ParseGroupIconDir(group);
  ASSERT_EQ(icons.entries.size(), 4u);

  std::set<ResourceKey> expected = {
      {Type(RT_DIALOG), Id(IDD_MAIN), kChinesePrc},
      {Type(RT_GROUP_ICON), Id(IDI_MAIN), kChinesePrc},
      {Type(RT_MANIFEST), Id(1), kChinesePrc},
      {Type(RT_VERSION), Id(1), kChinesePrc},
  };
  for (WORD bitmap :
       {IDB_EDIT_PATTERN, IDB_TO_ADDRESS, IDB_TO_OFFSET, IDB_SELECT, IDB_CLOSE, IDB_MINIMIZE, IDB_BANNER}) {
    expected.insert({Type(RT_BITMAP), Id(bitmap), kChinesePrc});
  }
  for (const GroupIconEntry& entry : icons.entries) {
    expected.insert({Type(RT_ICON), Id(entry.id), kChinesePrc});
  }
  // Four fixed resources, seven bitmaps and four icon images make 15. Two group entries with the
  // same id would collapse in the set and leave 14.
  ASSERT_EQ(expected.size(), 15u) << "the icon group names an image twice";

  const std::vector<ResourceKey> listed = ListResources(ProgramModule());
  const std::set<ResourceKey> actual(listed.begin(), listed.end());
  // The set hides repeats, so the sizes are compared before the contents. The comparison after it
  // then catches both missing and additional resources.
  EXPECT_EQ(listed.size(), actual.size()) << "a resource is listed twice";
  EXPECT_EQ(actual, expected);
}

TEST(ProgramResources, HaveNoMenuStringsOrAccelerators) {
  ASSERT_NE(ProgramModule(), nullptr);
  const std::set<std::string> unwanted = {Type(RT_MENU), Type(RT_STRING), Type(RT_ACCELERATOR)};
  // Only the type is compared, so a menu, string table or accelerator table fails under any id and
  // in any language.
  for (const ResourceKey& key : ListResources(ProgramModule())) {
    EXPECT_EQ(unwanted.count(key.type), 0u) << ::testing::PrintToString(key);
  }
}

}  // namespace
