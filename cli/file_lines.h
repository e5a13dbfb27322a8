// Standard input read line by line with --files: each line names the file that its value belongs to, as
// grep -b, yara -s and strings -f -t x print them. A line's form shows at its start:
//   yara match line  "0x" HEX ":$..."          the file of the rule line that opened the block it is in;
//   grep -b          PATH ":" DIGITS ":" REST  (or PATH NUL DIGITS ":" REST, as grep -Z writes it);
//   strings -f -t x  PATH ":" SPACES HEX " " REST;
//   yara rule line   RULE " " PATH              opens a block (RULE a yara identifier), passed on unchanged;
// any other line is passed on unchanged and ends the block. PATH ends at the first ':' (or NUL) that
// starts a grep or strings separator, so a path may hold ':' and spaces but not such a separator. Pure:
// the filter takes input in pieces of any size and keeps only a line's start, so lines of any length
// run in constant memory.
#pragma once

#include <cstdint>

#include "cli/values.h"

// A line's form shows within its first bytes: the path and what follows it up to its value's last
// digit, and a rule line whole. A line that has not shown its form within them is passed on unchanged;
// if it starts as a rule line, its block's file is a path too long to be kept.
constexpr uint32_t kLineStartCapacity = 4096;

// What the filter found, in input order.
struct FileLineEvents {
  void* context;
  // The line's value belongs to the file at path (pathLength bytes, no NUL among them); pathCut: the
  // path went on past the bytes kept. What follows the value's separator comes as text.
  void (*answer)(void* context, const char* path, uint32_t pathLength, bool pathCut, const ValueText& value);
  // The line names no file's value: all of it comes as text.
  void (*other)(void* context);
  void (*text)(void* context, const char* bytes, uint32_t length);
  void (*end)(void* context);
};

// Where the filter is in a candidate separator after a path.
enum class SeparatorStep { None, Colon, Nul, Digits, Spaces, HexDigits };
// Where it is in a yara match line's start, "0x" HEX ":$".
enum class MatchStep { Zero, X, FirstDigit, Digits, Colon, Failed };

// Zero-initialise it.
struct FileLineFilter {
  bool decided;    // the line's form is known: what is left of it is text
  bool started;    // some byte of the current line has been read
  bool pendingCr;  // a CR was read last: it belongs to the line end if an LF follows
  MatchStep match;
  SeparatorStep separator;
  uint32_t separatorAt;  // where the candidate separator starts in start
  ValueText value;       // the candidate's digits
  uint32_t length;
  char start[kLineStartCapacity];  // the line's start, held until its form shows
  // The yara block that the last rule line opened, while only match lines have followed it.
  bool inBlock;
  bool blockCut;
  uint32_t blockLength;
  char block[kLineStartCapacity];
};

// A line ends at LF or at the end of the input; a CR just before it belongs to the line end.
void FilterFileLines(FileLineFilter* filter, const char* bytes, uint32_t length,
                     const FileLineEvents& events);
// The end of the input ends the last line, if it has any byte.
void EndFileLines(FileLineFilter* filter, const FileLineEvents& events);
