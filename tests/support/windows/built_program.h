// The program file this build made, as the tests reach it: its path, its bytes and its resources
// through the loader's own resource functions.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/windows_path.h"

// The path CMake gave for the program (PEOFFSET_PROGRAM_PATH), as a Windows path (ToWindowsPath).
std::string ProgramPath();

// The program loaded once as a resource-only image (LOAD_LIBRARY_AS_DATAFILE |
// LOAD_LIBRARY_AS_IMAGE_RESOURCE): nothing of it runs. nullptr when it could not be loaded.
HMODULE ProgramModule();

// A resource's type and name as "#123" for an integer or the name itself, and its language.
struct ResourceKey {
  std::string type;
  std::string name;
  WORD language = 0;

  bool operator<(const ResourceKey& other) const;
  bool operator==(const ResourceKey& other) const;
};
void PrintTo(const ResourceKey& key, std::ostream* os);

// Every resource of the module, through EnumResourceTypes, EnumResourceNames and EnumResourceLanguages.
std::vector<ResourceKey> ListResources(HMODULE module);

// The resource's bytes through FindResourceEx, LoadResource, LockResource and SizeofResource, or nullopt
// when there is no such resource in that language.
std::optional<std::vector<uint8_t>> ResourceBytes(HMODULE module, LPCSTR type, WORD id, WORD language);

// Chinese (PRC), the language of every resource of the program.
inline constexpr WORD kChinesePrc = 0x0804;

// The program's resource of this type and id in Chinese (PRC); fails the test when the program cannot be
// loaded or has no such resource.
void ProgramResource(LPCSTR type, WORD id, std::vector<uint8_t>* bytes);
