#include "cli/conversion_run.h"

namespace {

OutputLine AnswerValueOf(void* context, const ValueText& value) {
  return AnswerValue(static_cast<ConversionRun*>(context), value);
}

}  // namespace

OutputLine AnswerValue(ConversionRun* run, const ValueText& value) {
  const ValueOutcome outcome = ConvertValue(run->headers, run->direction, value, run->options);
  if (outcome.status != ValueStatus::Converted) {
    ++run->failed;
  }
  return run->printer.answer(AnswerWordsFor(run->headers, run->direction, value, outcome, run->options));
}

AnswerSource AnswerSourceOf(ConversionRun* run) {
  return {run, AnswerValueOf};
}
