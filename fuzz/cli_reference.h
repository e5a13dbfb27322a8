// A second, plain reading of what the companion prints for a value, a line of --lines input and an entry
// of the section listing, for the companion's fuzz target to compare its every line with. Written from
// the companion's documented rules (its README and --help), not from its code; the PE facts come from
// pe_reference.h. Numbers are built with snprintf and checked with plain loops, texts as std::string.
#pragma once

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/pe_reference.h"

namespace cli_reference {

using reference::From;
using reference::Headers;

enum class Dir { OffsetToAddress, AddressToOffset, OffsetToRva, RvaToOffset, AddressToRva, RvaToAddress };

inline bool TakesRaw(Dir dir) {
  return dir == Dir::OffsetToAddress || dir == Dir::OffsetToRva;
}
inline bool TakesAddress(Dir dir) {
  return dir == Dir::AddressToOffset || dir == Dir::AddressToRva;
}

// The bytes of a value that are kept and shown; a longer one is shown cut.
constexpr size_t kKeptBytes = 64;
// A --lines line with more leading blanks than this, or a first field longer than kKeptBytes, has no value.
constexpr size_t kMostLeadingBlanks = 256;
constexpr size_t kLongNameBytes = 64;
// Of a --lines line's text (its rest, or the line without a number) this many bytes are held; the exact
// bytes of a text that is not UTF-8 are given up to there, and a longer text's are marked cut.
constexpr size_t kHeldLineBytes = 65536;

inline std::string Hex(uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "%0*" PRIX64, digits, value);
  return text;
}

inline bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

inline bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// --- Texts: the escaped form of a name, and UTF-8 as a JSON string carries it.

// A name as far as its first zero: printable ASCII but the space as it is, a backslash doubled, any
// other byte as \xNN; an empty name as \x00.
inline std::string NameText(const uint8_t* name, size_t length) {
  std::string text;
  for (size_t i = 0; i < length && name[i] != 0; ++i) {
    const uint8_t c = name[i];
    if (c == '\\') {
      text += "\\\\";
    } else if (c >= 0x21 && c <= 0x7E) {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      text += escaped;
    }
  }
  return text.empty() ? "\\x00" : text;
}

// The length of the well-formed UTF-8 character at bytes[at], decoded and range-checked, or 0.
inline size_t Utf8CharacterAt(const std::string& bytes, size_t at) {
  const uint8_t lead = static_cast<uint8_t>(bytes[at]);
  size_t size = 0;
  uint32_t code = 0;
  uint32_t least = 0;
  if (lead < 0x80) {
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    size = 2, code = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    size = 3, code = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    size = 4, code = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (at + size > bytes.size()) {
    return 0;
  }
  for (size_t i = 1; i < size; ++i) {
    const uint8_t next = static_cast<uint8_t>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) {
      return 0;
    }
    code = code << 6 | (next & 0x3F);
  }
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return code >= least && code <= 0x10FFFF && !surrogate ? size : 0;
}

// What a JSON string of the bytes decodes to: each well-formed character as it is, each other byte
// U+FFFD.
inline std::string AsJsonDecodes(const std::string& bytes) {
  std::string text;
  for (size_t at = 0; at < bytes.size();) {
    const size_t size = Utf8CharacterAt(bytes, at);
    if (size == 0) {
      text += "\xEF\xBF\xBD";
      ++at;
    } else {
      text.append(bytes, at, size);
      at += size;
    }
  }
  return text;
}

inline bool IsUtf8(const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const size_t size = Utf8CharacterAt(bytes, at);
    if (size == 0) {
      return false;
    }
    at += size;
  }
  return true;
}

// --- One value: how it reads and what it converts to.

struct Value {
  std::string kept;   // the first kKeptBytes bytes
  bool cut;           // the value was longer
  std::string whole;  // all of it, on which it is judged
};

inline Value ValueOf(const std::string& text) {
  return {text.substr(0, kKeptBytes), text.size() > kKeptBytes, text};
}

// The values of standard input: runs of bytes between white space.
inline std::vector<std::string> Tokens(const std::string& input) {
  std::vector<std::string> tokens;
  std::string token;
  for (char c : input) {
    if (IsWhiteSpace(c)) {
      if (!token.empty()) {
        tokens.push_back(token);
      }
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) {
    tokens.push_back(token);
  }
  return tokens;
}

struct Answer {
  bool converted;
  // Converted:
  uint64_t value;      // the result
  std::string result;  // its digits as printed
  size_t section;
  long shadowedBy;  // the later entry whose bytes the answer lies in, or -1
  // Not converted:
  std::string reason;
  std::string code;
  bool placed;  // no-section: where says where the value lies
  reference::Placement where;
  // The names the line shows: the deciding entry's, and the other entry's (shadowing, or where).
  std::string name, otherName;
};

inline Answer Failed(const std::string& reason, const std::string& code) {
  Answer a = {};
  a.reason = reason;
  a.code = code;
  a.shadowedBy = -1;
  a.where = {reference::Place::Gap, -1};
  return a;
}

// How many digits an address of the image has.
inline int AddressDigits(const Headers& h) {
  return h.pe32Plus ? 16 : 8;
}

inline bool Pe32PlusAddress(const Headers& h, Dir dir) {
  return h.pe32Plus && TakesAddress(dir);
}

// The value of a text of digits, or false when it is larger than the largest of its kind (2^32 - 1, or
// 2^64 - 1): leading zeros dropped, then compared as text with the largest.
inline bool DecimalValue(const std::string& digits, bool wide, uint64_t* value) {
  const std::string largest = wide ? "18446744073709551615" : "4294967295";
  size_t first = 0;
  while (first + 1 < digits.size() && digits[first] == '0') {
    ++first;
  }
  const std::string significant = digits.substr(first);
  if (significant.size() > largest.size() ||
      (significant.size() == largest.size() && significant > largest)) {
    return false;
  }
  *value = 0;
  for (char c : significant) {
    *value = *value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// Reads a value: in hexadecimal with or without 0x, at most 8 digits (16 for a PE32+ address); or with
// decimal, digits alone, at most 10 (20) and at most 2^32 - 1 (2^64 - 1). A value is judged on its whole
// text, however much of it is kept.
inline bool ReadValue(const Value& v, bool decimal, bool wide, uint64_t* value, Answer* failure) {
  const char* radix = decimal ? "decimal" : "hexadecimal";
  std::string digits = v.whole;
  if (!decimal && digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits = digits.substr(2);
  }
  bool allDigits = !digits.empty();
  for (char c : digits) {
    allDigits = allDigits && (decimal ? IsDecimalDigit(c) : IsHexDigit(c));
  }
  if (!allDigits) {
    *failure = Failed(std::string("not a ") + radix + " number", decimal ? "not-decimal" : "not-hex");
    return false;
  }
  const size_t most = decimal ? (wide ? 20 : 10) : (wide ? 16 : 8);
  if (digits.size() > most) {
    *failure = Failed("more than " + std::to_string(most) + " " + radix + " digits", "too-many-digits");
    return false;
  }
  if (decimal) {
    if (!DecimalValue(digits, wide, value)) {
      *failure = Failed(wide ? "larger than 18446744073709551615" : "larger than 4294967295", "too-large");
      return false;
    }
    return true;
  }
  *value = std::stoull(digits, nullptr, 16);
  return true;
}

// What a value of dir is, as "no section holds this ..." names it.
inline const char* ValueKind(Dir dir) {
  return TakesAddress(dir) ? "address" : TakesRaw(dir) ? "raw offset" : "RVA";
}

inline Answer NoSection(const Headers& h, Dir dir, uint64_t value, From from) {
  Answer a = Failed(std::string("no section holds this ") + ValueKind(dir), "no-section");
  a.placed = true;
  a.where = reference::PlaceOf(h, value, from);
  return a;
}

// The mapping of a 64-bit value of from: converted through the first entry that holds it (a result of 0
// is no match), or where it lies.
inline Answer Mapped(const Headers& h, Dir dir, uint64_t value, From from) {
  if (value < reference::kTwoTo32) {
    const uint32_t v = static_cast<uint32_t>(value);
    const uint32_t mapped = reference::Map(h.sections, from, v);
    if (mapped != 0) {
      Answer a = {};
      a.converted = true;
      a.value = mapped;
      a.result = Hex(mapped, 8);
      a.section = static_cast<size_t>(reference::FirstHolder(h.sections, from, v));
      a.shadowedBy = reference::ShadowingOwner(h, a.section, v, from);
      return a;
    }
  }
  return NoSection(h, dir, value, from);
}

// --- --mapped: a memory dump, where an offset is its RVA and each entry spans its loaded extent.

inline uint64_t RoundedUp(uint64_t size, uint32_t alignment) {
  return alignment == 0 ? size : (size + alignment - 1) / alignment * alignment;
}

// An entry's loaded extent: from its VirtualAddress, VirtualSize (SizeOfRawData when 0) rounded up to
// SectionAlignment, held at 2^32.
inline bool InLoadedExtent(const Headers& h, const reference::Entry& e, uint64_t value) {
  const uint64_t loaded = e.virtualSize != 0 ? e.virtualSize : e.sizeOfRawData;
  const uint64_t end = uint64_t{e.virtualAddress} + RoundedUp(loaded, h.sectionAlignment);
  return e.virtualAddress <= value && value < (end < reference::kTwoTo32 ? end : reference::kTwoTo32);
}

// The first entry whose loaded extent holds value converts it to itself (a result of 0 is no match);
// else it lies past the file's end, past SizeOfImage, in the headers (their end rounded up to
// SectionAlignment) or in a gap.
inline Answer InDump(const Headers& h, Dir dir, uint64_t value) {
  Answer a = Failed(std::string("no section holds this ") + ValueKind(dir), "no-section");
  a.placed = true;
  for (size_t i = 0; i < h.entries.size(); ++i) {
    if (InLoadedExtent(h, h.entries[i], value)) {
      if (value == 0) {
        a.where = {reference::Place::MapsToZero, static_cast<long>(i)};
        return a;
      }
      Answer converted = {};
      converted.converted = true;
      converted.value = value;
      converted.result = Hex(value, 8);
      converted.section = i;
      converted.shadowedBy = -1;
      return converted;
    }
  }
  if (value >= h.fileSize) {
    a.where = {reference::Place::PastEndOfFile, -1};
  } else if (value >= h.sizeOfImage) {
    a.where = {reference::Place::PastSizeOfImage, -1};
  } else if (value < RoundedUp(reference::HeadersEnd(h), h.sectionAlignment)) {
    a.where = {reference::Place::Headers, -1};
  } else {
    a.where = {reference::Place::Gap, -1};
  }
  return a;
}

inline Answer MappedIn(const Headers& h, Dir dir, uint64_t value, From from, bool mapped) {
  return mapped ? InDump(h, dir, value) : Mapped(h, dir, value, from);
}

// --- The names: each entry's as the answers show it, and the module's.

// A name as the string table gives it, or the field.
struct Names {
  std::vector<std::string> shown;   // a long name (its first kLongNameBytes bytes, "..." after a cut one)
  std::vector<std::string> fields;  // the name field, escaped
  std::string module;               // FILE's last path component
};

inline std::string EntryName(const Headers& h, size_t i) {
  return NameText(h.entries[i].name, reference::kNameSize);
}

// longNamesRead: false for a FILE that cannot be read again, whose "/N" stay as they are.
inline Names NamesOf(const uint8_t* bytes, size_t length, const Headers& h, const std::string& file,
                     bool longNamesRead) {
  Names names;
  for (size_t i = 0; i < h.entries.size(); ++i) {
    names.fields.push_back(EntryName(h, i));
    const reference::LongName longName =
        reference::ReadLongName(bytes, length, h, h.entries[i], kLongNameBytes);
    if (longNamesRead && longName.kind == reference::LongName::Found) {
      names.shown.push_back(NameText(longName.bytes.data(), longName.bytes.size()) +
                            (longName.cut ? "..." : ""));
    } else {
      names.shown.push_back(names.fields.back());
    }
  }
  const size_t slash = file.find_last_of("/\\");
  names.module = slash == std::string::npos ? file : file.substr(slash + 1);
  return names;
}

inline std::string Lower(std::string text) {
  for (char& c : text) {
    c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return text;
}

// The module's name with or without its extension (from its last '.', unless that starts it), in any case.
inline bool IsModule(const Names& names, const std::string& name) {
  const size_t dot = names.module.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? names.module : names.module.substr(0, dot);
  return !name.empty() && (Lower(name) == Lower(names.module) || Lower(name) == Lower(stem));
}

// NAME+HEX: split at the last '+'; NAME at least one byte, none white space, another control byte or
// 0x7F; HEX hexadecimal digits with or without 0x. A cut value is none.
inline bool SplitNamed(const Value& v, std::string* name, std::string* digits) {
  const size_t plus = v.kept.rfind('+');
  if (v.cut || plus == std::string::npos || plus == 0) {
    return false;
  }
  *name = v.kept.substr(0, plus);
  for (char c : *name) {
    const uint8_t byte = static_cast<uint8_t>(c);
    if (byte <= 0x20 || byte == 0x7F) {
      return false;
    }
  }
  *digits = v.kept.substr(plus + 1);
  if (digits->size() >= 2 && (*digits)[0] == '0' && ((*digits)[1] == 'x' || (*digits)[1] == 'X')) {
    *digits = digits->substr(2);
  }
  bool hex = !digits->empty();
  for (char c : *digits) {
    hex = hex && IsHexDigit(c);
  }
  return hex;
}

inline std::string BaseWords(const Headers& h, bool rebased, uint64_t base) {
  return std::string(rebased ? "--base " : "ImageBase ") + Hex(base, AddressDigits(h));
}

// An address reaches 2^32 in a PE32 image, 2^64 in a PE32+ one: an error.
inline bool Wraps(const Headers& h, uint64_t base, uint64_t rva) {
  const uint64_t last = h.pe32Plus ? UINT64_MAX : reference::kTwoTo32 - 1;
  return rva > last - base;
}

inline Answer Wrapped(const Headers& h, bool rebased, uint64_t base, uint64_t rva) {
  return Failed(
      BaseWords(h, rebased, base) + " + RVA " + Hex(rva, 8) + " reaches 2^" + (h.pe32Plus ? "64" : "32"),
      "address-wraps");
}

// The answer to value, a raw offset, RVA or address as dir takes it. a2r and r2a decide as r2o does.
inline Answer AnswerToNumber(const Headers& h, Dir dir, uint64_t value, bool rebased, uint64_t loadedAt,
                             bool mapped) {
  if (TakesAddress(dir)) {
    if (value < loadedAt) {
      return Failed("below " + BaseWords(h, rebased, loadedAt), "below-image-base");
    }
    value -= loadedAt;
  }
  Answer a = MappedIn(h, dir, value, TakesRaw(dir) ? From::RawOffset : From::Rva, mapped);
  if (!a.converted) {
    return a;
  }
  const uint64_t rva = dir == Dir::OffsetToAddress ? a.value : value;
  if (dir == Dir::AddressToRva) {
    a.result = Hex(rva, 8);
  } else if (dir == Dir::OffsetToAddress || dir == Dir::RvaToAddress) {
    if (Wraps(h, loadedAt, rva)) {
      return Wrapped(h, rebased, loadedAt, rva);
    }
    a.result = Hex(loadedAt + rva, AddressDigits(h));
  }
  return a;
}

// The number NAME+HEX stands for, as dir takes it (an address: the base added), or the failure.
inline bool ResolveNamed(const Headers& h, const Names& names, Dir dir, const std::string& name,
                         const std::string& digits, bool rebased, uint64_t loadedAt, bool mapped,
                         uint64_t* number, Answer* failure) {
  if (digits.size() > 8) {
    *failure = Failed("more than 8 hexadecimal digits", "too-many-digits");
    return false;
  }
  const uint64_t offset = std::stoull(digits, nullptr, 16);
  // In a dump a raw offset is an RVA: a section's VirtualAddress starts it, and the module's RVAs serve.
  const bool raw = TakesRaw(dir) && !mapped;
  uint64_t v = 0;
  size_t i = 0;
  while (i < h.entries.size() && names.shown[i] != name && names.fields[i] != name) {
    ++i;
  }
  if (i < h.entries.size()) {
    const reference::Entry& e = h.entries[i];
    const bool rawSize = raw || e.virtualSize == 0;
    const uint32_t extent = rawSize ? e.sizeOfRawData : e.virtualSize;
    if (offset >= extent) {
      *failure = Failed(
          "past " + names.shown[i] + "'s " + (rawSize ? "SizeOfRawData " : "VirtualSize ") + Hex(extent, 8),
          "past-section-end");
      return false;
    }
    v = (raw ? e.pointerToRawData : e.virtualAddress) + offset;
  } else if (IsModule(names, name)) {
    if (raw) {
      *failure = Failed("the module's offsets are RVAs, not raw offsets", "rva-not-offset");
      return false;
    }
    v = offset;
  } else {
    *failure = Failed("no section or module has this name", "unknown-name");
    return false;
  }
  if (TakesAddress(dir)) {
    if (Wraps(h, loadedAt, v)) {
      *failure = Wrapped(h, rebased, loadedAt, v);
      return false;
    }
    v += loadedAt;
  }
  *number = v;
  return true;
}

// NAME+HEX: a section's raw start (raw directions) or VirtualAddress, plus HEX below its SizeOfRawData
// or VirtualSize (SizeOfRawData when 0); the module's name gives the RVA HEX; an address is the base
// plus that.
inline Answer AnswerToNamed(const Headers& h, const Names& names, Dir dir, const std::string& name,
                            const std::string& digits, bool rebased, uint64_t loadedAt, bool mapped) {
  uint64_t v = 0;
  Answer failure = {};
  if (!ResolveNamed(h, names, dir, name, digits, rebased, loadedAt, mapped, &v, &failure)) {
    return failure;
  }
  return AnswerToNumber(h, dir, v, rebased, loadedAt, mapped);
}

// The names the answer's line shows.
inline Answer WithNames(const Names& names, Answer a) {
  if (a.converted) {
    a.name = names.shown[a.section];
    a.otherName = a.shadowedBy >= 0 ? names.shown[a.shadowedBy] : "";
  } else if (a.placed && a.where.entry >= 0) {
    a.otherName = names.shown[a.where.entry];
  }
  return a;
}

// The answer to a value. base: --base when rebased, else ImageBase; it counts in the directions that give
// or take addresses only.
// mapped: --mapped.
inline Answer AnswerTo(const Headers& h, const Names& names, Dir dir, const Value& v, bool decimal,
                       bool rebased, uint64_t base, bool mapped = false) {
  const uint64_t loadedAt = rebased ? base : h.imageBase;
  std::string name;
  std::string digits;
  if (SplitNamed(v, &name, &digits)) {
    return WithNames(names, AnswerToNamed(h, names, dir, name, digits, rebased, loadedAt, mapped));
  }
  uint64_t value = 0;
  Answer failure = {};
  if (!ReadValue(v, decimal, Pe32PlusAddress(h, dir), &value, &failure)) {
    return failure;
  }
  return WithNames(names, AnswerToNumber(h, dir, value, rebased, loadedAt, mapped));
}

inline const char* PlaceWord(reference::Place place) {
  switch (place) {
    case reference::Place::MapsToZero:
      return "maps-to-zero";
    case reference::Place::PastEndOfFile:
      return "past-end-of-file";
    case reference::Place::PastSizeOfImage:
      return "past-size-of-image";
    case reference::Place::Uninitialised:
      return "uninitialised";
    case reference::Place::Headers:
      return "headers";
    case reference::Place::Overlay:
      return "overlay";
    case reference::Place::Gap:
      return "gap";
  }
  return "";
}

// "VALUE RESULT NAME", with "(past NAME's VirtualSize, inside OWNER's)" for a shadowed answer; or
// "VALUE: REASON", with "(WHERE)" or "(WHERE, through|in NAME)" for a value that no section holds. A cut
// value ends in "...".
inline std::string PlainLine(const Value& v, const Answer& a) {
  std::string line = v.kept + (v.cut ? "..." : "");
  if (a.converted) {
    line += " " + a.result + " " + a.name;
    if (a.shadowedBy >= 0) {
      line += " (past " + a.name + "'s VirtualSize, inside " + a.otherName + "'s)";
    }
    return line;
  }
  line += ": " + a.reason;
  if (a.placed) {
    line += std::string(" (") + PlaceWord(a.where.place);
    if (a.where.place == reference::Place::MapsToZero) {
      line += ", through " + a.otherName;
    } else if (a.where.place == reference::Place::Uninitialised) {
      line += ", in " + a.otherName;
    }
    line += ")";
  }
  return line;
}

// --- JSON members as the strict reader of the tests gives them back.

struct Member {
  enum Kind { String, Number, Boolean, Bytes, Array } kind;
  std::string text;  // String: as the JSON string decodes; Bytes: the exact bytes its base64 stands for;
                     // Array: as it is written
  long long number;
};

struct Members {
  std::vector<std::pair<std::string, Member>> list;

  void String(const std::string& key, const std::string& text) {
    list.push_back({key, {Member::String, text, 0}});
  }
  void Number(const std::string& key, long long number) {
    list.push_back({key, {Member::Number, "", number}});
  }
  void Boolean(const std::string& key, bool value) {
    list.push_back({key, {Member::Boolean, "", value ? 1 : 0}});
  }
  void Bytes(const std::string& key, const std::string& bytes) {
    list.push_back({key, {Member::Bytes, bytes, 0}});
  }
  // A text as its JSON string decodes to, and where it is not UTF-8 its exact bytes right after it (at
  // most held of them, and then key_cut when there were more).
  void Text(const std::string& key, const std::string& text, size_t held = std::string::npos) {
    String(key, AsJsonDecodes(text));
    if (!IsUtf8(text)) {
      Bytes(key + "_bytes", text.substr(0, held));
      if (text.size() > held) {
        Boolean(key + "_bytes_cut", true);
      }
    }
  }
  // An array, as its text is written.
  void Array(const std::string& key, const std::string& text) {
    list.push_back({key, {Member::Array, text, 0}});
  }
};

// RFC 4648's base64 with its padding, read strictly: a multiple of 4 characters of its alphabet, "=" only
// at the end, and the unused bits of the last group zero; false for anything else.
inline bool DecodeBase64(const std::string& text, std::string* bytes) {
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  bytes->clear();
  if (text.size() % 4 != 0) {
    return false;
  }
  for (size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    const size_t padding = last ? (text[at + 3] == '=') + (text[at + 2] == '=' && text[at + 3] == '=') : 0;
    uint32_t group = 0;
    for (size_t i = 0; i < 4; ++i) {
      const size_t digit = i < 4 - padding ? kAlphabet.find(text[at + i]) : 0;
      if (digit == std::string::npos) {
        return false;
      }
      group = group << 6 | static_cast<uint32_t>(digit);
    }
    const char decoded[3] = {static_cast<char>(group >> 16), static_cast<char>(group >> 8 & 0xFF),
                             static_cast<char>(group & 0xFF)};
    bytes->append(decoded, 3 - padding);
    if ((padding == 1 && (group & 0xFF) != 0) || (padding == 2 && (group & 0xFFFF) != 0)) {
      return false;
    }
  }
  return true;
}

// value (the text as given, and value_bytes when it is not UTF-8; "cut": true when it was cut), then result,
// section, name and shadowed, shadowed_name; or error, code, where, where_section and where_name.
inline Members JsonMembers(const Value& v, const Answer& a) {
  Members m;
  m.Text("value", v.kept);
  if (v.cut) {
    m.Boolean("cut", true);
  }
  if (a.converted) {
    m.String("result", a.result);
    m.Number("section", static_cast<long long>(a.section));
    m.String("name", a.name);
    if (a.shadowedBy >= 0) {
      m.Number("shadowed", a.shadowedBy);
      m.String("shadowed_name", a.otherName);
    }
    return m;
  }
  m.String("error", a.reason);
  m.String("code", a.code);
  if (a.placed) {
    m.String("where", PlaceWord(a.where.place));
    if (a.where.entry >= 0) {
      m.Number("where_section", a.where.entry);
      m.String("where_name", a.otherName);
    }
  }
  return m;
}

// --- --lines: standard input line by line.

struct InputLine {
  std::string text;  // the line without its end
  bool hasNumber;
  std::string field;  // the number
  std::string rest;   // what follows the one blank or ':' after it
};

// The first field, after up to kMostLeadingBlanks blanks, up to the first blank or ':' or the line's
// end, is a value when it is a number (hexadecimal with or without 0x, or decimal digits) or NAME+HEX,
// of at most kKeptBytes bytes.
inline InputLine ReadInputLine(const std::string& text, bool decimal) {
  InputLine line = {text, false, "", ""};
  size_t at = 0;
  while (at < text.size() && IsBlank(text[at])) {
    ++at;
  }
  if (at > kMostLeadingBlanks) {
    return line;
  }
  size_t end = at;
  while (end < text.size() && !IsBlank(text[end]) && text[end] != ':') {
    ++end;
  }
  const std::string field = text.substr(at, end - at);
  std::string digits = field;
  if (!decimal && field.size() >= 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) {
    digits = field.substr(2);
  }
  bool number = !digits.empty() && field.size() <= kKeptBytes;
  for (char c : digits) {
    number = number && (decimal ? IsDecimalDigit(c) : IsHexDigit(c));
  }
  // NAME+HEX is a value too, whatever NAME names.
  std::string name;
  std::string offset;
  number = number || (field.size() <= kKeptBytes && SplitNamed(ValueOf(field), &name, &offset));
  if (number) {
    line.hasNumber = true;
    line.field = field;
    line.rest = end < text.size() ? text.substr(end + 1) : "";
  }
  return line;
}

// Lines end at LF or at the end of the input (a last line needs a byte); a CR just before either
// belongs to the line end.
inline std::vector<InputLine> InputLines(const std::string& input, bool decimal) {
  std::vector<InputLine> lines;
  size_t start = 0;
  while (start < input.size()) {
    size_t end = input.find('\n', start);
    const size_t next = end == std::string::npos ? input.size() : end + 1;
    if (end == std::string::npos) {
      end = input.size();
    }
    if (end > start && input[end - 1] == '\r') {
      --end;
    }
    lines.push_back(ReadInputLine(input.substr(start, end - start), decimal));
    start = next;
  }
  return lines;
}

// --- The section listing.

constexpr const char* kFlagLetters = "CIUDSRWX";
constexpr uint32_t kFlagBits[] = {0x00000020, 0x00000040, 0x00000080, 0x02000000,
                                  0x10000000, 0x40000000, 0x80000000, 0x20000000};

inline std::string Flags(uint32_t characteristics) {
  std::string letters;
  for (size_t i = 0; i < 8; ++i) {
    letters += (characteristics & kFlagBits[i]) != 0 ? kFlagLetters[i] : '-';
  }
  return letters;
}

// A range holds values unless it is empty or reaches 2^32.
inline bool HoldsValues(uint32_t start, uint32_t size) {
  return size != 0 && uint64_t{start} + size < reference::kTwoTo32;
}

// A range as the mapping reads it, last byte included, moved by base. No value passes largest (the last
// address): a range that starts past it is "none (wraps)", one that runs past it ends there, " (wraps)"
// after it.
inline std::string RangeText(uint32_t start, uint32_t size, uint64_t base, int digits, uint64_t largest) {
  if (!HoldsValues(start, size)) {
    return size == 0 ? "none (empty)" : "none (to 2^32)";
  }
  if (start > largest - base) {
    return "none (wraps)";
  }
  const uint64_t lastRva = uint64_t{start} + size - 1;
  if (lastRva > largest - base) {
    return Hex(base + start, digits) + "-" + Hex(largest, digits) + " (wraps)";
  }
  return Hex(base + start, digits) + "-" + Hex(base + lastRva, digits);
}

struct ListedEntry {
  std::string name;  // as shown: the long name, "..." after a cut one, or the field
  bool nameCut;
  std::string nameField;
  std::string flags;
  std::string rawRange, rvaRange, addressRange;
  bool decidesRaw, decidesRva;
  std::string note;
};

// namesReadable: false when the file cannot be read again for the long names, which then stay as their
// fields are.
inline ListedEntry ListEntry(const uint8_t* bytes, size_t length, const Headers& h, size_t i, uint64_t base,
                             bool namesReadable) {
  const reference::Entry& e = h.entries[i];
  ListedEntry l = {};
  const reference::LongName longName = reference::ReadLongName(bytes, length, h, e, kLongNameBytes);
  l.nameField = NameText(e.name, reference::kNameSize);
  if (namesReadable && longName.kind == reference::LongName::Found) {
    l.name = NameText(longName.bytes.data(), longName.bytes.size());
    l.nameCut = longName.cut;
    l.name += l.nameCut ? "..." : "";
  } else {
    l.name = l.nameField;
  }
  l.flags = Flags(e.characteristics);
  l.rawRange = RangeText(e.pointerToRawData, e.sizeOfRawData, 0, 8, UINT64_MAX);
  l.rvaRange = RangeText(e.virtualAddress, e.sizeOfRawData, 0, 8, UINT64_MAX);
  l.addressRange = RangeText(e.virtualAddress, e.sizeOfRawData, base, AddressDigits(h),
                             h.pe32Plus ? UINT64_MAX : reference::kTwoTo32 - 1);
  l.decidesRaw = reference::Decides(h.sections, i, From::RawOffset);
  l.decidesRva = reference::Decides(h.sections, i, From::Rva);
  // An entry that decides no value of a kind says so, and why: its range of that kind is empty, reaches
  // 2^32 or lies inside earlier entries'; one reason said once of both ranges when it is the same.
  const auto why = [](uint32_t start, uint32_t size, bool both) -> std::string {
    if (size == 0) {
      return both ? "are empty" : "is empty";
    }
    if (!HoldsValues(start, size)) {
      return both ? "reach 2^32" : "reaches 2^32";
    }
    return both ? "lie inside earlier entries'" : "lies inside earlier entries'";
  };
  const std::string rawWhy = why(e.pointerToRawData, e.sizeOfRawData, false);
  const std::string rvaWhy = why(e.virtualAddress, e.sizeOfRawData, false);
  if (!l.decidesRaw && !l.decidesRva) {
    l.note = rawWhy == rvaWhy
                 ? "decides nothing: its ranges " + why(e.pointerToRawData, e.sizeOfRawData, true)
                 : "decides nothing: its raw range " + rawWhy + ", its RVA range " + rvaWhy;
  } else if (!l.decidesRaw) {
    l.note = "decides no raw offset: its raw range " + rawWhy;
  } else if (!l.decidesRva) {
    l.note = "decides no RVA: its RVA range " + rvaWhy;
  }
  return l;
}

inline std::string BasesLine(const Headers& h, bool rebased, uint64_t base) {
  std::string line =
      "ImageBase " + Hex(h.imageBase, AddressDigits(h)) + (h.pe32Plus ? " (PE32+)" : " (PE32)");
  if (rebased) {
    line += ", --base " + Hex(base, AddressDigits(h));
  }
  return line;
}

inline std::string TableLine(const Headers& h) {
  return "section table at " + Hex(h.tableStart, 8) + " (e_lfanew " + Hex(h.lfanew, 8) +
         " + 24 + SizeOfOptionalHeader " + std::to_string(h.optionalHeaderSize) + "), " +
         std::to_string(h.count) + (h.count == 1 ? " entry" : " entries");
}

constexpr size_t kColumnCount = 11;
constexpr const char* kHeadings[kColumnCount] = {
    "index",           "name",      "VirtualSize", "VirtualAddress", "SizeOfRawData", "PointerToRawData",
    "Characteristics", "raw range", "RVA range",   "address range",  "note"};

// The cells of an entry's row, in the columns' order.
inline std::vector<std::string> RowCells(const Headers& h, size_t i, const ListedEntry& l) {
  const reference::Entry& e = h.entries[i];
  return {std::to_string(i),
          l.name,
          Hex(e.virtualSize, 8),
          Hex(e.virtualAddress, 8),
          Hex(e.sizeOfRawData, 8),
          Hex(e.pointerToRawData, 8),
          l.flags + " " + Hex(e.characteristics, 8),
          l.rawRange,
          l.rvaRange,
          l.addressRange,
          l.note};
}

// The widest text a column can hold: its heading, a field's 8 digits, a range's 17 (33 for a PE32+
// address range), the flags and the value (17); the index and the name as wide as the widest there is.
inline size_t FixedWidth(const Headers& h, size_t column) {
  switch (column) {
    case 2:
    case 3:
    case 4:
    case 5:
      return 8;
    case 6:
    case 7:
    case 8:
      return 17;
    case 9:
      return h.pe32Plus ? 33 : 17;
  }
  return 0;
}

inline Members ImageMembers(const Headers& h, bool rebased, uint64_t base) {
  Members m;
  m.String("image", h.pe32Plus ? "PE32+" : "PE32");
  m.String("image_base", Hex(h.imageBase, AddressDigits(h)));
  if (rebased) {
    m.String("base", Hex(base, AddressDigits(h)));
  }
  m.String("e_lfanew", Hex(h.lfanew, 8));
  m.Number("size_of_optional_header", h.optionalHeaderSize);
  m.String("table", Hex(h.tableStart, 8));
  m.Number("entries", h.count);
  return m;
}

inline Members EntryMembers(const Headers& h, size_t i, const ListedEntry& l) {
  const reference::Entry& e = h.entries[i];
  Members m;
  m.Number("index", static_cast<long long>(i));
  m.String("name", l.name);
  if (l.nameCut) {
    m.Boolean("name_cut", true);
  }
  m.String("name_field", l.nameField);
  m.String("virtual_size", Hex(e.virtualSize, 8));
  m.String("virtual_address", Hex(e.virtualAddress, 8));
  m.String("size_of_raw_data", Hex(e.sizeOfRawData, 8));
  m.String("pointer_to_raw_data", Hex(e.pointerToRawData, 8));
  m.String("pointer_to_relocations", Hex(e.pointerToRelocations, 8));
  m.String("pointer_to_linenumbers", Hex(e.pointerToLinenumbers, 8));
  m.Number("number_of_relocations", e.numberOfRelocations);
  m.Number("number_of_linenumbers", e.numberOfLinenumbers);
  m.String("characteristics", Hex(e.characteristics, 8));
  m.String("flags", l.flags);
  m.String("raw_range", l.rawRange);
  m.String("rva_range", l.rvaRange);
  m.String("address_range", l.addressRange);
  m.Boolean("decides_raw", l.decidesRaw);
  m.Boolean("decides_rva", l.decidesRva);
  return m;
}

// --- Why the headers cannot be used, as the companion says it.
inline const char* VerdictText(reference::Verdict verdict) {
  switch (verdict) {
    case reference::Verdict::NoMzSignature:
      return "not a PE file (no MZ signature at its start)";
    case reference::Verdict::NoPeSignature:
      return "not a PE file (no PE signature at e_lfanew)";
    case reference::Verdict::CutShort:
      return "header cut short (the file ends before the end of its section table)";
    case reference::Verdict::TablePast4GiB:
      return "section table past 4 GiB (e_lfanew + 24 + SizeOfOptionalHeader reaches 2^32)";
    case reference::Verdict::Whole:
      break;
  }
  return "";
}

// Its code, with --files.
inline const char* VerdictCode(reference::Verdict verdict) {
  switch (verdict) {
    case reference::Verdict::NoMzSignature:
    case reference::Verdict::NoPeSignature:
      return "not-pe";
    case reference::Verdict::CutShort:
      return "cut-short";
    case reference::Verdict::TablePast4GiB:
      return "table-past-4-gib";
    case reference::Verdict::Whole:
      break;
  }
  return "";
}

// --- --files: each line names its file (the manual page's "THE --files RULE").

// A line's form shows within its first bytes: the byte that decides it lies at most this far in.
constexpr size_t kFilesLineStart = 4096;

struct FilesLine {
  std::string text;  // the line without its end
  bool answered;
  std::string path;
  bool pathCut;  // the path of a rule line too long to hold: its first bytes
  std::string value;
  std::string rest;
};

inline bool IsIdentifierChar(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return letter || (!first && IsDecimalDigit(c));
}

// A rule line: a yara identifier, one space, then the path (at least a byte, no NUL); npos when none.
inline size_t RulePath(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && IsIdentifierChar(text[at], at == 0)) {
    ++at;
  }
  if (at == 0 || at + 1 >= text.size() || text[at] != ' ' || text.find('\0', at + 1) != std::string::npos) {
    return std::string::npos;
  }
  return at + 1;
}

// Where the grep or strings separator that starts at p ends (its last byte), or npos: ':' or NUL, digits,
// ':'; or ':', spaces, hexadecimal digits, ' '. value: its digits.
inline size_t SeparatorEnd(const std::string& t, size_t p, std::string* value) {
  if (t[p] != ':' && t[p] != '\0') {
    return std::string::npos;
  }
  size_t q = p + 1;
  while (q < t.size() && IsDecimalDigit(t[q])) {
    ++q;
  }
  if (q > p + 1 && q < t.size() && t[q] == ':') {
    *value = t.substr(p + 1, q - p - 1);
    return q;
  }
  if (t[p] != ':') {
    return std::string::npos;
  }
  q = p + 1;
  while (q < t.size() && t[q] == ' ') {
    ++q;
  }
  const size_t digits = q;
  while (q < t.size() && IsHexDigit(t[q])) {
    ++q;
  }
  if (q > p + 1 && digits > p + 1 && q > digits && q < t.size() && t[q] == ' ') {
    *value = t.substr(digits, q - digits);
    return q;
  }
  return std::string::npos;
}

// The lines of --files input, each with the file and value it names, in order: a yara match line
// belongs to the block of the rule line before it, which any other line ends.
inline std::vector<FilesLine> ReadFilesLines(const std::string& input) {
  std::vector<FilesLine> lines;
  bool inBlock = false;
  bool blockCut = false;
  std::string block;
  for (const InputLine& line : InputLines(input, false)) {
    const std::string& t = line.text;
    FilesLine f = {t, false, "", false, "", ""};
    // A match line: "0x", hexadecimal digits, ":$".
    size_t q = 2;
    while (q < t.size() && IsHexDigit(t[q])) {
      ++q;
    }
    const bool match = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X') && q > 2 &&
                       q + 1 < t.size() && t[q] == ':' && t[q + 1] == '$' && q + 1 <= kFilesLineStart;
    if (match) {
      if (inBlock) {
        f = {t, true, block, blockCut, t.substr(0, q), t.substr(q + 1)};
      }
      lines.push_back(f);
      continue;
    }
    bool decided = false;
    for (size_t p = 1; p < t.size() && !decided; ++p) {
      std::string value;
      const size_t end = SeparatorEnd(t, p, &value);
      if (end == std::string::npos || end > kFilesLineStart) {
        continue;
      }
      decided = true;
      inBlock = false;
      const std::string path = t.substr(0, p);
      if (path.find('\0') == std::string::npos) {
        f = {t, true, path, false, value, t.substr(end + 1)};
      }
    }
    if (!decided) {
      const bool overflow = t.size() > kFilesLineStart;
      const std::string held = t.substr(0, kFilesLineStart);
      const size_t at = RulePath(held);
      inBlock = at != std::string::npos;
      if (inBlock) {
        block = held.substr(at);
        blockCut = overflow;
      }
    }
    lines.push_back(f);
  }
  return lines;
}

// --- --structure and --exports: the fields after an answer, and their JSON members.

// The structure words in the order that breaks ties between ranges of one size (a part before its whole,
// the directories in their index order), as the manual page lists them.
constexpr const char* kStructureWords[] = {
    "dos-header",
    "dos-stub",
    "pe-signature",
    "file-header",
    "optional-header-standard-fields",
    "optional-header-windows-fields",
    "data-directory",
    "optional-header",
    "section-header",
    "section-table",
    "export-directory",
    "import-directory",
    "resource-directory",
    "exception-directory",
    "certificate-table",
    "base-relocation-directory",
    "debug-directory",
    "architecture-directory",
    "global-pointer-directory",
    "tls-directory",
    "load-config-directory",
    "bound-import-directory",
    "import-address-table",
    "delay-import-directory",
    "clr-header",
    "coff-symbol-table",
    "coff-string-table",
};
constexpr size_t kDataDirectoryEntryWord = 6;
constexpr size_t kSectionHeaderWord = 8;
constexpr size_t kExportDirectoryWord = 10;  // the directories 0 to 14 follow in order
constexpr size_t kCoffSymbolTableWord = 25;
constexpr const char* kDirectoryNames[] = {
    "export",          "import",       "resource",     "exception",      "certificate",
    "base-relocation", "debug",        "architecture", "global-pointer", "tls",
    "load-config",     "bound-import", "iat",          "delay-import",   "clr",
    "reserved",
};
constexpr uint64_t kStringTableSizeNotRead = UINT64_MAX;

struct Holder {
  size_t word;  // in kStructureWords
  uint32_t index;
  uint64_t size;  // as cut
  uint64_t offset;
};

// Adds [start, end) cut at limit when it holds value.
inline void Hold(std::vector<Holder>* holders, size_t word, uint32_t index, uint64_t start, uint64_t end,
                 uint64_t limit, uint64_t value) {
  const uint64_t cut = end < limit ? end : limit;
  if (start <= value && value < cut) {
    holders->push_back({word, index, cut - start, value - start});
  }
}

// The header parts at a raw offset, cut at the file's size.
inline void HoldHeaderParts(const Headers& h, uint64_t value, std::vector<Holder>* holders) {
  const uint64_t limit = h.fileSize;
  const uint64_t l = h.lfanew;
  const uint64_t directories = l + h.directoriesStart;
  const uint64_t directoriesEnd = directories + 8 * uint64_t{h.directoryCount};
  Hold(holders, 0, 0, 0, 0x40, limit, value);
  Hold(holders, 1, 0, 0x40, l, limit, value);
  Hold(holders, 2, 0, l, l + 4, limit, value);
  Hold(holders, 3, 0, l + 4, l + 24, limit, value);
  Hold(holders, 4, 0, l + 24, l + h.standardFieldsEnd, limit, value);
  Hold(holders, 5, 0, l + h.standardFieldsEnd, directories, limit, value);
  for (uint32_t i = 0; i < h.directoryCount; ++i) {
    Hold(holders, kDataDirectoryEntryWord, i, directories + 8 * uint64_t{i},
         directories + 8 * uint64_t{i} + 8, limit, value);
  }
  const uint64_t optionalEnd = l + 24 + h.optionalHeaderSize;
  Hold(holders, 7, 0, l + 24, optionalEnd > directoriesEnd ? optionalEnd : directoriesEnd, limit, value);
  for (uint32_t i = 0; i < h.count; ++i) {
    Hold(holders, kSectionHeaderWord, i, h.tableStart + 40 * uint64_t{i},
         h.tableStart + 40 * uint64_t{i} + 40, limit, value);
  }
  Hold(holders, 9, 0, h.tableStart, reference::TableEnd(h), limit, value);
}

// The data directories of RVAs (all but 4, the certificate table, and 15), cut at SizeOfImage.
inline void HoldDirectories(const Headers& h, uint64_t rva, std::vector<Holder>* holders) {
  for (uint32_t i = 0; i < h.directoryCount && i < 15; ++i) {
    if (i != 4 && h.directoryAddress[i] != 0 && h.directorySize[i] != 0) {
      Hold(holders, kExportDirectoryWord + i, 0, h.directoryAddress[i],
           uint64_t{h.directoryAddress[i]} + h.directorySize[i], h.sizeOfImage, rva);
    }
  }
}

// Every structure that holds a raw offset or an RVA, innermost first: the smallest, then by word, then by
// index. A raw offset: the header parts, the certificate table and the COFF tables (the string table its
// size field long, at least 4 bytes, or 4 when not read), all cut at the file's size, and the directories
// at the RVA the rule maps it to, or in the headers at the RVA equal to it. An RVA: the header parts below
// the headers' end, as the offset they are mapped from, and the directories.
inline std::vector<Holder> HoldersOf(const Headers& h, uint64_t value, From from, uint64_t stringTableSize) {
  std::vector<Holder> holders;
  const uint64_t headersEnd = reference::HeadersEnd(h);
  if (from == From::Rva) {
    if (value < headersEnd) {
      HoldHeaderParts(h, value, &holders);
    }
    HoldDirectories(h, value, &holders);
  } else if (value < h.fileSize) {
    HoldHeaderParts(h, value, &holders);
    if (h.directoryCount > 4 && h.directoryAddress[4] != 0 && h.directorySize[4] != 0) {
      Hold(&holders, 14, 0, h.directoryAddress[4], uint64_t{h.directoryAddress[4]} + h.directorySize[4],
           h.fileSize, value);
    }
    if (h.pointerToSymbolTable != 0) {
      const uint64_t strings = h.pointerToSymbolTable + reference::kSymbolSize * h.numberOfSymbols;
      const uint64_t size = stringTableSize == kStringTableSizeNotRead ? 4
                            : stringTableSize < 4                      ? 4
                                                                       : stringTableSize;
      Hold(&holders, kCoffSymbolTableWord, 0, h.pointerToSymbolTable, strings, h.fileSize, value);
      Hold(&holders, kCoffSymbolTableWord + 1, 0, strings, strings + size, h.fileSize, value);
    }
    const uint32_t rva = value < reference::kTwoTo32
                             ? reference::Map(h.sections, From::RawOffset, static_cast<uint32_t>(value))
                             : 0;
    if (rva != 0) {
      HoldDirectories(h, rva, &holders);
    } else if (value < headersEnd) {
      HoldDirectories(h, value, &holders);
    }
  }
  std::stable_sort(holders.begin(), holders.end(), [](const Holder& a, const Holder& b) {
    if (a.size != b.size) {
      return a.size < b.size;
    }
    return a.word != b.word ? a.word < b.word : a.index < b.index;
  });
  return holders;
}

inline bool Indexed(const Holder& holder) {
  return holder.word == kDataDirectoryEntryWord || holder.word == kSectionHeaderWord;
}

// An offset as the plain fields write it: 0x and its digits, upper case, without leading zeros.
inline std::string OffsetText(uint64_t offset) {
  char text[24];
  std::snprintf(text, sizeof text, "+0x%" PRIX64, offset);
  return text;
}

// One export as the table holds it, and the one at or before an RVA.
struct Export {
  uint32_t rva;
  uint32_t ordinal;
  std::string name;  // empty: by ordinal only
  bool cut;
};

struct Lookups {
  bool structure;
  uint64_t stringTableSize;
  bool exports;
  bool tableRead;                    // the directory gave a table
  const std::vector<Export>* table;  // any order
  uint32_t sizeOfImage;
  bool mapped;
};

// The nearest export at or before rva, inside the image; nullptr when none.
inline const Export* ExportBefore(const Lookups& lookups, uint64_t rva) {
  const Export* best = nullptr;
  if (!lookups.tableRead || rva >= lookups.sizeOfImage) {
    return nullptr;
  }
  for (const Export& e : *lookups.table) {
    if (e.rva <= rva && (best == nullptr || e.rva > best->rva)) {
      best = &e;
    }
  }
  return best;
}

inline std::string ExportText(const Export& e) {
  if (e.name.empty()) {
    return "#" + std::to_string(e.ordinal);
  }
  return NameText(reinterpret_cast<const uint8_t*>(e.name.data()), e.name.size()) + (e.cut ? "..." : "");
}

// What the fields look up for a value: the raw offset or RVA it stands for (a raw offset of o2a and o2r,
// read as an RVA in a dump; the RVA of r2o and of a2o, an address minus the base), and the answer's RVA
// (the value's, or for o2a and o2r the one it converts to, in a dump the offset itself).
struct Looked {
  std::vector<Holder> holders;
  const Export* exported;
  uint64_t rva;  // the answer's, with exported
};

inline Looked LookUp(const Headers& h, const Names& names, Dir dir, const Value& v, bool decimal,
                     bool rebased, uint64_t base, const Answer& a, const Lookups& lookups) {
  Looked looked = {{}, nullptr, 0};
  uint64_t value = 0;
  Answer failure = {};
  const uint64_t loadedAt = rebased ? base : h.imageBase;
  std::string name;
  std::string digits;
  const bool read =
      SplitNamed(v, &name, &digits)
          ? ResolveNamed(h, names, dir, name, digits, rebased, loadedAt, lookups.mapped, &value, &failure)
          : ReadValue(v, decimal, Pe32PlusAddress(h, dir), &value, &failure);
  if (!read) {
    return looked;
  }
  const bool raw = TakesRaw(dir);
  if (TakesAddress(dir)) {
    if (value < loadedAt) {
      return looked;
    }
    value -= loadedAt;
  }
  const From from = raw && !lookups.mapped ? From::RawOffset : From::Rva;
  if (lookups.structure) {
    looked.holders = HoldersOf(h, value, from, lookups.stringTableSize);
  }
  if (lookups.exports) {
    if (!raw || lookups.mapped) {
      looked.rva = value;
      looked.exported = ExportBefore(lookups, value);
    } else if (a.converted) {
      looked.rva = a.value;
      looked.exported = ExportBefore(lookups, a.value);
    }
  }
  return looked;
}

// The plain fields: WORD[INDEX]+0xOFF (a data-directory entry by its directory's name) or no-structure,
// then NAME+0xOFF, #ORDINAL+0xOFF or no-export.
inline std::string PlainFields(const Lookups& lookups, const Looked& looked) {
  std::string fields;
  if (lookups.structure) {
    if (looked.holders.empty()) {
      fields += " no-structure";
    } else {
      const Holder& inner = looked.holders[0];
      fields += std::string(" ") + kStructureWords[inner.word];
      if (inner.word == kSectionHeaderWord) {
        fields += "[" + std::to_string(inner.index) + "]";
      } else if (inner.word == kDataDirectoryEntryWord) {
        fields += std::string("[") + kDirectoryNames[inner.index] + "]";
      }
      fields += OffsetText(inner.offset);
    }
  }
  if (lookups.exports) {
    fields += looked.exported == nullptr
                  ? " no-export"
                  : " " + ExportText(*looked.exported) + OffsetText(looked.rva - looked.exported->rva);
  }
  return fields;
}

// The JSON members: structure, structure_index, structure_offset, structures; export, export_cut,
// export_ordinal, export_offset.
inline void AddJsonMembers(const Lookups& lookups, const Looked& looked, Members* m) {
  if (lookups.structure) {
    if (!looked.holders.empty()) {
      const Holder& inner = looked.holders[0];
      m->String("structure", kStructureWords[inner.word]);
      if (Indexed(inner)) {
        m->Number("structure_index", inner.index);
      }
      m->String("structure_offset", Hex(inner.offset, 8));
    }
    std::string array = "[";
    for (const Holder& holder : looked.holders) {
      array += array.size() > 1 ? ",{" : "{";
      array += std::string("\"structure\":\"") + kStructureWords[holder.word] + "\"";
      if (Indexed(holder)) {
        array += ",\"index\":" + std::to_string(holder.index);
      }
      array += ",\"offset\":\"" + Hex(holder.offset, 8) + "\"}";
    }
    m->Array("structures", array + "]");
  }
  if (lookups.exports && looked.exported != nullptr) {
    m->String("export", ExportText(*looked.exported));
    if (looked.exported->cut) {
      m->Boolean("export_cut", true);
    }
    m->Number("export_ordinal", looked.exported->ordinal);
    m->String("export_offset", Hex(looked.rva - looked.exported->rva, 8));
  }
}

}  // namespace cli_reference
