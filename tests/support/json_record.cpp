/*
 * Copies JSON lines to a file chosen by an environment variable. RecordJsonOutput filters a run by
 * its arguments and passes its lines to RecordJsonLine, which gets the one shared stream from
 * RecordFile.
 */
#include "tests/support/json_record.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kRecordVariable[] = "PEOFFSET_JSON_RECORD";

// Opened once, at the first line, and left to the process's end to be flushed and closed.
FILE* RecordFile() {
  static FILE* file = nullptr;
  static bool opened = false;
  if (!opened) {
    // Set before the variable is looked up, so an unset one is also remembered and not looked up
    // again.
    opened = true;
    const char* path = std::getenv(kRecordVariable);
    if (path != nullptr && path[0] != '\0') {
      // Binary mode keeps each line end a single line feed on Windows too.
      file = std::fopen(path, "wb");
      if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot write %s\n", kRecordVariable, path);
        std::abort();
      }
    }
  }
  return file;
}

}  // namespace

bool WritesJson(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // Order matters: a "--json" after "--" does not count.
    if (arg == "--") {
      return false;
    }
    if (arg == "--json") {
      return true;
    }
  }
  return false;
}

void RecordJsonLine(const std::string& line) {
  FILE* file = RecordFile();
  if (file != nullptr) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
  }
}

void RecordJsonOutput(const std::vector<std::string>& args, const std::vector<std::string>& lines) {
  if (WritesJson(args)) {
    for (const std::string& line : lines) {
      RecordJsonLine(line);
    }
  }
}
