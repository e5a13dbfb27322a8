#include "cli/file_lines.h"

#include <cstring>

namespace {

bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsIdentifierByte(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  return letter || (!first && IsDecimalDigit(c));
}

// A yara rule line: an identifier, one space, and a path of at least one byte without a NUL. The path's
// start in text, or 0 when the line is none.
uint32_t RulePathStart(const char* text, uint32_t length) {
  uint32_t at = 0;
  while (at < length && IsIdentifierByte(text[at], at == 0)) {
    ++at;
  }
  if (at == 0 || at + 1 >= length || text[at] != ' ' || std::memchr(text + at + 1, 0, length - at - 1)) {
    return 0;
  }
  return at + 1;
}

void KeepDigit(ValueText* value, char c) {
  if (value->length < kValueTextCapacity) {
    value->text[value->length++] = c;
  } else {
    value->cut = true;
  }
}

void StartLine(FileLineFilter* filter) {
  filter->decided = false;
  filter->started = false;
  filter->match = MatchStep::Zero;
  filter->separator = SeparatorStep::None;
  filter->length = 0;
}

// The line has no value: what was held of it goes out, then c when given. A rule line opens a block
// (cut when the line went on past the bytes held), any other line ends the block.
void PassOn(FileLineFilter* filter, const char* c, const FileLineEvents& events) {
  const uint32_t pathStart = RulePathStart(filter->start, filter->length);
  filter->inBlock = pathStart != 0;
  if (filter->inBlock) {
    filter->blockLength = filter->length - pathStart;
    filter->blockCut = c != nullptr && filter->length == kLineStartCapacity;
    std::memcpy(filter->block, filter->start + pathStart, filter->blockLength);
  }
  events.other(events.context);
  if (filter->length > 0) {
    events.text(events.context, filter->start, filter->length);
  }
  if (c != nullptr) {
    events.text(events.context, c, 1);
  }
  filter->decided = true;
}

// The line's value is known: the rest of the line, after the separator, comes as text.
void Answer(FileLineFilter* filter, const char* path, uint32_t pathLength, bool pathCut,
            const FileLineEvents& events) {
  events.answer(events.context, path, pathLength, pathCut, filter->value);
  filter->decided = true;
}

// A yara match line's start, one byte further: true when the line is one ("0x" HEX ":" and c is '$').
bool StepMatch(FileLineFilter* filter, char c) {
  switch (filter->match) {
    case MatchStep::Zero:
      filter->match = c == '0' ? MatchStep::X : MatchStep::Failed;
      break;
    case MatchStep::X:
      filter->match = c == 'x' || c == 'X' ? MatchStep::FirstDigit : MatchStep::Failed;
      break;
    case MatchStep::FirstDigit:
    case MatchStep::Digits:
      if (HexDigitValue(c) >= 0) {
        filter->match = MatchStep::Digits;
      } else {
        filter->match = c == ':' && filter->match == MatchStep::Digits ? MatchStep::Colon : MatchStep::Failed;
      }
      break;
    case MatchStep::Colon:
      filter->match = MatchStep::Failed;
      return c == '$';
    case MatchStep::Failed:
      break;
  }
  return false;
}

// A separator after a path, one byte further: true when c ends one (grep's second ':', the space after
// strings' offset). A byte that breaks a candidate is looked at again, as it may start the next one.
bool StepSeparator(FileLineFilter* filter, char c) {
  for (;;) {
    switch (filter->separator) {
      case SeparatorStep::None:
        if ((c == ':' || c == '\0') && filter->length > 0) {
          filter->separator = c == ':' ? SeparatorStep::Colon : SeparatorStep::Nul;
          filter->separatorAt = filter->length;
          filter->value.length = 0;
          filter->value.cut = false;
        }
        return false;
      case SeparatorStep::Colon:
      case SeparatorStep::Nul:
        if (IsDecimalDigit(c)) {
          filter->separator = SeparatorStep::Digits;
          KeepDigit(&filter->value, c);
          return false;
        }
        if (c == ' ' && filter->separator == SeparatorStep::Colon) {
          filter->separator = SeparatorStep::Spaces;
          return false;
        }
        break;
      case SeparatorStep::Digits:
        if (IsDecimalDigit(c)) {
          KeepDigit(&filter->value, c);
          return false;
        }
        if (c == ':') {
          return true;
        }
        break;
      case SeparatorStep::Spaces:
      case SeparatorStep::HexDigits:
        if (HexDigitValue(c) >= 0) {
          filter->separator = SeparatorStep::HexDigits;
          KeepDigit(&filter->value, c);
          return false;
        }
        if (c == ' ' && filter->separator == SeparatorStep::Spaces) {
          return false;
        }
        if (c == ' ') {
          return true;
        }
        break;
    }
    filter->separator = SeparatorStep::None;
  }
}

// One byte of the line's start.
void TakeStartByte(FileLineFilter* filter, char c, const FileLineEvents& events) {
  if (StepMatch(filter, c)) {
    if (!filter->inBlock) {
      PassOn(filter, &c, events);
      return;
    }
    // The value is "0x" and its digits, before the ':'; the rest starts at the '$'.
    filter->value.length = 0;
    filter->value.cut = false;
    for (uint32_t i = 0; i + 1 < filter->length; ++i) {
      KeepDigit(&filter->value, filter->start[i]);
    }
    Answer(filter, filter->block, filter->blockLength, filter->blockCut, events);
    events.text(events.context, &c, 1);
    return;
  }
  if (StepSeparator(filter, c)) {
    const uint32_t pathLength = filter->separatorAt;
    if (std::memchr(filter->start, 0, pathLength) != nullptr) {
      PassOn(filter, &c, events);  // no file has a NUL in its name
      return;
    }
    filter->inBlock = false;
    Answer(filter, filter->start, pathLength, false, events);
    return;
  }
  if (filter->length == kLineStartCapacity) {
    PassOn(filter, &c, events);
    return;
  }
  filter->start[filter->length++] = c;
}

// Inside a path, once the line is no yara match line and no separator has begun, every byte up to the
// next ':' or NUL is only held: such a run is held in one copy, as far as the room for the line's start
// goes (the byte that finds no room is left to TakeStartByte, which passes the line on). Gives the bytes
// taken.
uint32_t TakePathRun(FileLineFilter* filter, const char* bytes, uint32_t length) {
  if (filter->match != MatchStep::Failed || filter->separator != SeparatorStep::None) {
    return 0;
  }
  const uint32_t room = kLineStartCapacity - filter->length;
  const uint32_t limit = length < room ? length : room;
  const void* colon = std::memchr(bytes, ':', limit);
  uint32_t run = colon != nullptr ? static_cast<uint32_t>(static_cast<const char*>(colon) - bytes) : limit;
  const void* nul = std::memchr(bytes, 0, run);
  run = nul != nullptr ? static_cast<uint32_t>(static_cast<const char*>(nul) - bytes) : run;
  std::memcpy(filter->start + filter->length, bytes, run);
  filter->length += run;
  return run;
}

void EndLine(FileLineFilter* filter, const FileLineEvents& events) {
  if (!filter->decided) {
    PassOn(filter, nullptr, events);
  }
  events.end(events.context);
  StartLine(filter);
}

// Bytes of the line's content (its line end left out): held at its start, text once its form is known.
void TakeContent(FileLineFilter* filter, const char* bytes, uint32_t length, const FileLineEvents& events) {
  if (length > 0) {
    filter->started = true;
  }
  uint32_t at = 0;
  while (at < length && !filter->decided) {
    at += TakePathRun(filter, bytes + at, length - at);
    if (at < length) {
      TakeStartByte(filter, bytes[at++], events);
    }
  }
  if (at < length) {
    events.text(events.context, bytes + at, length - at);
  }
}

}  // namespace

void FilterFileLines(FileLineFilter* filter, const char* bytes, uint32_t length,
                     const FileLineEvents& events) {
  uint32_t at = 0;
  while (at < length) {
    if (filter->pendingCr) {
      filter->pendingCr = false;
      if (bytes[at] == '\n') {
        EndLine(filter, events);
        ++at;
        continue;
      }
      TakeContent(filter, "\r", 1, events);  // a CR inside the line is a byte like any other
    }
    const void* lineEnd = std::memchr(bytes + at, '\n', length - at);
    const uint32_t stop =
        lineEnd != nullptr ? static_cast<uint32_t>(static_cast<const char*>(lineEnd) - bytes) : length;
    uint32_t contentEnd = stop;
    if (contentEnd > at && bytes[contentEnd - 1] == '\r') {
      --contentEnd;
      // At the piece's end the CR waits for the next byte; before an LF it belongs to the line end.
      filter->pendingCr = lineEnd == nullptr;
      filter->started = true;
    }
    TakeContent(filter, bytes + at, contentEnd - at, events);
    if (lineEnd == nullptr) {
      return;
    }
    EndLine(filter, events);
    at = stop + 1;
  }
}

void EndFileLines(FileLineFilter* filter, const FileLineEvents& events) {
  filter->pendingCr = false;
  if (filter->started) {
    EndLine(filter, events);
  }
}
