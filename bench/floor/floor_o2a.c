/* floor_o2a: the simplest honest converter of raw file offsets to addresses, the floor that the
 * companion's speed is measured against (bench/cli/floor_bench.py). For every value that converts it
 * writes the line that `peoffset-cli FILE o2a` writes, byte for byte: "VALUE RESULT NAME", the value as
 * given, the address as 8 (PE32) or 16 (PE32+) upper-case hexadecimal digits, the section's name escaped
 * (printable ASCII as it is, a backslash doubled, any other byte as \xNN, an empty name as \x00), and
 * " (past NAME's VirtualSize, inside OTHER's)" where a later entry holds the value inside its VirtualSize
 * and the deciding one only past its own.
 *
 * A value that does not convert (no entry holds it, it maps to 0, or its address would reach 2^32 for
 * PE32, 2^64 for PE32+) gets "VALUE: not converted" (no reason, no place), the value cut after
 * 64 bytes with "..." as the companion cuts it; the exit status is then 1. A file that is no PE image
 * (or cannot be read) is exit status 2.
 *
 *   floor_o2a FILE < VALUES
 *
 * Values come from standard input only, separated by white space, hexadecimal with or without 0x, at
 * most 8 digits. Standard input is read in large blocks, each value is parsed in the one pass that splits
 * it off, the section table is walked in table order, the result is formatted by table lookup, and the
 * output goes out in large writes; whatever is written is flushed before the program waits for more
 * input, as the companion does, so that a reader gets each answer before it sends the next value. */
/* pread, and 64-bit file offsets for an e_lfanew past 2 GiB. */
#define _POSIX_C_SOURCE 200809L
#define _FILE_OFFSET_BITS 64

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum {
  kInputBlockSize = 1 << 20,
  kOutputBlockSize = 1 << 20,
  kValueTextCapacity = 64, /* bytes of a value's text that are kept, as the companion keeps them */
  kMaxDigits = 8,
  kNameSize = 8,
  kLongNameCapacity = 64, /* bytes of a long name that are kept, as the companion keeps them */
  kNameTextCapacity = 4 * kLongNameCapacity + 4, /* escaped, and "..." */
  kMaxLineLength = 1024, /* a value, "...", an address, two names and the words around them */
  kSymbolSize = 18,
  kStringTableSizeField = 4,
  kDosHeaderSize = 0x40,
  kLfanewAt = 0x3C,
  kNtFieldsSize = 0x40, /* the signature, the file header and the optional header up to ImageBase */
  kSectionEntrySize = 40,
  kPe32PlusMagic = 0x20B
};

/* What the floor keeps of one section entry, computed once. */
struct Section {
  uint32_t start;          /* PointerToRawData */
  uint32_t size;           /* SizeOfRawData; 0 when the range is empty or reaches 2^32 */
  uint32_t virtualAddress; /* VirtualAddress */
  uint64_t insideEnd;      /* the part of the raw data that VirtualSize covers ends here */
  int mayBeShadowed;       /* a later entry holds some of this range inside its VirtualSize, this one not */
  char name[kNameTextCapacity];
  uint32_t nameLength;
};

static struct Section* g_sections;
static uint32_t g_sectionCount;
static uint64_t g_imageBase;
static int g_pe32Plus;

static char g_output[kOutputBlockSize];
static size_t g_outputLength;

/* Each byte's class: its digit value, or one of the three below. */
enum { kSpace = 16, kLetterX = 17, kOther = 18 };
static uint8_t g_byteClass[256];
static char g_hexPairs[256][2]; /* "00" to "FF" */

static uint16_t Le16(const uint8_t* p) {
  return (uint16_t)(p[0] | p[1] << 8);
}
static uint32_t Le32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void BuildTables(void) {
  for (int c = 0; c < 256; ++c) {
    g_byteClass[c] = kOther;
    g_hexPairs[c][0] = "0123456789ABCDEF"[c >> 4];
    g_hexPairs[c][1] = "0123456789ABCDEF"[c & 0xF];
  }
  for (int c = '0'; c <= '9'; ++c) {
    g_byteClass[c] = (uint8_t)(c - '0');
  }
  for (int c = 0; c < 6; ++c) {
    g_byteClass['a' + c] = g_byteClass['A' + c] = (uint8_t)(10 + c);
  }
  g_byteClass[' '] = g_byteClass['\t'] = g_byteClass['\n'] = kSpace;
  g_byteClass['\r'] = g_byteClass['\v'] = g_byteClass['\f'] = kSpace;
  g_byteClass['x'] = g_byteClass['X'] = kLetterX;
}

static int ReadAt(int fd, uint64_t offset, uint8_t* buffer, size_t length) {
  size_t got = 0;
  while (got < length) {
    const ssize_t n = pread(fd, buffer + got, length - got, (off_t)(offset + got));
    if (n <= 0) {
      return 0;
    }
    got += (size_t)n;
  }
  return 1;
}

static void EscapeName(const uint8_t* raw, uint32_t length, int cut, struct Section* section) {
  uint32_t at = 0;
  for (uint32_t i = 0; i < length && raw[i] != 0; ++i) {
    if (raw[i] == '\\') {
      section->name[at++] = '\\';
      section->name[at++] = '\\';
    } else if (raw[i] > 0x20 && raw[i] < 0x7F) {
      section->name[at++] = (char)raw[i];
    } else {
      section->name[at++] = '\\';
      section->name[at++] = 'x';
      memcpy(section->name + at, g_hexPairs[raw[i]], 2);
      at += 2;
    }
  }
  if (at == 0) {
    memcpy(section->name, "\\x00", 4);
    at = 4;
  }
  if (cut) {
    memcpy(section->name + at, "...", 3);
    at += 3;
  }
  section->nameLength = at;
}

/* The bytes of [offset, offset + length) that the file holds: how many were read. */
static size_t ReadSome(int fd, uint64_t offset, uint8_t* buffer, size_t length) {
  size_t got = 0;
  while (got < length) {
    const ssize_t n = pread(fd, buffer + got, length - got, (off_t)(offset + got));
    if (n <= 0) {
      break;
    }
    got += (size_t)n;
  }
  return got;
}

/* An entry's name "/N" (N decimal, the rest zero bytes) names the string at offset N of the COFF string
 * table, after the symbols; the table's first 4 bytes are its size, themselves counted. The name is kept
 * up to its zero byte or kLongNameCapacity bytes, cut when the table goes on with a non-zero byte; a name
 * the table does not hold stays "/N". */
static void EntryName(int fd, const uint8_t* nt, const uint8_t* entry, struct Section* section) {
  uint32_t i = 1;
  uint32_t offset = 0;
  for (; entry[0] == '/' && i < kNameSize && entry[i] >= '0' && entry[i] <= '9'; ++i) {
    offset = offset * 10 + (uint32_t)(entry[i] - '0');
  }
  int isLong = entry[0] == '/' && i > 1;
  for (; isLong && i < kNameSize; ++i) {
    isLong = entry[i] == 0;
  }
  const uint32_t symbols = Le32(nt + 12); /* PointerToSymbolTable; NumberOfSymbols follows */
  uint8_t field[kStringTableSizeField];
  const uint64_t table = symbols + (uint64_t)kSymbolSize * Le32(nt + 16);
  uint8_t name[kLongNameCapacity + 1];
  if (isLong && symbols != 0 && ReadSome(fd, table, field, sizeof field) == sizeof field) {
    const uint32_t tableSize = Le32(field);
    if (offset >= kStringTableSizeField && offset < tableSize) {
      const uint32_t rest = tableSize - offset;
      const size_t wanted = rest > kLongNameCapacity ? kLongNameCapacity + 1 : rest;
      const size_t got = ReadSome(fd, table + offset, name, wanted);
      uint32_t length = 0;
      while (length < got && length < kLongNameCapacity && name[length] != 0) {
        ++length;
      }
      if (got > 0) {
        EscapeName(name, length, length == kLongNameCapacity && got > kLongNameCapacity && name[length] != 0,
                   section);
        return;
      }
    }
  }
  EscapeName(entry, kNameSize, 0, section);
}

/* The DOS header, the NT headers at e_lfanew and the section table after SizeOfOptionalHeader. */
static int ReadHeaders(const char* path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) {
    return 0;
  }
  uint8_t dos[kDosHeaderSize];
  uint8_t nt[kNtFieldsSize];
  int ok = ReadAt(fd, 0, dos, sizeof dos) && Le16(dos) == 0x5A4D;
  const uint64_t lfanew = ok ? Le32(dos + kLfanewAt) : 0;
  ok = ok && ReadAt(fd, lfanew, nt, sizeof nt) && Le32(nt) == 0x4550;
  uint8_t* table = NULL;
  if (ok) {
    g_sectionCount = Le16(nt + 6);
    g_pe32Plus = Le16(nt + 24) == kPe32PlusMagic;
    /* ImageBase lies 0x34 bytes after e_lfanew; PE32+'s 64 bits end where PE32's 32 bits end. */
    g_imageBase = g_pe32Plus ? (uint64_t)Le32(nt + 0x30) | (uint64_t)Le32(nt + 0x34) << 32 : Le32(nt + 0x34);
    const size_t tableSize = (size_t)g_sectionCount * kSectionEntrySize;
    table = malloc(tableSize + 1);
    g_sections = calloc(g_sectionCount + 1, sizeof *g_sections);
    ok = table != NULL && g_sections != NULL && ReadAt(fd, lfanew + 24 + Le16(nt + 20), table, tableSize);
  }
  for (uint32_t i = 0; ok && i < g_sectionCount; ++i) {
    const uint8_t* entry = table + (size_t)i * kSectionEntrySize;
    struct Section* s = &g_sections[i];
    const uint32_t virtualSize = Le32(entry + 8);
    s->virtualAddress = Le32(entry + 12);
    s->size = Le32(entry + 16);
    s->start = Le32(entry + 20);
    if ((uint64_t)s->start + s->size >= (uint64_t)1 << 32) {
      s->size = 0; /* the end wraps below the start: the range holds nothing */
    }
    const uint32_t rawSize = Le32(entry + 16);
    const uint32_t loaded = virtualSize != 0 ? virtualSize : rawSize; /* as the loader reads 0 */
    s->insideEnd = (uint64_t)s->start + (loaded < rawSize ? loaded : rawSize);
    EntryName(fd, nt, entry, s);
  }
  close(fd);
  /* Overlapping tables are rare; only their entries pay for the search of a later owner. */
  for (uint32_t i = 0; ok && i < g_sectionCount; ++i) {
    struct Section* s = &g_sections[i];
    const uint64_t end = (uint64_t)s->start + s->size;
    if (s->size == 0 || s->insideEnd >= end) {
      continue;
    }
    for (uint32_t j = i + 1; j < g_sectionCount; ++j) {
      if (g_sections[j].start < end && g_sections[j].insideEnd > s->start) {
        s->mayBeShadowed = 1;
      }
    }
  }
  free(table);
  return ok;
}

static void FlushOutput(void) {
  size_t done = 0;
  while (done < g_outputLength) {
    const ssize_t n = write(STDOUT_FILENO, g_output + done, g_outputLength - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      exit(2);
    }
    done += (size_t)n;
  }
  g_outputLength = 0;
}

static void Put(const char* text, size_t length) {
  memcpy(g_output + g_outputLength, text, length);
  g_outputLength += length;
}

static void PutHex(uint64_t value, int digits) {
  char* at = g_output + g_outputLength;
  for (int i = digits / 2 - 1; i >= 0; --i) { /* from the right: the low byte goes last */
    memcpy(at + 2 * i, g_hexPairs[value & 0xFF], 2);
    value >>= 8;
  }
  g_outputLength += (size_t)digits;
}

/* The later entry whose VirtualSize holds value, when the deciding one holds it only past its own. */
static const struct Section* ShadowOwner(uint32_t decider, uint32_t value) {
  const struct Section* s = &g_sections[decider];
  if (!s->mayBeShadowed || value < s->insideEnd) {
    return NULL;
  }
  for (uint32_t j = decider + 1; j < g_sectionCount; ++j) {
    if (value >= g_sections[j].start && value < g_sections[j].insideEnd) {
      return &g_sections[j];
    }
  }
  return NULL;
}

/* One value's line; 0 when it does not convert. */
static int Answer(const char* text, uint64_t length, uint64_t value, int valid) {
  if (g_outputLength + kMaxLineLength > kOutputBlockSize) {
    FlushOutput();
  }
  const size_t kept = length < kValueTextCapacity ? (size_t)length : kValueTextCapacity;
  Put(text, kept);
  uint32_t i = 0;
  uint32_t rva = 0;
  if (valid) {
    for (; i < g_sectionCount; ++i) {
      if ((uint32_t)value - g_sections[i].start < g_sections[i].size) {
        rva = (uint32_t)value - g_sections[i].start + g_sections[i].virtualAddress;
        break; /* the first entry in table order decides, even when it maps to 0 */
      }
    }
  }
  /* An address that would reach 2^32 (PE32) or 2^64 (PE32+) does not convert either. */
  const uint64_t last = g_pe32Plus ? UINT64_MAX : UINT32_MAX;
  if (rva == 0 || g_imageBase > last || rva > last - g_imageBase) {
    if (length > kValueTextCapacity) {
      Put("...", 3);
    }
    Put(": not converted\n", 16);
    return 0;
  }
  const struct Section* s = &g_sections[i];
  Put(" ", 1);
  PutHex(g_imageBase + rva, g_pe32Plus ? 16 : 8);
  Put(" ", 1);
  Put(s->name, s->nameLength);
  const struct Section* owner = ShadowOwner(i, (uint32_t)value);
  if (owner != NULL) {
    Put(" (past ", 7);
    Put(s->name, s->nameLength);
    Put("'s VirtualSize, inside ", 23);
    Put(owner->name, owner->nameLength);
    Put("'s)", 3);
  }
  Put("\n", 1);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: floor_o2a FILE < VALUES\n");
    return 2;
  }
  BuildTables();
  if (!ReadHeaders(argv[1])) {
    fprintf(stderr, "floor_o2a: %s: cannot read it as a PE image\n", argv[1]);
    return 2;
  }
  static char input[kInputBlockSize];
  char text[kValueTextCapacity];
  uint64_t length = 0; /* bytes of the value so far, kept or not */
  uint32_t digits = 0;
  uint64_t value = 0;
  int valid = 1;
  int failed = 0;
  for (;;) {
    FlushOutput();
    const ssize_t got = read(STDIN_FILENO, input, sizeof input);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return 2;
    }
    /* A zero-length read ends the input; one blank more ends its last value. */
    const ssize_t end = got > 0 ? got : 1;
    for (ssize_t k = 0; k < end; ++k) {
      const unsigned char c = got > 0 ? (unsigned char)input[k] : ' ';
      const uint8_t kind = g_byteClass[c];
      if (kind == kSpace) {
        if (length > 0) {
          failed |= !Answer(text, length, value, valid && digits > 0 && digits <= kMaxDigits);
          length = digits = 0;
          value = 0;
          valid = 1;
        }
        continue;
      }
      if (kind < 16) {
        value = value << 4 | kind;
        digits += digits <= kMaxDigits; /* one past the most is enough to refuse it */
      } else if (kind == kLetterX && length == 1 && text[0] == '0') {
        digits = 0; /* "0x" or "0X" in front */
      } else {
        valid = 0;
      }
      if (length < kValueTextCapacity) {
        text[length] = (char)c;
      }
      ++length;
    }
    if (got == 0) {
      FlushOutput();
      return failed ? 1 : 0;
    }
  }
}
