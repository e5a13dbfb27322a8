#include "cli/input_lines.h"

#include <cstring>

#include "cli/short_copy.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// What a byte can be in a line's first field, looked up once a byte.
enum : uint8_t {
  kFieldByte = 1,  // a byte of a value: neither a blank nor another control byte nor 0x7F, nor ':'
  kHexDigitByte = 2,
  kDecimalDigitByte = 4,
};

struct ByteClasses {
  uint8_t of[256];
};

ByteClasses MakeByteClasses() {
  ByteClasses classes = {};
  for (uint32_t byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    const bool field = byte > ' ' && byte != 0x7F && c != ':';
    classes.of[byte] =
        static_cast<uint8_t>((field ? kFieldByte : 0) | (HexDigitValue(c) >= 0 ? kHexDigitByte : 0) |
                             (c >= '0' && c <= '9' ? kDecimalDigitByte : 0));
  }
  return classes;
}

const ByteClasses kByteClasses = MakeByteClasses();

uint8_t ClassOf(char c) {
  return kByteClasses.of[static_cast<unsigned char>(c)];
}

// Whether a field of length bytes with c after it can still be a value: a number, or NAME+HEX.
bool CanGrow(uint32_t length, char c) {
  return length < kValueTextCapacity && (ClassOf(c) & kFieldByte) != 0;
}

// The first field's bytes as far as they can be a number, in one run: returns where it stopped. The
// field's length stays in a local, so that the bytes read cannot be taken to change it.
uint32_t GrowField(LineFilter* filter, const char* bytes, uint32_t at, uint32_t length) {
  uint32_t fieldLength = filter->field.length;
  while (at < length && CanGrow(fieldLength, bytes[at])) {
    filter->field.text[fieldLength++] = bytes[at++];
  }
  filter->field.length = fieldLength;
  return at;
}

// The classes that every byte of a first field has, and every byte after its first two (where the digits
// start after "0x"): gathered as the field is read, so that whether it is a number needs no second pass.
struct FieldClasses {
  uint8_t all;
  uint8_t pastTwo;
};

constexpr FieldClasses kNoFieldBytes = {0xFF, 0xFF};

void AddFieldByte(FieldClasses* classes, uint32_t index, uint8_t byteClass) {
  classes->all &= byteClass;
  classes->pastTwo &= index >= 2 ? byteClass : 0xFF;
}

// A first field from its first byte, as far as its bytes go: returns where it stopped, at the latest at
// the line's end, which is no field's byte. The first two bytes apart, so that the run after them only
// adds up.
const char* ReadField(const char* at, FieldClasses* classes) {
  for (uint32_t i = 0; i < 2; ++i) {
    const uint8_t byteClass = ClassOf(*at);
    if ((byteClass & kFieldByte) == 0) {
      return at;
    }
    classes->all &= byteClass;
    ++at;
  }
  for (uint8_t byteClass = ClassOf(*at); (byteClass & kFieldByte) != 0; byteClass = ClassOf(*++at)) {
    classes->all &= byteClass;
    classes->pastTwo &= byteClass;
  }
  return at;
}

// A first field is a value when it is a number (decimal digits with --decimal, else hexadecimal digits
// with or without "0x" in front) or NAME+HEX.
bool IsNumber(bool decimal, const char* text, uint32_t length, FieldClasses classes) {
  const bool prefixed = !decimal && length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const uint32_t start = prefixed ? 2 : 0;
  const uint8_t digits =
      (prefixed ? classes.pastTwo : classes.all) & (decimal ? kDecimalDigitByte : kHexDigitByte);
  NameForm form = {};
  return (start < length && digits != 0) || SplitNameForm(text, length, false, &form);
}

bool IsNumber(const LineFilter& filter) {
  FieldClasses classes = kNoFieldBytes;
  for (uint32_t i = 0; i < filter.field.length; ++i) {
    AddFieldByte(&classes, i, ClassOf(filter.field.text[i]));
  }
  return IsNumber(filter.decimal, filter.field.text, filter.field.length, classes);
}

// What ends a first field that is a value; it is dropped, and the rest starts after it.
bool IsSeparator(char c) {
  return IsBlank(c) || c == ':';
}

void Reset(LineFilter* filter) {
  filter->part = LinePart::Start;
  filter->started = false;
  filter->blankCount = 0;
  filter->field.length = 0;
  filter->field.cut = false;
}

// The line has no number: what was held of it goes out first, then extra (one byte, or none).
void PassOn(LineFilter* filter, const char* extra, uint32_t extraLength, const LineEvents& events) {
  events.other(events.context);
  if (filter->blankCount > 0) {
    events.text(events.context, filter->blanks, filter->blankCount);
  }
  if (filter->field.length > 0) {
    events.text(events.context, filter->field.text, filter->field.length);
  }
  if (extraLength > 0) {
    events.text(events.context, extra, extraLength);
  }
  filter->part = LinePart::Rest;
}

void EndLine(LineFilter* filter, const LineEvents& events) {
  if (filter->part == LinePart::Field && IsNumber(*filter)) {
    events.number(events.context, filter->field);
  } else if (filter->part != LinePart::Rest) {
    PassOn(filter, nullptr, 0, events);
  }
  events.end(events.context);
  Reset(filter);
}

// One byte of the line's start: a leading blank, or a byte of the first field or its separator.
void TakeStartByte(LineFilter* filter, char c, const LineEvents& events) {
  if (filter->part == LinePart::Start && IsBlank(c)) {
    if (filter->blankCount < kLeadingBlanksCapacity) {
      filter->blanks[filter->blankCount++] = c;
    } else {
      PassOn(filter, &c, 1, events);
    }
    return;
  }
  filter->part = LinePart::Field;
  if (CanGrow(filter->field.length, c)) {
    filter->field.text[filter->field.length++] = c;
  } else if (IsSeparator(c) && IsNumber(*filter)) {
    events.number(events.context, filter->field);
    filter->part = LinePart::Rest;
  } else {
    PassOn(filter, &c, 1, events);
  }
}

// The rest of a line, as far as its end or the piece's, in one run: returns where it stopped.
uint32_t PassRest(LineFilter* filter, const char* bytes, uint32_t at, uint32_t length,
                  const LineEvents& events) {
  if (filter->pendingCr) {
    filter->pendingCr = false;
    if (bytes[at] == '\n') {
      EndLine(filter, events);
      return at + 1;
    }
    events.text(events.context, "\r", 1);
  }
  const void* lineEnd = std::memchr(bytes + at, '\n', length - at);
  const uint32_t stop =
      lineEnd != nullptr ? static_cast<uint32_t>(static_cast<const char*>(lineEnd) - bytes) : length;
  uint32_t runEnd = stop;
  if (runEnd > at && bytes[runEnd - 1] == '\r') {
    --runEnd;
    // At the piece's end the CR waits for the next byte; before an LF it belongs to the line end.
    filter->pendingCr = lineEnd == nullptr;
  }
  if (runEnd > at) {
    events.text(events.context, bytes + at, runEnd - at);
  }
  if (lineEnd == nullptr) {
    return length;
  }
  EndLine(filter, events);
  return stop + 1;
}

// A line that lies whole in the piece, from start to its LF at end: decided in one pass over its start,
// as the byte-by-byte reading decides it, with nothing kept of it in the filter but its value.
void TakeWholeLine(LineFilter* filter, const char* bytes, uint32_t start, uint32_t end,
                   const LineEvents& events) {
  uint32_t contentEnd = end;
  if (contentEnd > start && bytes[contentEnd - 1] == '\r') {
    --contentEnd;  // it belongs to the line end
  }
  // The LF (or the CR before it) ends every run below: it is neither a blank nor a field's byte.
  uint32_t at = start;
  while (IsBlank(bytes[at])) {
    ++at;
  }
  if (at - start <= kLeadingBlanksCapacity) {
    const uint32_t fieldStart = at;
    FieldClasses classes = kNoFieldBytes;
    at = static_cast<uint32_t>(ReadField(bytes + at, &classes) - bytes);
    // A field longer than a value holds is none, as byte-by-byte reading finds at its first byte past.
    const uint32_t fieldLength = at - fieldStart;
    if (fieldLength <= kValueTextCapacity && (at == contentEnd || IsSeparator(bytes[at])) &&
        IsNumber(filter->decimal, bytes + fieldStart, fieldLength, classes)) {
      CopyBytes(filter->field.text, bytes + fieldStart, fieldLength);  // a few bytes, copied in place
      filter->field.length = fieldLength;
      const uint32_t restStart = at < contentEnd ? at + 1 : at;
      events.line(events.context, &filter->field, bytes + restStart, contentEnd - restStart);
      filter->field.length = 0;
      return;
    }
  }
  events.line(events.context, nullptr, bytes + start, contentEnd - start);
}

}  // namespace

void FilterLines(LineFilter* filter, const char* bytes, uint32_t length, const LineEvents& events) {
  uint32_t i = 0;
  while (i < length) {
    if (!filter->started) {
      // At a line's start: a line that ends within the piece is taken whole, the usual case.
      const void* lineEnd = std::memchr(bytes + i, '\n', length - i);
      if (lineEnd != nullptr) {
        const uint32_t end = static_cast<uint32_t>(static_cast<const char*>(lineEnd) - bytes);
        TakeWholeLine(filter, bytes, i, end, events);
        i = end + 1;
        continue;
      }
    }
    if (filter->part == LinePart::Rest) {
      i = PassRest(filter, bytes, i, length, events);
      continue;
    }
    if (filter->part == LinePart::Field && !filter->pendingCr) {
      i = GrowField(filter, bytes, i, length);
      if (i == length) {
        break;
      }
    }
    const char c = bytes[i++];
    if (filter->pendingCr) {
      filter->pendingCr = false;
      if (c == '\n') {
        EndLine(filter, events);
        continue;
      }
      // A CR inside the line is a byte like any other; no number holds it, so the rest follows.
      TakeStartByte(filter, '\r', events);
      --i;
      continue;
    }
    if (c == '\n') {
      EndLine(filter, events);
      continue;
    }
    filter->started = true;
    if (c == '\r') {
      filter->pendingCr = true;
    } else {
      TakeStartByte(filter, c, events);
    }
  }
}

void EndLines(LineFilter* filter, const LineEvents& events) {
  filter->pendingCr = false;
  if (filter->started) {
    EndLine(filter, events);
  }
  events.finish(events.context);
}

namespace {

LineWriter* WriterOf(void* context) {
  return static_cast<LineWriter*>(context);
}

// Bytes that do not fit in what is left of the gathering: the ended lines go to the sink, and the line
// being written moves to the front, so that it stays whole; a line that outgrows the gathering goes in
// pieces. Apart, so that the usual case stays a copy.
__attribute__((noinline)) void PutPastGathered(LineWriter* writer, const char* bytes, uint32_t length) {
  GatheredOutput& out = writer->pending;
  const uint32_t lineLength = out.length - out.lineStart;
  if (out.lineStart == 0 || length > kGatheredCapacity - lineLength) {
    FlushLineWriter(writer);
  } else {
    writer->sink.write(writer->sink.context, out.text, out.lineStart);
    std::memmove(out.text, out.text + out.lineStart, lineLength);
    out.length = lineLength;
    out.lineStart = 0;
  }
  if (length > kGatheredCapacity - out.length) {
    writer->sink.write(writer->sink.context, bytes, length);
    return;
  }
  std::memcpy(out.text + out.length, bytes, length);
  out.length += length;
}

// Bytes for the line: gathered where they fit.
void Put(LineWriter* writer, const char* bytes, uint32_t length) {
  GatheredOutput& out = writer->pending;
  const uint32_t at = out.length;
  if (length > kGatheredCapacity - at) {
    PutPastGathered(writer, bytes, length);
    return;
  }
  out.length = at + length;
  CopyBytes(out.text + at, bytes, length);  // an answer, a tab, a line end: a few bytes, copied in place
}

void PutBytes(void* context, const char* bytes, uint32_t length) {
  Put(WriterOf(context), bytes, length);
}

ByteSink LineSink(LineWriter* writer) {
  return {writer, PutBytes};
}

void StartLine(LineWriter* writer, bool answered) {
  writer->answered = answered;
  writer->formed = false;
  writer->formedLength = 0;
  writer->spilled = false;
  writer->keptLength = 0;
  writer->held = {};
}

void WriteNumber(void* context, const ValueText& value) {
  LineWriter* writer = WriterOf(context);
  writer->answerLine = writer->answer.answer(writer->answer.context, value);
  StartLine(writer, true);
}

void WriteOther(void* context) {
  StartLine(WriterOf(context), false);
}

// The line's start and the text held of it go to the printer.
void WriteHeld(LineWriter* writer) {
  if (writer->formed) {
    Put(writer, writer->formedStart, writer->formedLength);
  } else if (writer->answered) {
    writer->printer.startAnsweredLine(writer->answerLine, LineSink(writer));
  } else {
    writer->printer.startPassedLine(LineSink(writer));
  }
  writer->printer.lineText(&writer->held, writer->kept, writer->keptLength, LineSink(writer));
}

// Held while the text fits; past that, what is held goes out and the rest of the text as it comes.
void WriteText(void* context, const char* bytes, uint32_t length) {
  LineWriter* writer = WriterOf(context);
  if (!writer->spilled) {
    const uint32_t room = kLineHoldCapacity - writer->keptLength;
    const uint32_t take = length < room ? length : room;
    std::memcpy(writer->kept + writer->keptLength, bytes, take);
    writer->keptLength += take;
    if (take == length) {
      return;
    }
    WriteHeld(writer);
    writer->spilled = true;
    bytes += take;
    length -= take;
  }
  writer->printer.lineText(&writer->held, bytes, length, LineSink(writer));
}

// The printer's end of the line, and the line end: the line has been given whole to the gathering.
void EndGatheredLine(LineWriter* writer, HeldText* held, const HeldLineBytes& bytes) {
  writer->printer.endLine(held, bytes, LineSink(writer));
  Put(writer, kOutputLineEnd, sizeof kOutputLineEnd - 1);
  writer->pending.lineStart = writer->pending.length;
}

void WriteEnd(void* context) {
  LineWriter* writer = WriterOf(context);
  if (!writer->spilled) {
    WriteHeld(writer);
  }
  EndGatheredLine(writer, &writer->held,
                  {writer->kept, writer->keptLength, writer->spilled, writer->answered});
  FlushLineWriter(writer);
}

// A line whole in one piece whose text is longer than the hold: as the hold cuts it, as though it came
// in pieces. Apart, so that the usual line's writing stays short.
__attribute__((noinline)) void WriteLongLine(LineWriter* writer, const ValueText* value, const char* text,
                                             uint32_t length) {
  if (value != nullptr) {
    WriteNumber(writer, *value);
  } else {
    WriteOther(writer);
  }
  WriteText(writer, text, length);
  WriteEnd(writer);
}

// An answered line whose text came whole, given to the printer to write at once where it can and what is
// left of the gathering holds it: false, nothing written, otherwise.
bool PutAnsweredLine(LineWriter* writer, const OutputLine& answer, const char* text, uint32_t length) {
  constexpr uint32_t kLineEndLength = sizeof kOutputLineEnd - 1;
  GatheredOutput& out = writer->pending;
  if (writer->printer.answeredLineAt == nullptr || kGatheredCapacity - out.length < kLineEndLength) {
    return false;
  }
  const uint32_t written = writer->printer.answeredLineAt(answer, text, length, out.text + out.length,
                                                          kGatheredCapacity - out.length - kLineEndLength);
  if (written == 0) {
    return false;
  }
  CopyBytes(out.text + out.length + written, kOutputLineEnd, kLineEndLength);
  out.length += written + kLineEndLength;
  out.lineStart = out.length;
  return true;
}

// A line whole in one piece goes to the printer as a held one does, from the piece: nothing of it is
// kept, and its answer is formed where it is used.
void WriteLine(void* context, const ValueText* value, const char* text, uint32_t length) {
  LineWriter* writer = WriterOf(context);
  if (length > kLineHoldCapacity) {
    WriteLongLine(writer, value, text, length);
    return;
  }
  if (value != nullptr) {
    const OutputLine answer = writer->answer.answer(writer->answer.context, *value);
    if (PutAnsweredLine(writer, answer, text, length)) {
      return;
    }
    writer->printer.startAnsweredLine(answer, LineSink(writer));
  } else {
    writer->printer.startPassedLine(LineSink(writer));
  }
  HeldText held = {};
  writer->printer.lineText(&held, text, length, LineSink(writer));
  EndGatheredLine(writer, &held, {text, length, false, value != nullptr});
}

}  // namespace

LineWriter::LineWriter(const Printer& printer, AnswerSource answer, ByteSink sink)
    : printer(printer),
      answer(answer),
      sink(sink),
      held{},
      answered(false),
      spilled(false),
      keptLength(0),
      formed(false),
      formedLength(0) {
  // Not zero-filled: only what the lengths cover is read.
  pending.length = 0;
  pending.lineStart = 0;
  answerLine.length = 0;
}

namespace {

void FinishLines(void* context) {
  FlushLineWriter(WriterOf(context));
}

}  // namespace

LineEvents LineWriterEvents(LineWriter* writer) {
  return {writer, WriteNumber, WriteOther, WriteText, WriteEnd, WriteLine, FinishLines};
}

namespace {

// Bytes of a formed start: kFormedStartCapacity holds the longest the caller forms.
void PutFormed(void* context, const char* bytes, uint32_t length) {
  LineWriter* writer = WriterOf(context);
  const uint32_t room = kFormedStartCapacity - writer->formedLength;
  const uint32_t take = length < room ? length : room;
  std::memcpy(writer->formedStart + writer->formedLength, bytes, take);
  writer->formedLength += take;
}

}  // namespace

ByteSink StartFormedLine(LineWriter* writer) {
  StartLine(writer, true);
  writer->formed = true;
  return {writer, PutFormed};
}

void FlushLineWriter(LineWriter* writer) {
  if (writer->pending.length > 0) {
    writer->sink.write(writer->sink.context, writer->pending.text, writer->pending.length);
    writer->pending.length = 0;
    writer->pending.lineStart = 0;
  }
}
