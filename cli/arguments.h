// The companion's command line: FILE DIRECTION [VALUE...] with the options --json, --lines, --decimal,
// --base ADDR, --help and --version anywhere before a "--". Pure.
#pragma once

#include "cli/values.h"

enum class Action { Convert, ListSections, Help, Version, UsageError };

constexpr unsigned kUsageErrorCapacity = 256;

struct Arguments {
  Action action;
  bool json;
  bool lines;        // standard input is read line by line, each line's first field its value
  bool decimal;      // values are decimal
  bool files;        // --files: no FILE; each line of standard input names its file
  const char* base;  // --base: the load address in place of ImageBase, hexadecimal; nullptr when not given
  bool structure;    // --structure: each answer names the structures that hold its value
  bool exports;      // --exports: each answer names the export at or before its RVA
  bool mapped;       // --mapped: FILE is laid out as the loader maps its image (a memory dump)
  const char* file;
  Direction direction;  // Convert only
  const char** values;  // in order; "-" stands for standard input; none: standard input
  int valueCount;
  char error[kUsageErrorCapacity];  // UsageError only: the message, without the program's name
};

// values has room for argc pointers; the values are put there, and point into argv.
Arguments ParseArguments(int argc, const char* const* argv, const char** values);

// The text of --help.
extern const char kUsageText[];
