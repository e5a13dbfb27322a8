// What the answer to one value says, whatever form it is written in: its status, the reason and the
// code of a failure, where an unconverted value lies, the result and its digits, the names of the
// entries concerned. Pure; each printer (cli/printer.h) writes these words in its own form, so that a
// new word is added here once.
#pragma once

#include <cstdint>

#include "cli/output_line.h"
#include "cli/section_listing.h"
#include "cli/values.h"

// Room for the longest reason, which names an entry (a long name, escaped).
constexpr uint32_t kReasonCapacity = 96 + kListedNameTextCapacity;

struct AnswerWords {
  const ValueText* value;  // as given; cut shows that it was longer than what is kept
  bool converted;
  // Converted: the result in its digits, and the entry that decided.
  uint64_t result;
  uint32_t resultDigits;
  uint32_t section;
  char name[kListedNameTextCapacity];  // a long name as the string table gives it, where it is read
  // Not converted: why, in words ("no section holds this RVA") and as a fixed code ("no-section").
  char reason[kReasonCapacity];
  const char* code;
  // No section holds it: the word of the place where it lies ("gap"), nullptr otherwise.
  const char* place;
  // The other entry that the answer concerns: for a converted value, the one whose VirtualSize holds it
  // while the deciding entry holds it only past its own; for a place that lies in an entry, that entry,
  // which the place's link word names ("in" NAME, "through" NAME).
  bool hasOther;
  uint32_t otherIndex;
  char otherName[kListedNameTextCapacity];
  const char* placeLink;
};

// The words of the answer that outcome gives value in direction on headers.
AnswerWords AnswerWordsFor(const PeHeaders& headers, Direction direction, const ValueText& value,
                           const ValueOutcome& outcome, const ValueOptions& options = {});
