/*
 * Turns the raw bytes of dialog templates, version blocks, icon groups and PE files into plain
 * structs. Each parser reads through a ResourceReader whose offset advances with every read, so
 * the order of the statements is the layout itself and moving one shifts all later fields.
 * Truncated input surfaces as std::out_of_range from the reader, while a wrong signature is a
 * std::runtime_error thrown here. For a PE file, ParsePeHeaders must run first: its section table
 * is what RvaToFileOffset searches, and ImportedDllNames goes through that for the import
 * directory and for each name.
 */
#include "tests/resources/resource_formats.h"

#include <cstdio>
#include <stdexcept>

#include "tests/support/resource_reader.h"

namespace {

// The first WORD decides the form: FF FF 81 00 gives ordinal 0x81, and 41 00 00 00 gives the
// string "A". A lone zero WORD stays kNone, so an empty string and an absent field look the same.
NameOrOrdinal ReadNameOrOrdinal(ResourceReader& reader) {
  NameOrOrdinal field;
  const uint16_t first = reader.U16();
  if (first == 0x0000) {
    return field;
  }
  if (first == 0xFFFF) {
    field.kind = NameOrOrdinal::Kind::kOrdinal;
    field.ordinal = reader.U16();
    return field;
  }
  field.kind = NameOrOrdinal::Kind::kString;
  // The WORD already read is the string's first character, so it is put in front of what Utf16z
  // still finds.
  field.text.push_back(static_cast<wchar_t>(first));
  field.text += reader.Utf16z();
  return field;
}

constexpr uint32_t kDsSetFont = 0x40;
constexpr uint32_t kDsShellFont = 0x48;  // DS_SETFONT | DS_FIXEDSYS

// Parses the node that starts at the reader's offset and moves the reader past it.
VersionNode ReadVersionNode(ResourceReader& reader) {
  VersionNode node;
  node.length = reader.U16At(reader.Offset());
  // Length, value length and type take three WORDs, so no node is shorter than 6 bytes. Zero bytes
  // where a parent still has room for a child read as length 0 and end here.
  if (node.length < 6) {
    throw std::out_of_range("version node at offset " + std::to_string(reader.Offset()) + " claims only " +
                            std::to_string(node.length) + " bytes");
  }
  // The slice confines every read below to the node's own bytes, so a child claiming 60 bytes in a
  // 36-byte parent throws. Skipping the whole length at once puts the caller's reader past the
  // node, however much of it gets decoded.
  ResourceReader inside = reader.Slice(reader.Offset(), node.length);
  reader.Skip(node.length);
  inside.Skip(2);
  node.value_length = inside.U16();
  node.type = inside.U16();
  node.key = inside.Utf16z();
  inside.AlignTo4();
  // A text value's length counts UTF-16 units, a binary value's counts bytes.
  node.value = inside.Bytes(node.type == 1 ? node.value_length * size_t{2} : node.value_length);
  // Text ends at the first zero unit, or at the end of the value if there is none; node.value
  // keeps all the bytes. A value length of 3 units holding "xy" and its zero gives 6 bytes and the
  // text "xy".
  if (node.type == 1) {
    ResourceReader text(node.value);
    while (text.Remaining() >= 2) {
      const uint16_t unit = text.U16();
      if (unit == 0) {
        break;
      }
      node.text.push_back(static_cast<wchar_t>(unit));
    }
  }
  // Children start on four-byte boundaries; the padding after the last one may lie outside the node.
  for (;;) {
    // Rounds up to a multiple of four: a 20-byte node whose value ends at 18 gets 20, which is its
    // size, so it has no children. Comparing before seeking matters, as the rounded offset can lie
    // beyond the slice.
    const size_t next = (inside.Offset() + 3) & ~static_cast<size_t>(3);
    if (next >= inside.Size()) {
      break;
    }
    inside.Seek(next);
    node.children.push_back(ReadVersionNode(inside));
  }
  return node;
}

}  // namespace

std::string Hex32(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

DialogTemplateEx ParseDialogTemplateEx(const std::vector<uint8_t>& bytes) {
  ResourceReader reader(bytes);
  DialogTemplateEx dialog;
  dialog.version = reader.U16();
  dialog.signature = reader.U16();
  if (dialog.signature != 0xFFFF) {
    throw std::runtime_error("not an extended dialog template");
  }
  dialog.help_id = reader.U32();
  dialog.ex_style = reader.U32();
  dialog.style = reader.U32();
  dialog.item_count = reader.U16();
  dialog.x = reader.I16();
  dialog.y = reader.I16();
  dialog.cx = reader.I16();
  dialog.cy = reader.I16();
  dialog.menu = ReadNameOrOrdinal(reader);
  dialog.window_class = ReadNameOrOrdinal(reader);
  dialog.title = reader.Utf16z();
  // The font fields are stored only when the style asks for them. Reading them otherwise would
  // consume the first item's bytes.
  if ((dialog.style & kDsSetFont) != 0 || (dialog.style & kDsShellFont) == kDsShellFont) {
    dialog.has_font = true;
    dialog.point_size = reader.U16();
    dialog.weight = reader.U16();
    dialog.italic = reader.U8();
    dialog.charset = reader.U8();
    dialog.typeface = reader.Utf16z();
  }
  for (uint16_t i = 0; i < dialog.item_count; ++i) {
    // Items start on four-byte boundaries counted from the start of the template: with the font
    // ending at offset 42, the first item is at 44.
    reader.AlignTo4();
    DialogItem item;
    item.help_id = reader.U32();
    item.ex_style = reader.U32();
    item.style = reader.U32();
    item.x = reader.I16();
    item.y = reader.I16();
    item.cx = reader.I16();
    item.cy = reader.I16();
    item.id = reader.U32();
    item.window_class = ReadNameOrOrdinal(reader);
    item.text = ReadNameOrOrdinal(reader);
    item.extra_count = reader.U16();
    // Creation data is stepped over by its byte count and not kept, so that the next item is
    // found.
    reader.Skip(item.extra_count);
    dialog.items.push_back(item);
  }
  dialog.end_offset = reader.Offset();
  return dialog;
}

// Strings come back as spelled, with no change of case, and an absent class gives an empty string.
// An ordinal outside the table is shown in decimal, so 0x0086 becomes "#134".
std::wstring ClassName(const NameOrOrdinal& window_class) {
  if (window_class.kind == NameOrOrdinal::Kind::kString) {
    return window_class.text;
  }
  if (window_class.kind == NameOrOrdinal::Kind::kNone) {
    return L"";
  }
  switch (window_class.ordinal) {
    case 0x0080:
      return L"BUTTON";
    case 0x0081:
      return L"EDIT";
    case 0x0082:
      return L"STATIC";
    case 0x0083:
      return L"LISTBOX";
    case 0x0084:
      return L"SCROLLBAR";
    case 0x0085:
      return L"COMBOBOX";
    default:
      return L"#" + std::to_wstring(window_class.ordinal);
  }
}

// Looks at direct children only, matches case exactly and returns the first of equal keys. The
// pointer refers into children, so it is valid only while this node lives and that vector is
// unchanged.
const VersionNode* VersionNode::Child(const std::wstring& child_key) const {
  for (const VersionNode& child : children) {
    if (child.key == child_key) {
      return &child;
    }
  }
  return nullptr;
}

VersionNode ParseVersionInfo(const std::vector<uint8_t>& bytes) {
  ResourceReader reader(bytes);
  return ReadVersionNode(reader);
}

// The header takes 6 bytes and each entry 14, so four entries end at offset 62. An entry ends in
// the id of an RT_ICON resource, not in a file offset as in an .ico file.
GroupIconDir ParseGroupIconDir(const std::vector<uint8_t>& bytes) {
  ResourceReader reader(bytes);
  GroupIconDir dir;
  dir.reserved = reader.U16();
  dir.type = reader.U16();
  const uint16_t count = reader.U16();
  for (uint16_t i = 0; i < count; ++i) {
    GroupIconEntry entry;
    entry.width = reader.U8();
    entry.height = reader.U8();
    entry.colour_count = reader.U8();
    entry.reserved = reader.U8();
    entry.planes = reader.U16();
    entry.bit_count = reader.U16();
    entry.bytes_in_res = reader.U32();
    entry.id = reader.U16();
    dir.entries.push_back(entry);
  }
  dir.end_offset = reader.Offset();
  return dir;
}

PeFileHeaders ParsePeHeaders(const std::vector<uint8_t>& file) {
  ResourceReader reader(file);
  if (reader.U16At(0) != 0x5A4D) {
    throw std::runtime_error("no MZ signature");
  }
  const uint32_t pe_offset = reader.U32At(0x3C);
  reader.Seek(pe_offset);
  if (reader.U32() != 0x00004550) {
    throw std::runtime_error("no PE signature");
  }
  PeFileHeaders headers;
  headers.machine = reader.U16();
  headers.section_count = reader.U16();
  headers.time_date_stamp = reader.U32();
  reader.Skip(8);  // PointerToSymbolTable, NumberOfSymbols
  headers.optional_header_size = reader.U16();
  headers.characteristics = reader.U16();
  const size_t optional_header = reader.Offset();
  headers.magic = reader.U16At(optional_header);
  // The offsets used below hold for the 32-bit optional header only, so this check has to come
  // before them.
  if (headers.magic != 0x10B) {
    throw std::runtime_error("not a PE32 optional header");
  }
  headers.subsystem = reader.U16At(optional_header + 68);
  headers.data_directory_count = reader.U32At(optional_header + 92);
  // The import directory is the second 8-byte entry of the array at offset 96, so its RVA is at
  // 104 and its size at 108. With fewer than two entries import_rva stays 0, which
  // ImportedDllNames takes as no imports.
  if (headers.data_directory_count > 1) {
    headers.import_rva = reader.U32At(optional_header + 96 + 8);
    headers.import_size = reader.U32At(optional_header + 96 + 12);
  }
  // The section table follows the optional header at its stated size, which varies with the number
  // of data directories.
  reader.Seek(optional_header + headers.optional_header_size);
  for (uint16_t i = 0; i < headers.section_count; ++i) {
    PeSection section;
    const std::vector<uint8_t> name = reader.Bytes(8);
    // Names shorter than 8 bytes are padded with zeros, but a name of exactly 8 has no terminator.
    for (uint8_t c : name) {
      if (c == 0) {
        break;
      }
      section.name.push_back(static_cast<char>(c));
    }
    section.virtual_size = reader.U32();
    section.virtual_address = reader.U32();
    section.raw_size = reader.U32();
    section.raw_offset = reader.U32();
    reader.Skip(16);  // relocations, line numbers, their counts, characteristics
    headers.sections.push_back(section);
  }
  return headers;
}

size_t RvaToFileOffset(const PeFileHeaders& headers, uint32_t rva) {
  for (const PeSection& section : headers.sections) {
    // Comparing first keeps the unsigned subtraction from wrapping. With address 0x1000, raw size
    // 0x200 and raw offset 0x400, RVA 0x1010 gives 0x410, while 0x1200 is outside. The raw size is
    // the limit because a section's zero-filled tail has no bytes in the file.
    if (rva >= section.virtual_address && rva - section.virtual_address < section.raw_size) {
      return size_t{section.raw_offset} + (rva - section.virtual_address);
    }
  }
  throw std::runtime_error("RVA " + std::to_string(rva) + " is in no section's raw data");
}

std::vector<std::string> ImportedDllNames(const std::vector<uint8_t>& file, const PeFileHeaders& headers) {
  std::vector<std::string> names;
  if (headers.import_rva == 0) {
    return names;
  }
  ResourceReader reader(file);
  reader.Seek(RvaToFileOffset(headers, headers.import_rva));
  for (;;) {
    const uint32_t original_first_thunk = reader.U32();
    const uint32_t time_date_stamp = reader.U32();
    const uint32_t forwarder_chain = reader.U32();
    const uint32_t name_rva = reader.U32();
    const uint32_t first_thunk = reader.U32();
    // An all-zero descriptor of 20 bytes ends the directory; import_size plays no part.
    if (original_first_thunk == 0 && time_date_stamp == 0 && forwarder_chain == 0 && name_rva == 0 &&
        first_thunk == 0) {
      break;
    }
    // A second reader fetches the name, so the first keeps its place in the descriptor table.
    ResourceReader name(file);
    name.Seek(RvaToFileOffset(headers, name_rva));
    names.push_back(name.Asciiz());
  }
  return names;
}
