/*
 * Loads the built program as data and reads its resources. Listing them nests three Win32
 * enumerations (types, then names, then languages), and each callback passes on the same LONG_PTR,
 * which is the address of the vector that the innermost one fills. Reading one resource finds,
 * loads and locks it, then copies its bytes out, so the result does not depend on the module
 * staying loaded.
 */
#include "tests/support/windows/built_program.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <ostream>
#include <tuple>

#include "tests/support/windows/owned_handle.h"

#ifndef PEOFFSET_PROGRAM_PATH
#error "PEOFFSET_PROGRAM_PATH must name the built program"
#endif

std::string ProgramPath() {
  return ToWindowsPath(PEOFFSET_PROGRAM_PATH);
}

namespace {

std::string ResourceName(LPCSTR name) {
  // The pointer's value may itself be an integer id, so this test must come before any read
  // through it: MAKEINTRESOURCEA(5) gives "#5", while taking it as a string would read address 5.
  if (IS_INTRESOURCE(name)) {
    return "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
  }
  return name;
}

BOOL CALLBACK OnLanguage(HMODULE, LPCSTR type, LPCSTR name, WORD language, LONG_PTR param) {
  reinterpret_cast<std::vector<ResourceKey>*>(param)->push_back(
      ResourceKey{ResourceName(type), ResourceName(name), language});
  return TRUE;
}

BOOL CALLBACK OnName(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
  EnumResourceLanguagesA(module, type, name, OnLanguage, param);
  return TRUE;
}

BOOL CALLBACK OnType(HMODULE module, LPSTR type, LONG_PTR param) {
  EnumResourceNamesA(module, type, OnName, param);
  return TRUE;
}

}  // namespace

HMODULE ProgramModule() {
  // The static is set on the first call, so a failed load is remembered too: later calls return
  // null again without another try.
  static const UniqueModule module(LoadLibraryExA(ProgramPath().c_str(), nullptr,
                                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  return module.Get();
}

bool ResourceKey::operator<(const ResourceKey& other) const {
  // Type and name compare as strings, so "#10" sorts before "#2".
  return std::tie(type, name, language) < std::tie(other.type, other.name, other.language);
}

bool ResourceKey::operator==(const ResourceKey& other) const {
  return std::tie(type, name, language) == std::tie(other.type, other.name, other.language);
}

void PrintTo(const ResourceKey& key, std::ostream* os) {
  *os << "{type " << key.type << ", name " << key.name << ", language 0x" << std::hex << std::setw(4)
      << std::setfill('0') << key.language << std::dec << std::setfill(' ') << "}";
}

std::vector<ResourceKey> ListResources(HMODULE module) {
  std::vector<ResourceKey> keys;
  EnumResourceTypesA(module, OnType, reinterpret_cast<LONG_PTR>(&keys));
  return keys;
}

std::optional<std::vector<uint8_t>> ResourceBytes(HMODULE module, LPCSTR type, WORD id, WORD language) {
  const HRSRC found = FindResourceExA(module, type, MAKEINTRESOURCEA(id), language);
  if (found == nullptr) {
    return std::nullopt;
  }
  const HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const auto* data = static_cast<const uint8_t*>(LockResource(loaded));
  if (loaded == nullptr || data == nullptr) {
    return std::nullopt;
  }
  return std::vector<uint8_t>(data, data + size);
}

void ProgramResource(LPCSTR type, WORD id, std::vector<uint8_t>* bytes) {
  // A failed ASSERT returns from this function only, which is why it is void and hands the bytes
  // back through a pointer. The caller runs on with its vector unchanged.
  ASSERT_NE(ProgramModule(), nullptr) << "cannot load " << ProgramPath();
  const auto found = ResourceBytes(ProgramModule(), type, id, kChinesePrc);
  ASSERT_TRUE(found.has_value()) << "no resource " << id << " of type " << reinterpret_cast<ULONG_PTR>(type)
                                 << " in language 0x0804";
  *bytes = *found;
}
