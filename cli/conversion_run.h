// One run of conversions on a file's headers: each value converted in the run's direction, counted when
// it does not convert, and answered in the run's printer's form. Pure.
#pragma once

#include <cstdint>

#include "cli/input_lines.h"
#include "cli/printer.h"
#include "cli/values.h"

struct ConversionRun {
  const PeHeaders& headers;
  Direction direction;
  ValueOptions options;
  const Printer& printer;
  uint64_t failed;  // the values that did not convert so far
  // --structure and --exports, kept by the caller for the run: a --files line's run is made for it
  // alone, and the lookups' ranges are most of a run's size.
  const AnswerLookups& lookups;
};

// The line that answers value.
OutputLine AnswerValue(ConversionRun* run, const ValueText& value);
// The same for the writer of --lines.
AnswerSource AnswerSourceOf(ConversionRun* run);
