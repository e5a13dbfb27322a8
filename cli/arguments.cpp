#include "cli/arguments.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

struct DirectionName {
  const char* name;
  Direction direction;
};

constexpr DirectionName kDirections[] = {
    {"o2a", Direction::OffsetToAddress},
    {"a2o", Direction::AddressToOffset},
    {"o2r", Direction::OffsetToRva},
    {"r2o", Direction::RvaToOffset},
};

constexpr char kSectionsWord[] = "sections";
constexpr char kBaseOption[] = "--base";

__attribute__((format(printf, 2, 3))) Arguments UsageError(Arguments arguments, const char* format, ...) {
  arguments.action = Action::UsageError;
  va_list details;
  va_start(details, format);
  std::vsnprintf(arguments.error, sizeof arguments.error, format, details);
  va_end(details);
  return arguments;
}

}  // namespace

const char kUsageText[] =
    "Usage: peoffset-cli [OPTION...] FILE DIRECTION [VALUE...]\n"
    "       peoffset-cli [--json] [--base ADDR] FILE sections\n"
    "Converts between raw file offsets and addresses of a PE image (PE32 or PE32+) through its\n"
    "section table, reading only the file's headers.\n"
    "\n"
    "DIRECTION:\n"
    "  o2a       raw file offset to address (ImageBase + RVA)\n"
    "  a2o       address to raw file offset\n"
    "  o2r       raw file offset to RVA\n"
    "  r2o       RVA to raw file offset\n"
    "  sections  the bases, the section table and each entry: its fields, its characteristics as\n"
    "            letters (C code, I initialised data, U uninitialised data, D discardable, S shared,\n"
    "            R read, W write, X execute; - where clear) and raw, its raw, RVA and address ranges,\n"
    "            and whether it decides no value (its ranges inside earlier entries'); a long name /N\n"
    "            as the COFF string table gives it\n"
    "\n"
    "VALUE: hexadecimal, either case, with or without 0x, at most 8 digits (16 for an address of a\n"
    "PE32+ image). With no VALUE, or with -, values are read from standard input, separated by white\n"
    "space, and each answer is written as soon as its value has been read. A VALUE that starts with -\n"
    "goes after --: peoffset-cli FILE DIRECTION -- VALUE...\n"
    "\n"
    "Each value gives one line: VALUE RESULT SECTION-NAME, or VALUE: REASON when it did not convert.\n"
    "A name shows printable ASCII as it is, \\ as \\\\, any other byte (a space too) as \\xNN, and an empty\n"
    "name as \\x00, so that a line always splits into its fields at white space.\n"
    "A value that no section holds says where it lies: (headers), (gap), (overlay),\n"
    "(past-end-of-file), (uninitialised, in NAME), (past-size-of-image) or (maps-to-zero, through\n"
    "NAME). An answer that lies past its entry's VirtualSize, in bytes that a later entry holds inside\n"
    "its own, ends with (past NAME's VirtualSize, inside OTHER's).\n"
    "\n"
    "Options:\n"
    "  --json       one JSON object per value instead: value, result, section (the entry's index),\n"
    "               name, and shadowed and shadowed_name for OTHER; or value, error, code, and where,\n"
    "               where_section and where_name when no section holds it; \"cut\":true after a value\n"
    "               longer than the 64 bytes kept; for sections, one object for the image and one\n"
    "               per entry\n"
    "  --lines      standard input line by line: a line's first field (after leading blanks, up to\n"
    "               the first blank or ':') is its value; a line whose first field is a number gets\n"
    "               its answer, a tab and the rest of the line after that blank or ':', any other\n"
    "               line is written unchanged (with --json: a key rest, or an object with line)\n"
    "  --decimal    values are decimal, at most 10 digits (20 for an address of a PE32+ image);\n"
    "               results stay hexadecimal\n"
    "  --base ADDR  the address the image is loaded at, in place of ImageBase for o2a, a2o and\n"
    "               sections: hexadecimal, at most 8 digits for a PE32 image, 16 for PE32+;\n"
    "               also --base=ADDR\n"
    "  --structure  each answer ends with one more field: the innermost structure that holds the\n"
    "               value (a raw offset, or the RVA of an RVA or address) and the value's offset in it,\n"
    "               WORD+0xOFF, section-header[INDEX]+0xOFF or data-directory[NAME]+0xOFF, or\n"
    "               no-structure. WORD: dos-header, dos-stub, pe-signature, file-header,\n"
    "               optional-header-standard-fields, optional-header-windows-fields, optional-header,\n"
    "               section-table, export-directory, import-directory, resource-directory,\n"
    "               exception-directory, certificate-table, base-relocation-directory,\n"
    "               debug-directory, architecture-directory, global-pointer-directory, tls-directory,\n"
    "               load-config-directory, bound-import-directory, import-address-table,\n"
    "               delay-import-directory, clr-header, coff-symbol-table, coff-string-table. With\n"
    "               --json: structure, structure_index, structure_offset, and structures (each one\n"
    "               that holds the value, innermost first: structure, index, offset)\n"
    "  --exports    each answer ends with one more field: the exported function at or before its RVA,\n"
    "               NAME+0xOFF (escaped as a section name), #ORDINAL+0xOFF for one by ordinal only, or\n"
    "               no-export; with --json: export, export_cut, export_ordinal, export_offset. An\n"
    "               export directory that cannot be read gives one note on standard error\n"
    "  --mapped     FILE is laid out as the loader maps its image (a memory dump): a raw offset is its\n"
    "               RVA, and each section spans VirtualSize rounded up to SectionAlignment\n"
    "  --           ends the options: every later argument is FILE, DIRECTION or a VALUE\n"
    "  -h, --help   this text\n"
    "  --version    the program's version\n"
    "\n"
    "Exit status: 0 when every value converted, 1 when some value did not, 2 for a usage or file error\n"
    "(a bad --base too) or input or output that cannot be read or written. A reader that closes the\n"
    "pipe early ends the program quietly, with the status of the values answered.\n"
    "The manual page, man peoffset-cli, is the full reference.\n";

Arguments ParseArguments(int argc, const char* const* argv, const char** values) {
  Arguments arguments = {};
  arguments.values = values;
  arguments.action = Action::Convert;
  const char* positionals[2] = {nullptr, nullptr};
  int positionalCount = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // "-" alone is a value (standard input); any other text that starts with '-' is an option.
    if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
      if (std::strcmp(arg, "--") == 0) {
        optionsEnded = true;
      } else if (std::strcmp(arg, "--json") == 0) {
        arguments.json = true;
      } else if (std::strcmp(arg, "--lines") == 0) {
        arguments.lines = true;
      } else if (std::strcmp(arg, "--decimal") == 0) {
        arguments.decimal = true;
      } else if (std::strcmp(arg, "--structure") == 0) {
        arguments.structure = true;
      } else if (std::strcmp(arg, "--exports") == 0) {
        arguments.exports = true;
      } else if (std::strcmp(arg, "--mapped") == 0) {
        arguments.mapped = true;
      } else if (std::strncmp(arg, kBaseOption, sizeof kBaseOption - 1) == 0 &&
                 (arg[sizeof kBaseOption - 1] == '\0' || arg[sizeof kBaseOption - 1] == '=')) {
        // "--base ADDR" or "--base=ADDR".
        if (arg[sizeof kBaseOption - 1] == '=') {
          arguments.base = arg + sizeof kBaseOption;
        } else if (i + 1 < argc) {
          arguments.base = argv[++i];
        } else {
          return UsageError(arguments, "--base needs an address (hexadecimal)");
        }
        // Its digits are checked again once the file tells whether its addresses have 8 or 16.
        uint64_t base = 0;
        if (!ReadBase(arguments.base, false, &base, arguments.error, sizeof arguments.error)) {
          arguments.action = Action::UsageError;
          return arguments;
        }
      } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
        arguments.action = Action::Help;
        return arguments;
      } else if (std::strcmp(arg, "--version") == 0) {
        arguments.action = Action::Version;
        return arguments;
      } else if (positionalCount == 2 && arg[1] != '-') {
        // After FILE and DIRECTION this is most likely a value, such as a negative number.
        return UsageError(arguments,
                          "unknown option '%s' (a value that starts with '-' goes after --: FILE "
                          "DIRECTION -- VALUE...)",
                          arg);
      } else {
        return UsageError(arguments, "unknown option '%s'", arg);
      }
    } else if (positionalCount < 2) {
      positionals[positionalCount++] = arg;
    } else {
      values[arguments.valueCount++] = arg;
    }
  }
  if (positionalCount == 0) {
    return UsageError(arguments, "missing FILE and DIRECTION");
  }
  arguments.file = positionals[0];
  if (positionalCount == 1) {
    return UsageError(arguments, "%s: missing DIRECTION (o2a, a2o, o2r, r2o or sections)", arguments.file);
  }
  const char* word = positionals[1];
  if (std::strcmp(word, kSectionsWord) == 0) {
    if (arguments.valueCount > 0) {
      return UsageError(arguments, "%s: sections takes no values, but got '%s'", arguments.file,
                        arguments.values[0]);
    }
    if (arguments.lines || arguments.decimal) {
      return UsageError(arguments, "%s: sections reads no values; --lines and --decimal are for conversions",
                        arguments.file);
    }
    if (arguments.structure || arguments.exports || arguments.mapped) {
      return UsageError(
          arguments, "%s: sections reads no values; --structure, --exports and --mapped are for conversions",
          arguments.file);
    }
    arguments.action = Action::ListSections;
    return arguments;
  }
  for (const DirectionName& d : kDirections) {
    if (std::strcmp(word, d.name) == 0) {
      arguments.direction = d.direction;
      return arguments;
    }
  }
  return UsageError(arguments, "%s: unknown direction '%s' (o2a, a2o, o2r, r2o or sections)", arguments.file,
                    word);
}
