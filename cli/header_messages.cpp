/*
 * Maps a failed header read to a fixed English reason, which JudgeFileRead copies into the file's
 * error answer.
 */
#include "cli/header_messages.h"

const char* HeaderReadText(HeaderReadResult result) {
  switch (result) {
    case HeaderReadResult::NoMzSignature:
      return "not a PE file (no MZ signature at its start)";
    case HeaderReadResult::NoPeSignature:
      return "not a PE file (no PE signature at e_lfanew)";
    case HeaderReadResult::CutShort:
      return "header cut short (the file ends before the end of its section table)";
    case HeaderReadResult::TablePast4GiB:
      return "section table past 4 GiB (e_lfanew + 24 + SizeOfOptionalHeader reaches 2^32)";
    case HeaderReadResult::OutOfMemory:
      return "not enough memory for its headers";
    // Both give the empty string: Whole is no failure, and JudgeFileRead words a ReadError from
    // strerror without calling here.
    case HeaderReadResult::Whole:
    case HeaderReadResult::ReadError:
      break;
  }
  return "";
}
