// The line that answers one value: plain text for people, or one JSON object for scripts. Pure.
#pragma once

#include "cli/output_line.h"
#include "cli/values.h"

// "VALUE RESULT NAME" or "VALUE: reason" (a cut value ends in "..."); with json, one JSON object with
// value, result, section and name, or value, error and code, and "cut":true after the value when it was
// cut.
OutputLine FormatValueLine(const PeHeaders& header, Direction direction, const ValueText& value,
                           const ValueOutcome& outcome, bool json, const ValueOptions& options = {});
