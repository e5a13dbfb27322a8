/*
 * Reads the command line into one Arguments value, which says what to do and with which options,
 * or carries the text of a usage error. ParseArguments goes through the arguments once, setting
 * options as they come and sorting the rest into two positionals and a list of values. Only after
 * that does it give the positionals their meaning, because --files may stand anywhere and changes
 * what the first one is. The --files form is checked by FilesArguments, the other forms in
 * ParseArguments itself. Parsing stops at the first error found, and no file is opened here.
 */
#include "cli/arguments.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cli/words.h"

namespace {

// Works on a copy of what has been parsed so far and returns it marked as an error, so a caller
// can return the result directly. The attribute makes the compiler check the details against the
// format: parameter 2 is the format and the details start at 3.
__attribute__((format(printf, 2, 3))) Arguments UsageError(Arguments arguments, const char* format, ...) {
  arguments.action = Action::UsageError;
  va_list details;
  va_start(details, format);
  // The message is cut to the size of the error buffer, so a very long argument quoted in it
  // shortens the text and cannot overrun.
  std::vsnprintf(arguments.error, sizeof arguments.error, format, details);
  va_end(details);
  return arguments;
}

// --lines is about standard input: values on the command line leave it unread unless '-' stands among them.
bool LinesReadInput(const Arguments& arguments) {
  // Without --lines there is nothing to check, and with no values at all standard input is the
  // source anyway.
  if (!arguments.lines || arguments.valueCount == 0) {
    return true;
  }
  for (int i = 0; i < arguments.valueCount; ++i) {
    // A '-' given after "--" counts too, because the parser stores it among the values like any
    // other.
    if (std::strcmp(arguments.values[i], "-") == 0) {
      return true;
    }
  }
  return false;
}

// With --files the only argument is DIRECTION: the files and the values come from standard input.
Arguments FilesArguments(Arguments arguments, const char* const positionals[2], int positionalCount) {
  // Filled before the checks because two of the messages below list the choices. The flag is false
  // here and true in ParseArguments, whose form also accepts sections.
  char choices[kUsageErrorCapacity];
  DirectionChoices(choices, sizeof choices, false);
  if (positionalCount == 0) {
    return UsageError(arguments, "--files: missing DIRECTION (%s)", choices);
  }
  const char* word = positionals[0];
  // Tested before the direction lookup, so that sections, a valid word elsewhere, gets its own
  // explanation and not "unknown direction".
  if (std::strcmp(word, kSectionsAction) == 0) {
    return UsageError(arguments, "--files answers values; sections lists the table of one FILE");
  }
  // Comes before the direction check so that the likely mistake is named: "--files a.exe o2a" is
  // told that no FILE is taken, and not that a.exe is an unknown direction.
  if (positionalCount > 1 || arguments.valueCount > 0) {
    // The second positional stands before any value on the command line, so it is the first
    // surplus argument and the one to quote.
    const char* extra = positionalCount > 1 ? positionals[1] : arguments.values[0];
    return UsageError(arguments,
                      "--files takes no FILE or VALUE, but got '%s' (each input line names its file)", extra);
  }
  if (arguments.lines) {
    return UsageError(arguments, "--files reads standard input line by line itself; --lines is for one FILE");
  }
  // On success the direction is stored straight into arguments.
  if (!FindDirection(word, &arguments.direction)) {
    return UsageError(arguments, "--files: unknown direction '%s' (%s)", word, choices);
  }
  // The action is still Convert and file has not been set on this path, so the caller must look at
  // files before it uses file.
  return arguments;
}

}  // namespace

// The adjacent literals join into one string, so each line carries its own \n, and a backslash
// meant for the reader is written twice. The limits quoted here, such as 1024 files, 16 MiB of
// tables or 4096 bytes of a line, are plain text: changing one in the code does not change it
// here. The same holds for option names and error codes, so a new option needs a line here as well
// as a case in ParseArguments.
const char kUsageText[] =
    "Usage: peoffset-cli [OPTION...] FILE DIRECTION [VALUE...]\n"
    "       peoffset-cli [--json] [--base ADDR] FILE sections\n"
    "       peoffset-cli --files [--json] [--decimal] [--structure] [--exports] [--mapped] [--base ADDR]\n"
    "                    DIRECTION\n"
    "Converts between raw file offsets and addresses of a PE image (PE32 or PE32+) through its\n"
    "section table, reading only the file's headers.\n"
    "\n"
    "DIRECTION:\n"
    "  o2a       raw file offset to address (ImageBase + RVA)\n"
    "  a2o       address to raw file offset\n"
    "  o2r       raw file offset to RVA\n"
    "  r2o       RVA to raw file offset\n"
    "  a2r       address to RVA (the address minus ImageBase, or --base)\n"
    "  r2a       RVA to address; a2r and r2a convert an RVA exactly when r2o does\n"
    "  sections  the bases, the section table and each entry: its fields, its characteristics as\n"
    "            letters (C code, I initialised data, U uninitialised data, D discardable, S shared,\n"
    "            R read, W write, X execute; - where clear) and raw, its raw, RVA and address ranges,\n"
    "            and whether it decides no value, and why (its range empty, reaching 2^32 or inside\n"
    "            earlier entries'); a long name /N as the COFF string table gives it\n"
    "\n"
    "VALUE: hexadecimal, either case, with or without 0x, at most 8 digits (16 for an address of a\n"
    "PE32+ image). With no VALUE, or with -, values are read from standard input, separated by white\n"
    "space, and each answer is written as soon as its value has been read. A VALUE that starts with -\n"
    "goes after --: peoffset-cli FILE DIRECTION -- VALUE...\n"
    "A VALUE may also be NAME+HEX, HEX hexadecimal (with or without 0x, at most 8 digits, also with\n"
    "--decimal). NAME is a section's name as sections shows it: its PointerToRawData + HEX for o2a and\n"
    "o2r, its VirtualAddress + HEX for r2o and r2a, the base + VirtualAddress + HEX for a2o and a2r, HEX\n"
    "below its SizeOfRawData (raw) or VirtualSize (0: SizeOfRawData). Or NAME is FILE's module name,\n"
    "with or without its extension, in any case: the RVA HEX, as WinDbg and crash reports write it\n"
    "(notepad+1a2b, notepad.exe+0x1A2B), which o2a and o2r, taking raw offsets, turn away.\n"
    "\n"
    "Each value gives one line: VALUE RESULT SECTION-NAME, or VALUE: REASON when it did not convert.\n"
    "A name shows printable ASCII as it is, \\ as \\\\, any other byte (a space too) as \\xNN, and an empty\n"
    "name as \\x00, so that a line always splits into its fields at white space.\n"
    "A value that no section holds says where it lies: (headers), (gap), (overlay),\n"
    "(past-end-of-file), (uninitialised, in NAME), (past-size-of-image) or (maps-to-zero, through\n"
    "NAME). An answer that lies past its entry's VirtualSize, in bytes that a later entry holds inside\n"
    "its own, ends with (past NAME's VirtualSize, inside OTHER's).\n"
    "An entry named /N shows as the COFF string table names it, in answers as in sections.\n"
    "An address that would reach 2^32 (PE32) or 2^64 (PE32+) is an error, in every direction that gives\n"
    "or takes one, and sections shows such a range as none (wraps), or (wraps) after its last address.\n"
    "\n"
    "Options:\n"
    "  --json       one JSON object per value instead: value, result, section (the entry's index),\n"
    "               name, and shadowed and shadowed_name for OTHER; or value, error, code (not-hex,\n"
    "               not-decimal, too-many-digits, too-large, no-section, below-image-base,\n"
    "               unknown-name, past-section-end, rva-not-offset, address-wraps) and where,\n"
    "               where_section and where_name when no section holds it; \"cut\":true after a value\n"
    "               longer than the 64 bytes kept; value_bytes, rest_bytes and line_bytes after a\n"
    "               text that is not UTF-8: its exact bytes in base64 (up to 65536 of a line's, with\n"
    "               rest_bytes_cut or line_bytes_cut past them); for sections, one object for the\n"
    "               image and one per entry\n"
    "  --lines      standard input line by line: a line's first field (after leading blanks, up to\n"
    "               the first blank or ':') is its value; a line whose first field is a number or\n"
    "               NAME+HEX gets its answer, a tab and the rest of the line after that blank or\n"
    "               ':', any other line is written unchanged (with --json: a key rest, or an object\n"
    "               with line), once its line has ended; values on the command line need - among\n"
    "               them\n"
    "  --files      no FILE: each line of standard input names its file, as grep -b, yara -s and\n"
    "               strings -f -t x print them, and its value is answered against that file. A\n"
    "               line is the first of these that it matches, within its first 4096 bytes:\n"
    "                 0xHEX:$REST       yara -s match line: value 0xHEX, the file of its block\n"
    "                 PATH:DIGITS:REST  grep -b (grep -Z: PATH, NUL, DIGITS:REST); use --decimal\n"
    "                 PATH: HEX REST    strings -f -t x: one or more spaces before HEX\n"
    "                 RULE PATH         yara -s rule line (RULE a yara identifier, one space):\n"
    "                                   written unchanged; opens a block of the 0x lines after it\n"
    "               PATH ends at the first ':' (or NUL) that starts one of those separators, so it\n"
    "               may hold ':' and spaces, but a path that holds such a separator is read short\n"
    "               and taken for that form; a rule line's PATH is all of its line after the first\n"
    "               space. Any other line, and a 0x line outside a block, is written unchanged.\n"
    "               An answered line is PATH ANSWER<tab>REST, PATH escaped as a name is (--json:\n"
    "               key file first). A file that cannot be used gives each of its lines an error\n"
    "               with a code (cannot-open, not-pe, ...). Each file's headers are read once while\n"
    "               held: at most 1024 files and 16 MiB of paths, tables and export tables, the least\n"
    "               recently named let go first; --base is checked against each file, and\n"
    "               --structure, --exports and --mapped answer as for one FILE. Not with sections,\n"
    "               --lines, FILE or VALUE\n"
    "  --decimal    values are decimal, at most 10 digits (20 for an address of a PE32+ image);\n"
    "               results stay hexadecimal\n"
    "  --base ADDR  the address the image is loaded at, in place of ImageBase for o2a, a2o, a2r,\n"
    "               r2a and sections: hexadecimal, at most 8 digits for a PE32 image, 16 for PE32+;\n"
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
    "Exit status: 0 when every value converted, 1 when some value did not (or, with --files, some\n"
    "line's file could not be used), 2 for a usage or file error\n"
    "(a bad --base too) or input or output that cannot be read or written. A reader that closes the\n"
    "pipe early ends the program quietly, with the status of the values answered.\n"
    "The manual page, man peoffset-cli, is the full reference.\n";

// The caller owns values, and the result points into both it and argv, so both must outlive the
// returned Arguments. No text is copied except into error.
Arguments ParseArguments(int argc, const char* const* argv, const char** values) {
  Arguments arguments = {};
  arguments.values = values;
  // Convert stands unless help, version, sections or an error replaces it, so a successful parse
  // of a direction never sets the action again.
  arguments.action = Action::Convert;
  // Holds FILE and DIRECTION, or with --files just DIRECTION. Which it is cannot be known until
  // all options have been seen.
  const char* positionals[2] = {nullptr, nullptr};
  int positionalCount = 0;
  // Set once by "--" and never cleared; from then on a leading '-' has no special meaning, so "--
  // -5" passes -5 on as an ordinary argument.
  bool optionsEnded = false;
  // Starts at 1 because argv[0] is the program's own name.
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // "-" alone is a value (standard input); any other text that starts with '-' is an option.
    if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
      Option option = Option::EndOfOptions;
      const char* attached = nullptr;
      // option and attached are used only when this succeeds; attached stays null unless the
      // option came with its text joined on, as in --base=400000.
      if (!FindOption(arg, &option, &attached)) {
        // The hint is kept for a single dash after both positionals: "a.exe o2a -5" gets it, while
        // "a.exe o2a --foo" is more likely a mistyped option and gets the short message.
        if (positionalCount == 2 && arg[1] != '-') {
          // After FILE and DIRECTION this is most likely a value, such as a negative number.
          return UsageError(arguments,
                            "unknown option '%s' (a value that starts with '-' goes after --: FILE "
                            "DIRECTION -- VALUE...)",
                            arg);
        }
        return UsageError(arguments, "unknown option '%s'", arg);
      }
      switch (option) {
        case Option::EndOfOptions:
          // The "--" itself is not stored. A second one is no longer an option and lands among the
          // positionals or values.
          optionsEnded = true;
          break;
        case Option::Json:
          arguments.json = true;
          break;
        case Option::Lines:
          arguments.lines = true;
          break;
        case Option::Decimal:
          arguments.decimal = true;
          break;
        case Option::Files:
          arguments.files = true;
          break;
        case Option::Structure:
          arguments.structure = true;
          break;
        case Option::Exports:
          arguments.exports = true;
          break;
        case Option::Mapped:
          arguments.mapped = true;
          break;
        case Option::Base: {
          // "--base ADDR" or "--base=ADDR".
          if (attached != nullptr) {
            arguments.base = attached;
          } else if (i + 1 < argc) {
            // Takes the next argument whatever it looks like and steps over it, so the loop does
            // not read it again as an option or a positional. In "--base --json" the text --json
            // is therefore taken as the address.
            arguments.base = argv[++i];
          } else {
            return UsageError(arguments, "--base needs an address (hexadecimal)");
          }
          // Its digits are checked again once the file tells whether its addresses have 8 or 16.
          uint64_t base = 0;
          // Checked on the spot, so a malformed base is reported before any file is needed. The
          // number itself is dropped and only the text is kept in arguments.base. When --base is
          // repeated, each one is checked and the last stays.
          if (!ReadBase(arguments.base, false, &base, arguments.error, sizeof arguments.error)) {
            // Set directly and not through UsageError, because ReadBase is handed the error buffer
            // to fill and formatting a second message would overwrite it.
            arguments.action = Action::UsageError;
            return arguments;
          }
          break;
        }
        case Option::Help:
          arguments.action = Action::Help;
          // Returns at once, so what follows is not examined: "--help --foo" shows the help, while
          // "--foo --help" is a usage error. FILE and DIRECTION are not required either.
          return arguments;
        case Option::Version:
          arguments.action = Action::Version;
          return arguments;
      }
    } else if (positionalCount < 2) {
      // Options may stand between or after these; only the order of the non-option arguments
      // counts.
      positionals[positionalCount++] = arg;
    } else {
      // Values begin after both positionals are filled, so there are at most argc - 3 of them:
      // with "peoffset-cli a.exe o2a 400 500" argc is 5 and two are stored. An array of argc
      // pointers is thus large enough.
      values[arguments.valueCount++] = arg;
    }
  }
  // Decided only after the loop, so --files works in any position, even after DIRECTION.
  if (arguments.files) {
    return FilesArguments(arguments, positionals, positionalCount);
  }
  if (positionalCount == 0) {
    return UsageError(arguments, "missing FILE and DIRECTION");
  }
  // Set before the remaining checks because their messages begin with the file's name.
  arguments.file = positionals[0];
  char choices[kUsageErrorCapacity];
  DirectionChoices(choices, sizeof choices, true);
  if (positionalCount == 1) {
    return UsageError(arguments, "%s: missing DIRECTION (%s)", arguments.file, choices);
  }
  const char* word = positionals[1];
  // sections is an action and not a direction, so it is compared before FindDirection is asked.
  if (std::strcmp(word, kSectionsAction) == 0) {
    if (arguments.valueCount > 0) {
      return UsageError(arguments, "%s: sections takes no values, but got '%s'", arguments.file,
                        arguments.values[0]);
    }
    // Options that only affect conversions are refused here and in the next check, so that none is
    // silently ignored. --json and --base pass, as both apply to a listing.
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
  // An unknown direction is reported ahead of a misuse of --lines, since the --lines check runs
  // only once the word has been recognised.
  if (FindDirection(word, &arguments.direction)) {
    // "--lines a.exe o2a 400" is refused because nothing would read the lines; adding '-' after
    // 400, or leaving out the value, makes it valid.
    if (!LinesReadInput(arguments)) {
      return UsageError(arguments, "--lines reads standard input: give no VALUE, or '-' among the values");
    }
    return arguments;
  }
  // Reached only when the word is neither sections nor a known direction. Swapping FILE and
  // DIRECTION ends here too: "o2a a.exe" reports a.exe as the unknown direction and o2a as the
  // file.
  return UsageError(arguments, "%s: unknown direction '%s' (%s)", arguments.file, word, choices);
}
