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
  return {headers, source, file, nullptr, false, false, nullptr, nullptr, nullptr, 0};
}

void FreeImageNames(ImageNames* names) {
  std::free(names->known);
  names->known = nullptr;
  std::free(names->shown);
  names->shown = nullptr;
  std::free(names->packedAt);
  names->packedAt = nullptr;
  std::free(names->packedTexts);
  names->packedTexts = nullptr;
  names->packedBytes = 0;
}

void ReadEveryLongName(ImageNames* names) {
  for (uint32_t i = 0; i < names->headers->table.count; ++i) {
    LongNameOf(names, i);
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
  if (names != nullptr && names->packedAt != nullptr) {
    const char* text = names->packedTexts + names->packedAt[index];
    *plain = text[-3] != 0;
    *length = static_cast<uint8_t>(text[-2]) | static_cast<uint32_t>(static_cast<uint8_t>(text[-1])) << 8;
    return text;
  }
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

static_assert(kKeptShownNamesEntries == 244, "the manual page gives this bound");

// Before each packed name: whether it is plain, and its length in two bytes (it is under 64 KiB).
constexpr uint32_t kPackedNamePrefix = 3;
static_assert(kListedNameTextCapacity < 65536, "a packed name's length fits two bytes");

void KeepEveryShownName(ImageNames* names) {
  const uint32_t count = names->headers->table.count;
  if (count == 0 || count > kKeptShownNamesEntries) {
    return;
  }
  // Each name's plain byte, its length in two bytes, its text and its zero: at most a ShownName's
  // text and three bytes each.
  uint32_t* at = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * count));
  char* texts =
      static_cast<char*>(std::malloc(uint64_t{count} * (kListedNameTextCapacity + kPackedNamePrefix)));
  if (at == nullptr || texts == nullptr) {
    std::free(at);
    std::free(texts);
    return;
  }
  uint32_t used = 0;
  for (uint32_t i = 0; i < count; ++i) {
    char* text = texts + used + kPackedNamePrefix;
    const uint32_t length = EscapedEntryName(names, *names->headers, i, text);
    texts[used] = ShownNameIsPlain(text, length) ? 1 : 0;
    texts[used + 1] = static_cast<char>(length & 0xFF);
    texts[used + 2] = static_cast<char>(length >> 8);
    at[i] = used + kPackedNamePrefix;
    used += kPackedNamePrefix + length + 1;
  }
  // Given back to what it holds; a shrinking realloc that fails leaves the block as it was.
  char* packed = static_cast<char*>(std::realloc(texts, used));
  names->packedAt = at;
  names->packedTexts = packed != nullptr ? packed : texts;
  names->packedBytes = used;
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
