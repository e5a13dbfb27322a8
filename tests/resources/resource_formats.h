// Parsers for what no Win32 API reads for the tests: the dialog template, the nodes of a version block
// (the API answers a query, it lists nothing), the icon group directory, a DIB's header as stored, and
// the PE headers of the program's file (the system's readers lay structures over the file's bytes). All
// are written against the documented layouts and read through ResourceReader, so that every field is
// checked in bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/dib.h"

// "0x" and eight upper-case hex digits, for comparing styles and flags with readable failures.
std::string Hex32(uint32_t value);

// A name-or-ordinal field of a dialog template: absent (0x0000), an ordinal (0xFFFF, then a WORD)
// or a zero-terminated UTF-16 string.
struct NameOrOrdinal {
  enum class Kind { kNone, kOrdinal, kString };
  Kind kind = Kind::kNone;
  uint16_t ordinal = 0;
  std::wstring text;
};

struct DialogItem {
  uint32_t help_id = 0;
  uint32_t ex_style = 0;
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;
  NameOrOrdinal window_class;
  NameOrOrdinal text;
  uint16_t extra_count = 0;
};

// A DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items.
struct DialogTemplateEx {
  uint16_t version = 0;
  uint16_t signature = 0;
  uint32_t help_id = 0;
  uint32_t ex_style = 0;
  uint32_t style = 0;
  uint16_t item_count = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  NameOrOrdinal window_class;
  std::wstring title;
  bool has_font = false;
  uint16_t point_size = 0;
  uint16_t weight = 0;
  uint8_t italic = 0;
  uint8_t charset = 0;
  std::wstring typeface;
  std::vector<DialogItem> items;
  size_t end_offset = 0;  // where the last item ends
};

// Throws std::out_of_range on a truncated template and std::runtime_error when the bytes are not an
// extended template at all (a plain DLGTEMPLATE has no 0xFFFF signature).
DialogTemplateEx ParseDialogTemplateEx(const std::vector<uint8_t>& bytes);

// The window class an item names, as the class name: the predefined ordinals become "BUTTON", "EDIT",
// "STATIC", "LISTBOX", "SCROLLBAR" and "COMBOBOX".
std::wstring ClassName(const NameOrOrdinal& window_class);

// One node of a VS_VERSIONINFO tree: the root, StringFileInfo, a string table, a String, VarFileInfo
// or a Var. Text values (type 1) are decoded into text; binary ones (type 0) are kept as bytes.
struct VersionNode {
  uint16_t length = 0;
  uint16_t value_length = 0;
  uint16_t type = 0;
  std::wstring key;
  std::vector<uint8_t> value;
  std::wstring text;
  std::vector<VersionNode> children;

  // The child with this key, or nullptr.
  const VersionNode* Child(const std::wstring& child_key) const;
};

VersionNode ParseVersionInfo(const std::vector<uint8_t>& bytes);

// A GRPICONDIRENTRY of an RT_GROUP_ICON resource.
struct GroupIconEntry {
  uint8_t width = 0, height = 0, colour_count = 0, reserved = 0;
  uint16_t planes = 0, bit_count = 0;
  uint32_t bytes_in_res = 0;
  uint16_t id = 0;
};

struct GroupIconDir {
  uint16_t reserved = 0, type = 0;
  std::vector<GroupIconEntry> entries;
  size_t end_offset = 0;
};

GroupIconDir ParseGroupIconDir(const std::vector<uint8_t>& bytes);

// What the tests need of a PE file's headers.
struct PeSection {
  std::string name;
  uint32_t virtual_size = 0, virtual_address = 0, raw_size = 0, raw_offset = 0;
};

struct PeFileHeaders {
  uint16_t machine = 0;
  uint16_t section_count = 0;
  uint32_t time_date_stamp = 0;
  uint16_t optional_header_size = 0;
  uint16_t characteristics = 0;
  uint16_t magic = 0;
  uint16_t subsystem = 0;
  uint32_t data_directory_count = 0;
  uint32_t import_rva = 0, import_size = 0;
  std::vector<PeSection> sections;
};

// Throws std::runtime_error when the file has no MZ or PE signature, or is not PE32.
PeFileHeaders ParsePeHeaders(const std::vector<uint8_t>& file);

// The file offset of an RVA through the section table; throws std::runtime_error when no section's
// raw data holds it.
size_t RvaToFileOffset(const PeFileHeaders& headers, uint32_t rva);

// The DLL names of the import directory, in its order.
std::vector<std::string> ImportedDllNames(const std::vector<uint8_t>& file, const PeFileHeaders& headers);
