/*
 * Converts one value at a time and has the run's printer word the answer, called directly or
 * through a callback whose untyped context is the run.
 */
#include "cli/conversion_run.h"

namespace {

OutputLine AnswerValueOf(void* context, const ValueText& value) {
  return AnswerValue(static_cast<ConversionRun*>(context), value);
}

}  // namespace

OutputLine AnswerValue(ConversionRun* run, const ValueText& value) {
  const ValueOutcome outcome = ConvertValue(run->headers, run->direction, value, run->options);
  // A failed value is only counted here; it still gets its answer below.
  if (outcome.status != ValueStatus::Converted) {
    ++run->failed;
  }
  AnswerWords words;
  AnswerWordsFor(run->headers, run->direction, value, outcome, run->options, &words);
  AddLookupWords(run->headers, outcome, run->lookups, &words);
  return run->printer.answer(words);
}

AnswerSource AnswerSourceOf(ConversionRun* run) {
  // The source keeps the bare pointer, so run must outlive it.
  return {run, AnswerValueOf};
}
