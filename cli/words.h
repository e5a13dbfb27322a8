// The words that the companion takes and prints, each written once: its options, directions and the
// `sections` action, the places and the error codes of a value that does not convert, the keys of each
// kind of JSON object, the exit statuses, and the section listing's column headings, characteristics
// letters and notes. The parser and the printers take their words from these tables, and a test holds
// --help, the manual page and the READMEs to them (tests/cli/documents_test.cpp), so a new word is one
// row of its table. Pure.
//
// The kinds that need a name in the code are lists of rows, WORD(Name, "text"), expanded once into an
// enum and once into the table of texts, so that the enum and the table cannot part.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cli/console.h"
#include "cli/values.h"
#include "pe/value_place.h"

#define PEOFFSET_WORD_NAME(name, ...) name,
#define PEOFFSET_WORD_TEXT(name, text, ...) text,

// --- The command line.

// Each option: its name, its short form (or nullptr) and what its argument stands for (or nullptr for
// none); the argument is the next one, or follows '=' ("--base ADDR", "--base=ADDR").
#define PEOFFSET_OPTIONS(OPTION)                     \
  OPTION(Json, "--json", nullptr, nullptr)           \
  OPTION(Lines, "--lines", nullptr, nullptr)         \
  OPTION(Files, "--files", nullptr, nullptr)         \
  OPTION(Decimal, "--decimal", nullptr, nullptr)     \
  OPTION(Base, "--base", nullptr, "ADDR")            \
  OPTION(Structure, "--structure", nullptr, nullptr) \
  OPTION(Exports, "--exports", nullptr, nullptr)     \
  OPTION(Mapped, "--mapped", nullptr, nullptr)       \
  OPTION(EndOfOptions, "--", nullptr, nullptr)       \
  OPTION(Help, "--help", "-h", nullptr)              \
  OPTION(Version, "--version", nullptr, nullptr)

enum class Option { PEOFFSET_OPTIONS(PEOFFSET_WORD_NAME) };

struct OptionWord {
  const char* name;
  const char* shortName;
  const char* argument;
};

#define PEOFFSET_OPTION_ROW(name, text, shortName, argument) {text, shortName, argument},
constexpr OptionWord kOptionWords[] = {PEOFFSET_OPTIONS(PEOFFSET_OPTION_ROW)};
#undef PEOFFSET_OPTION_ROW

constexpr const OptionWord& WordOf(Option option) {
  return kOptionWords[static_cast<size_t>(option)];
}

// The option that arg names, by its name or short form, or by "NAME=ARGUMENT" for an option that takes
// one (*attached then points at the argument, else it is nullptr); false for any other text.
bool FindOption(const char* arg, Option* option, const char** attached);

// The directions, in the order the documents list them.
struct DirectionWord {
  Direction direction;
  const char* word;
};
constexpr DirectionWord kDirectionWords[] = {
    {Direction::OffsetToAddress, "o2a"}, {Direction::AddressToOffset, "a2o"},
    {Direction::OffsetToRva, "o2r"},     {Direction::RvaToOffset, "r2o"},
    {Direction::AddressToRva, "a2r"},    {Direction::RvaToAddress, "r2a"},
};

// The action that stands where a direction does and lists the section table instead.
constexpr char kSectionsAction[] = "sections";

bool FindDirection(const char* word, Direction* direction);
// "o2a, a2o, o2r, r2o or sections", as the usage errors list what may stand there.
void DirectionChoices(char* text, size_t capacity, bool withSections);

// --- A value that does not convert.

// The fixed code of each reason, for JSON readers: it never changes with the wording.
struct ErrorCodeWord {
  ValueStatus status;
  const char* code;
};
constexpr ErrorCodeWord kErrorCodeWords[] = {
    {ValueStatus::NotHex, "not-hex"},
    {ValueStatus::NotDecimal, "not-decimal"},
    {ValueStatus::TooManyDigits, "too-many-digits"},
    {ValueStatus::TooLarge, "too-large"},
    {ValueStatus::NoSection, "no-section"},
    {ValueStatus::BelowImageBase, "below-image-base"},
    {ValueStatus::AddressWraps, "address-wraps"},
    {ValueStatus::UnknownName, "unknown-name"},
    {ValueStatus::PastSectionEnd, "past-section-end"},
    {ValueStatus::RvaNotOffset, "rva-not-offset"},
};
// "" for Converted, which has no code.
const char* CodeOf(ValueStatus status);

// With --files, the code of a line whose file cannot be used, whatever its value.
#define PEOFFSET_FILE_CODES(CODE)         \
  CODE(CannotOpen, "cannot-open")         \
  CODE(CannotRead, "cannot-read")         \
  CODE(NotPe, "not-pe")                   \
  CODE(CutShort, "cut-short")             \
  CODE(TablePast4GiB, "table-past-4-gib") \
  CODE(OutOfMemory, "out-of-memory")      \
  CODE(BaseTooLong, "base-too-long")      \
  CODE(PathTooLong, "path-too-long")

enum class FileCode { PEOFFSET_FILE_CODES(PEOFFSET_WORD_NAME) };
constexpr const char* kFileCodeWords[] = {PEOFFSET_FILE_CODES(PEOFFSET_WORD_TEXT)};

constexpr const char* WordOf(FileCode code) {
  return kFileCodeWords[static_cast<size_t>(code)];
}

// The word of each place where a value that no section holds lies, the same in plain lines and in JSON's
// "where", in the order in which the places are tested; a place that lies in an entry names it after its
// link word ("in" NAME, "through" NAME), the others have none (nullptr).
struct PlaceWord {
  Place place;
  const char* word;
  const char* link;
};
constexpr PlaceWord kPlaceWords[] = {
    {Place::MapsToZero, "maps-to-zero", "through"},
    {Place::PastEndOfFile, "past-end-of-file", nullptr},
    {Place::PastSizeOfImage, "past-size-of-image", nullptr},
    {Place::Uninitialised, "uninitialised", "in"},
    {Place::Headers, "headers", nullptr},
    {Place::Overlay, "overlay", nullptr},
    {Place::Gap, "gap", nullptr},
};
constexpr const PlaceWord& WordOf(Place place) {
  return kPlaceWords[static_cast<size_t>(place)];
}

// --- The keys of each kind of JSON object, in the order in which its object holds them.

// An answer to a value (rest: with --lines, the rest of its line).
#define PEOFFSET_ANSWER_KEYS(KEY)          \
  KEY(File, "file")                        \
  KEY(Value, "value")                      \
  KEY(ValueBytes, "value_bytes")           \
  KEY(Cut, "cut")                          \
  KEY(Result, "result")                    \
  KEY(Section, "section")                  \
  KEY(Name, "name")                        \
  KEY(Shadowed, "shadowed")                \
  KEY(ShadowedName, "shadowed_name")       \
  KEY(Error, "error")                      \
  KEY(Code, "code")                        \
  KEY(Where, "where")                      \
  KEY(WhereSection, "where_section")       \
  KEY(WhereName, "where_name")             \
  KEY(Structure, "structure")              \
  KEY(StructureIndex, "structure_index")   \
  KEY(StructureOffset, "structure_offset") \
  KEY(Structures, "structures")            \
  KEY(Export, "export")                    \
  KEY(ExportCut, "export_cut")             \
  KEY(ExportOrdinal, "export_ordinal")     \
  KEY(ExportOffset, "export_offset")       \
  KEY(Rest, "rest")                        \
  KEY(RestBytes, "rest_bytes")             \
  KEY(RestBytesCut, "rest_bytes_cut")

// The plain field of --structure when no structure holds the value, and of --exports when no export
// lies at or before its RVA.
constexpr char kNoStructureWord[] = "no-structure";
constexpr char kNoExportWord[] = "no-export";

// Each structure of --structure's list "structures", innermost first.
#define PEOFFSET_STRUCTURE_KEYS(KEY) \
  KEY(Structure, "structure")        \
  KEY(Index, "index")                \
  KEY(Offset, "offset")

// A line of --lines without a number.
#define PEOFFSET_LINE_KEYS(KEY) \
  KEY(Line, "line")             \
  KEY(LineBytes, "line_bytes")  \
  KEY(LineBytesCut, "line_bytes_cut")

// The image's object of `sections`.
#define PEOFFSET_IMAGE_KEYS(KEY)                       \
  KEY(Image, "image")                                  \
  KEY(ImageBase, "image_base")                         \
  KEY(Base, "base")                                    \
  KEY(ELfanew, "e_lfanew")                             \
  KEY(SizeOfOptionalHeader, "size_of_optional_header") \
  KEY(Table, "table")                                  \
  KEY(Entries, "entries")

// Each entry's object of `sections`.
#define PEOFFSET_ENTRY_KEYS(KEY)                      \
  KEY(Index, "index")                                 \
  KEY(Name, "name")                                   \
  KEY(NameCut, "name_cut")                            \
  KEY(NameField, "name_field")                        \
  KEY(VirtualSize, "virtual_size")                    \
  KEY(VirtualAddress, "virtual_address")              \
  KEY(SizeOfRawData, "size_of_raw_data")              \
  KEY(PointerToRawData, "pointer_to_raw_data")        \
  KEY(PointerToRelocations, "pointer_to_relocations") \
  KEY(PointerToLinenumbers, "pointer_to_linenumbers") \
  KEY(NumberOfRelocations, "number_of_relocations")   \
  KEY(NumberOfLinenumbers, "number_of_linenumbers")   \
  KEY(Characteristics, "characteristics")             \
  KEY(Flags, "flags")                                 \
  KEY(RawRange, "raw_range")                          \
  KEY(RvaRange, "rva_range")                          \
  KEY(AddressRange, "address_range")                  \
  KEY(DecidesRaw, "decides_raw")                      \
  KEY(DecidesRva, "decides_rva")

enum class AnswerKey { PEOFFSET_ANSWER_KEYS(PEOFFSET_WORD_NAME) };
enum class LineKey { PEOFFSET_LINE_KEYS(PEOFFSET_WORD_NAME) };
enum class ImageKey { PEOFFSET_IMAGE_KEYS(PEOFFSET_WORD_NAME) };
enum class EntryKey { PEOFFSET_ENTRY_KEYS(PEOFFSET_WORD_NAME) };
enum class StructureKey { PEOFFSET_STRUCTURE_KEYS(PEOFFSET_WORD_NAME) };

constexpr const char* kAnswerKeys[] = {PEOFFSET_ANSWER_KEYS(PEOFFSET_WORD_TEXT)};
constexpr const char* kLineKeys[] = {PEOFFSET_LINE_KEYS(PEOFFSET_WORD_TEXT)};
constexpr const char* kImageKeys[] = {PEOFFSET_IMAGE_KEYS(PEOFFSET_WORD_TEXT)};
constexpr const char* kEntryKeys[] = {PEOFFSET_ENTRY_KEYS(PEOFFSET_WORD_TEXT)};
constexpr const char* kStructureKeys[] = {PEOFFSET_STRUCTURE_KEYS(PEOFFSET_WORD_TEXT)};

constexpr const char* Key(AnswerKey key) {
  return kAnswerKeys[static_cast<size_t>(key)];
}
constexpr const char* Key(LineKey key) {
  return kLineKeys[static_cast<size_t>(key)];
}
constexpr const char* Key(ImageKey key) {
  return kImageKeys[static_cast<size_t>(key)];
}
constexpr const char* Key(EntryKey key) {
  return kEntryKeys[static_cast<size_t>(key)];
}
constexpr const char* Key(StructureKey key) {
  return kStructureKeys[static_cast<size_t>(key)];
}

// --- The exit statuses, from the best to the worst.

constexpr int kExitStatuses[] = {kExitAllConverted, kExitSomeValueFailed, kExitUsageOrFileError};

// --- The section listing.

// The column headings, in the order in which the columns are printed.
constexpr const char* kListingColumnHeadings[] = {
    "index",           "name",      "VirtualSize", "VirtualAddress", "SizeOfRawData", "PointerToRawData",
    "Characteristics", "raw range", "RVA range",   "address range",  "note",
};

// The characteristics that a reader looks for, one letter each in this order; '-' where the bit is clear.
struct CharacteristicsLetter {
  uint32_t bit;
  char letter;
  const char* flag;  // the bit's name in the SDK's headers
};
constexpr CharacteristicsLetter kCharacteristicsLetters[] = {
    {0x00000020, 'C', "IMAGE_SCN_CNT_CODE"},
    {0x00000040, 'I', "IMAGE_SCN_CNT_INITIALIZED_DATA"},
    {0x00000080, 'U', "IMAGE_SCN_CNT_UNINITIALIZED_DATA"},
    {0x02000000, 'D', "IMAGE_SCN_MEM_DISCARDABLE"},
    {0x10000000, 'S', "IMAGE_SCN_MEM_SHARED"},
    {0x40000000, 'R', "IMAGE_SCN_MEM_READ"},
    {0x80000000, 'W', "IMAGE_SCN_MEM_WRITE"},
    {0x20000000, 'X', "IMAGE_SCN_MEM_EXECUTE"},
};

// The note of an entry that decides no value of a kind: its word, then a colon and why (its range is
// empty, reaches 2^32 or lies inside earlier entries').
#define PEOFFSET_LISTING_NOTES(NOTE)                \
  NOTE(DecidesNothing, "decides nothing")           \
  NOTE(DecidesNoRawOffset, "decides no raw offset") \
  NOTE(DecidesNoRva, "decides no RVA")

enum class ListingNote { PEOFFSET_LISTING_NOTES(PEOFFSET_WORD_NAME) };
constexpr const char* kListingNoteWords[] = {PEOFFSET_LISTING_NOTES(PEOFFSET_WORD_TEXT)};

constexpr const char* WordOf(ListingNote note) {
  return kListingNoteWords[static_cast<size_t>(note)];
}
