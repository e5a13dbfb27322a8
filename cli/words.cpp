/*
 * Looks words up in the tables of cli/words.h by linear scan: command-line text to an enum value,
 * and a status to its code. An option's row number is its enum value, while directions and codes
 * carry theirs in the row. On a miss, *option or *direction keeps its old value.
 */
#include "cli/words.h"

#include <cstdio>
#include <cstring>

bool FindOption(const char* arg, Option* option, const char** attached) {
  *attached = nullptr;
  for (size_t i = 0; i < sizeof kOptionWords / sizeof kOptionWords[0]; ++i) {
    const OptionWord& word = kOptionWords[i];
    const size_t length = std::strlen(word.name);
    const bool named = std::strcmp(arg, word.name) == 0 ||
                       (word.shortName != nullptr && std::strcmp(arg, word.shortName) == 0);
    // "--base=10" attaches "10" and "--base=" an empty text, not nullptr; "--based" fails at the
    // '='.
    const bool withArgument =
        word.argument != nullptr && std::strncmp(arg, word.name, length) == 0 && arg[length] == '=';
    if (named || withArgument) {
      *option = static_cast<Option>(i);
      *attached = withArgument ? arg + length + 1 : nullptr;
      return true;
    }
  }
  return false;
}

bool FindDirection(const char* word, Direction* direction) {
  for (const DirectionWord& d : kDirectionWords) {
    if (std::strcmp(word, d.word) == 0) {
      *direction = d.direction;
      return true;
    }
  }
  return false;
}

void DirectionChoices(char* text, size_t capacity, bool withSections) {
  constexpr size_t kCount = sizeof kDirectionWords / sizeof kDirectionWords[0];
  size_t length = 0;
  text[0] = '\0';
  // The last word is joined to the others by "or" instead of a comma.
  for (size_t i = 0; i < kCount && length < capacity; ++i) {
    const char* separator = i == 0 ? "" : i + 1 == kCount && !withSections ? " or " : ", ";
    const int written =
        std::snprintf(text + length, capacity - length, "%s%s", separator, kDirectionWords[i].word);
    // snprintf returns the untruncated length, so after a cut length is at least capacity: the
    // loop and the append below stop, and capacity - length cannot wrap.
    length += written > 0 ? static_cast<size_t>(written) : 0;
  }
  if (withSections && length < capacity) {
    std::snprintf(text + length, capacity - length, " or %s", kSectionsAction);
  }
}

const char* CodeOf(ValueStatus status) {
  for (const ErrorCodeWord& word : kErrorCodeWords) {
    if (word.status == status) {
      return word.code;
    }
  }
  return "";
}

// Each place has its row, in the order of the enum, which is the order in which the places are tested.
constexpr bool PlaceRowsInOrder() {
  for (size_t i = 0; i < sizeof kPlaceWords / sizeof kPlaceWords[0]; ++i) {
    if (static_cast<size_t>(kPlaceWords[i].place) != i) {
      return false;
    }
  }
  // Gap, the catch-all, is tested last.
  return sizeof kPlaceWords / sizeof kPlaceWords[0] == static_cast<size_t>(Place::Gap) + 1;
}
// WordOf(Place) indexes the table by the enum's value, so a misplaced row would give another
// place's word; the build stops instead.
static_assert(PlaceRowsInOrder(), "kPlaceWords holds one row per Place, in the enum's order");
