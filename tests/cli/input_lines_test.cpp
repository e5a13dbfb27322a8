// --lines: the first field of each line, what is passed on, and the JSON of the rest, fed in pieces of
// every size so that no answer depends on where a read happens to end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/input_lines.h"
#include "cli/json_writer.h"
#include "tests/support/json_line.h"

namespace {

// Stands in for the real answer: the value's text, marked, in the form of the output it stands for.
OutputLine FakeAnswer(void* context, const ValueText& value) {
  const bool json = *static_cast<bool*>(context);
  OutputLine line;
  line.length = 0;
  if (json) {
    JsonOpen(&line);
    JsonString(&line, "value", value.text, value.length);
    JsonClose(&line);
  } else {
    AppendText(&line, "A:");
    Append(&line, value.text, value.length);
  }
  return line;
}

void WriteTo(void* context, const char* bytes, uint32_t length) {
  static_cast<std::string*>(context)->append(bytes, length);
}

std::string Filter(const std::string& input, size_t pieceSize, bool json, bool decimal) {
  std::string out;
  bool jsonAnswers = json;
  LineWriter writer(PrinterFor(json), {&jsonAnswers, FakeAnswer}, {&out, WriteTo});
  const LineEvents events = LineWriterEvents(&writer);
  LineFilter filter = {};
  filter.decimal = decimal;
  for (size_t at = 0; at < input.size(); at += pieceSize) {
    const size_t size = std::min(pieceSize, input.size() - at);
    FilterLines(&filter, input.data() + at, static_cast<uint32_t>(size), events);
    FlushLineWriter(&writer);
  }
  EndLines(&filter, events);
  return out;
}

constexpr size_t kPieceSizes[] = {1, 2, 3, 7, 64, 1 << 20};

struct LineCase {
  const char* name;
  std::string input;
  std::string output;
};

void ExpectFiltered(const std::vector<LineCase>& cases, bool json, bool decimal) {
  for (const LineCase& c : cases) {
    for (size_t piece : kPieceSizes) {
      EXPECT_EQ(Filter(c.input, piece, json, decimal), c.output) << c.name << ", pieces of " << piece;
    }
  }
}

TEST(LinesFilter, AnswersTheFirstFieldOfWhatOtherToolsPrint) {
  const std::string blanks256(256, ' ');
  const std::string digits64(64, '4');
  ExpectFiltered(
      {
          {"YARA", "0x909e:$title: N\\x00o\\x00\n", "A:0x909e\t$title: N\\x00o\\x00\n"},
          {"grep -b", "1234:a line: with colons\n", "A:1234\ta line: with colons\n"},
          {"strings -t x", "   909e text here\n", "A:909e\ttext here\n"},
          {"a tab before and after", "\t400\tx\n", "A:400\tx\n"},
          {"one separator is dropped, the next blank kept", "400  two\n", "A:400\t two\n"},
          {"a value alone: an empty rest", "400\n", "A:400\t\n"},
          {"a value and its separator alone", "1234:\n", "A:1234\t\n"},
          {"upper-case prefix", "0X1A x\n", "A:0X1A\tx\n"},
          {"too many digits is still a number", "123456789 x\n", "A:123456789\tx\n"},
          {"64 digits are kept", digits64 + " x\n", "A:" + digits64 + "\tx\n"},
          {"256 leading blanks", blanks256 + "400 x\n", "A:400\tx\n"},
          {"CRLF: the CR belongs to the line end", "1234:foo\r\n400\r\n", "A:1234\tfoo\nA:400\t\n"},
          {"a CR inside the rest stays", "12 a\rb\r\n", "A:12\ta\rb\n"},
          {"the last line without a line end", "400:x\n1800", "A:400\tx\nA:1800\t\n"},
          {"a last CR ends the line too", "1800\r", "A:1800\t\n"},
          {"several lines in order", "1\n2:b\n3 c\n", "A:1\t\nA:2\tb\nA:3\tc\n"},
      },
      false, false);
}

TEST(LinesFilter, PassesOnEveryOtherLineUnchanged) {
  const std::string blanks257(257, ' ');
  const std::string digits65(65, '4');
  ExpectFiltered(
      {
          {"YARA's rule line", "wide_notepad notepad.exe\n", "wide_notepad notepad.exe\n"},
          {"an empty line", "\n", "\n"},
          {"blanks only", " \t \n", " \t \n"},
          {"a prefix without digits", "0x\n0x:1\n", "0x\n0x:1\n"},
          {"an empty first field", ":400\n \t:400\n", ":400\n \t:400\n"},
          {"a sign", "-400 x\n", "-400 x\n"},
          {"a prefix after a digit", "00x1 x\n", "00x1 x\n"},
          {"a digit then a letter", "4g0:1\n", "4g0:1\n"},
          {"a CR inside the first field", "400\rx\n", "400\rx\n"},
          {"a CR alone, then LF", "\r\n", "\n"},
          {"a CR before CRLF", "zz\r\r\n", "zz\r\n"},
          {"a first field of 65 bytes", digits65 + " x\n", digits65 + " x\n"},
          {"257 leading blanks", blanks257 + "400 x\n", blanks257 + "400 x\n"},
          {"no input", "", ""},
      },
      false, false);
}

TEST(LinesFilter, DecimalFieldsHaveDigitsAlone) {
  ExpectFiltered(
      {
          {"grep -b", "1234:foo\n", "A:1234\tfoo\n"},
          {"strings -t d", "  37022 text\n", "A:37022\ttext\n"},
          {"a prefix is no decimal number", "0x10:foo\n", "0x10:foo\n"},
          {"hexadecimal digits are none", "12ab x\n", "12ab x\n"},
      },
      false, true);
}

TEST(LinesFilter, JsonGivesTheRestAKeyAndAnOtherLineAnObject) {
  ExpectFiltered(
      {
          {"a value and its rest", "0x909e:$title: N\n", "{\"value\":\"0x909e\",\"rest\":\"$title: N\"}\n"},
          {"an empty rest", "400\n", "{\"value\":\"400\",\"rest\":\"\"}\n"},
          {"an other line", "rule \"q\" \\ x\n", "{\"line\":\"rule \\\"q\\\" \\\\ x\"}\n"},
          {"an empty line", "\n", "{\"line\":\"\"}\n"},
          {"a control character",
           "1:a\x01"
           "b\tc\n",
           "{\"value\":\"1\",\"rest\":\"a\\u0001b\\u0009c\"}\n"},
          {"UTF-8 in any piece", "1:\xE4\xB8\xAD\xF0\x9F\x98\x80\n",
           "{\"value\":\"1\",\"rest\":\"\xE4\xB8\xAD\xF0\x9F\x98\x80\"}\n"},
          {"UTF-8 cut by the line end", "1:\xE4\xB8\n2\n",
           "{\"value\":\"1\",\"rest\":\"\\uFFFD\\uFFFD\"}\n{\"value\":\"2\",\"rest\":\"\"}\n"},
          {"a broken sequence, then ASCII",
           "x\xE4"
           "a\n",
           "{\"line\":\"x\\uFFFDa\"}\n"},
      },
      true, false);
}

// A rest far longer than any buffer comes through whole, each output a JSON line that parses back to it.
TEST(LinesFilter, ALongRestComesThroughWhole) {
  std::string rest;
  for (int i = 0; i < 100000; ++i) {
    rest += i % 7 == 0 ? "\xE4\xB8\xAD" : "ab\"";
  }
  const std::string input = "0x1a2b:" + rest + "\n";
  EXPECT_EQ(Filter(input, 4096, false, false), "A:0x1a2b\t" + rest + "\n");
  for (size_t piece : {size_t{1}, size_t{4096}, size_t{1} << 22}) {
    const std::string out = Filter(input, piece, true, false);
    std::map<std::string, JsonMember> object;
    ASSERT_EQ(out.back(), '\n');
    ASSERT_TRUE(ParseJsonLine(out.substr(0, out.size() - 1), &object)) << "pieces of " << piece;
    EXPECT_EQ(object["rest"].text, rest) << "pieces of " << piece;
    EXPECT_EQ(object["value"].text, "0x1a2b");
  }
}

}  // namespace
