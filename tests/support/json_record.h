// A copy of every JSON line that the tests and the fuzz replay see the companion write, kept in the file
// that the environment variable PEOFFSET_JSON_RECORD names, so that one pass checks them all against the
// companion's JSON Schema (tests/cli/check-json-lines.py). Without the variable nothing is kept.
#pragma once

#include <string>
#include <vector>

// True when a run of the companion with these arguments writes JSON: --json among its options (before
// any "--").
bool WritesJson(const std::vector<std::string>& args);

// Adds line, without its line end, to the record; the first line a process adds empties the file first,
// so that a record holds one run's lines.
void RecordJsonLine(const std::string& line);

// Adds the lines of a run's output when its args make the companion write JSON.
void RecordJsonOutput(const std::vector<std::string>& args, const std::vector<std::string>& lines);
