#include "cli/image_names.h"

#include <cstdlib>
#include <cstring>

namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(const char* a, const char* b, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) {
      return false;
    }
  }
  return true;
}

// The long name of entry index, read the first time it is asked for; nullptr where it stays "/N".
const KnownLongName* LongNameOf(ImageNames* names, uint32_t index) {
  const PeHeaders& headers = *names->headers;
  uint32_t offset = 0;
  if (names->noMemory || !LongNameOffset(headers.sections[index], &offset)) {
    return nullptr;
  }
  // A name read before the file was closed is kept; no other can be read any more.
  if (names->known != nullptr && names->known[index].asked) {
    return names->known[index].found ? &names->known[index] : nullptr;
  }
  if (names->source == nullptr) {
    return nullptr;
  }
  if (names->known == nullptr) {
    names->known = static_cast<KnownLongName*>(std::calloc(headers.table.count, sizeof(KnownLongName)));
    if (names->known == nullptr) {
      names->noMemory = true;
      return nullptr;
    }
  }
  KnownLongName& known = names->known[index];
  if (!known.asked) {
    known.asked = true;
    known.found = ReadLongSectionName(*names->source, headers, headers.sections[index], known.bytes,
                                      kLongNameCapacity, &known.length, &known.cut) == LongNameResult::Found;
  }
  return known.found ? &known : nullptr;
}

}  // namespace

ImageNames ImageNamesOf(const PeHeaders* headers, const ByteSource* source, const char* file) {
  return {headers, source, file, nullptr, false, false, nullptr};
}

void FreeImageNames(ImageNames* names) {
  std::free(names->known);
  names->known = nullptr;
  std::free(names->shown);
  names->shown = nullptr;
}

void ReadEveryLongName(ImageNames* names) {
  for (uint32_t i = 0; i < names->headers->table.count; ++i) {
    LongNameOf(names, i);
  }
}

static_assert(kKeptShownNamesEntries == 244, "the manual page gives this bound");

void KeepEveryShownName(ImageNames* names) {
  const uint32_t count = names->headers->table.count;
  if (count == 0 || count > kKeptShownNamesEntries) {
    return;
  }
  names->keepsShown = true;
  uint32_t length = 0;
  bool plain = false;
  char unused[kListedNameTextCapacity];
  for (uint32_t i = 0; i < count && names->keepsShown; ++i) {
    EntryNameShown(names, *names->headers, i, unused, &length, &plain);
  }
}

bool HasLongNameFields(const PeHeaders& headers) {
  uint32_t offset = 0;
  for (uint32_t i = 0; i < headers.table.count; ++i) {
    if (LongNameOffset(headers.sections[i], &offset)) {
      return true;
    }
  }
  return false;
}

namespace {

uint32_t EscapedEntryName(ImageNames* names, const PeHeaders& headers, uint32_t index,
                          char text[kListedNameTextCapacity]) {
  const KnownLongName* known = names != nullptr ? LongNameOf(names, index) : nullptr;
  if (known == nullptr) {
    SectionNameText(headers.sections[index].name, text);
    return static_cast<uint32_t>(std::strlen(text));
  }
  return LongNameText(known->bytes, known->length, known->cut, text);
}

}  // namespace

bool ShownNameIsPlain(const char* text, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    if (text[i] == '\\' || text[i] == '"') {
      return false;
    }
  }
  return true;
}

const char* EntryNameShown(ImageNames* names, const PeHeaders& headers, uint32_t index,
                           char buffer[kListedNameTextCapacity], uint32_t* length, bool* plain) {
  if (names != nullptr && names->keepsShown && names->shown == nullptr) {
    names->shown = static_cast<ShownName*>(std::calloc(headers.table.count, sizeof(ShownName)));
    names->keepsShown = names->shown != nullptr;
  }
  if (names == nullptr || !names->keepsShown) {
    *length = EscapedEntryName(names, headers, index, buffer);
    *plain = ShownNameIsPlain(buffer, *length);
    return buffer;
  }
  // A shown name is never empty (an empty field shows as \x00), and never changes within a run: a long
  // name once read is kept, and one not read when FILE closes stays "/N" from then on.
  ShownName& shown = names->shown[index];
  if (shown.length == 0) {
    shown.length = EscapedEntryName(names, headers, index, shown.text);
    shown.plain = ShownNameIsPlain(shown.text, shown.length);
  }
  *length = shown.length;
  *plain = shown.plain;
  return shown.text;
}

uint32_t EntryNameText(ImageNames* names, const PeHeaders& headers, uint32_t index,
                       char text[kListedNameTextCapacity]) {
  uint32_t length = 0;
  bool plain = false;
  const char* shown = EntryNameShown(names, headers, index, text, &length, &plain);
  if (shown != text) {
    std::memcpy(text, shown, length + 1);
  }
  return length;
}

bool IsModuleName(const char* file, const char* name, uint32_t length) {
  const char* base = file;
  for (const char* c = file; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\') {
      base = c + 1;
    }
  }
  const uint32_t whole = static_cast<uint32_t>(std::strlen(base));
  const char* dot = std::strrchr(base, '.');
  const uint32_t stem = dot != nullptr && dot != base ? static_cast<uint32_t>(dot - base) : whole;
  return (length == whole || length == stem) && length > 0 && SameIgnoringCase(base, name, length);
}
