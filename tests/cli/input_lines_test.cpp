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
    JsonString(&line, PEOFFSET_JSON_KEY_PIECE("value"), value.text, value.length);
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
          {"64 digits at the line's end", digits64 + "\r\n", "A:" + digits64 + "\t\n"},
          {"a blank, then the line end", "400 \r\n", "A:400\t\n"},
          {"NAME+HEX", ".text+10:x\nkernel32.dll+0x1A y\n", "A:.text+10\tx\nA:kernel32.dll+0x1A\ty\n"},
          {"a prefix and one digit", "0x0\n0X1:a\n", "A:0x0\t\nA:0X1\ta\n"},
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
          {"65 bytes at the line's end, and before ':'", digits65 + "\n" + digits65 + ":x\n",
           digits65 + "\n" + digits65 + ":x\n"},
          {"an x past the prefix", "0x0x1 a\n0xx1 a\n", "0x0x1 a\n0xx1 a\n"},
          {"an x after another digit than 0", "1x10 a\n", "1x10 a\n"},
          {"NAME+ without HEX, +HEX without NAME", "a+ x\n+10 x\n", "a+ x\n+10 x\n"},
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
           "{\"value\":\"1\",\"rest\":\"\\uFFFD\\uFFFD\",\"rest_bytes\":\"5Lg=\"}\n{\"value\":\"2\",\"rest\":"
           "\"\"}\n"},
          {"a broken sequence, then ASCII",
           "x\xE4"
           "a\n",
           "{\"line\":\"x\\uFFFDa\",\"line_bytes\":\"eORh\"}\n"},
      },
      true, false);
}

// Bytes that are not UTF-8 read U+FFFD in the text, and its exact bytes follow it in base64, whatever
// the pieces the input comes in; a text that is UTF-8 has no such member.
TEST(LinesFilter, JsonKeepsTheExactBytesOfATextThatIsNotUtf8) {
  ExpectFiltered(
      {
          {"a rest of GBK", "0x10 \xD6\xD0\xCE\xC4\n",
           "{\"value\":\"0x10\",\"rest\":\"\\uFFFD\\uFFFD\\uFFFD\\uFFFD\",\"rest_bytes\":\"1tDOxA==\"}\n"},
          {"a line of Latin-1", "caf\xE9 au lait\n",
           "{\"line\":\"caf\\uFFFD au lait\",\"line_bytes\":\"Y2Fm6SBhdSBsYWl0\"}\n"},
          {"a control character and UTF-8 are UTF-8", "1:N\x01\xE4\xB8\xAD\n",
           "{\"value\":\"1\",\"rest\":\"N\\u0001\xE4\xB8\xAD\"}\n"},
          {"an encoded surrogate, and a CR kept", "\xED\xA0\x80\r\r\n",
           "{\"line\":\"\\uFFFD\\uFFFD\\uFFFD\\u000D\",\"line_bytes\":\"7aCADQ==\"}\n"},
          {"one byte past a whole character", "7 \xF0\x9F\x98\x80\x80\n",
           "{\"value\":\"7\",\"rest\":\"\xF0\x9F\x98\x80\\uFFFD\",\"rest_bytes\":\"8J+YgIA=\"}\n"},
          {"the next line starts afresh", "1 \xFF\n2 ok\n",
           "{\"value\":\"1\",\"rest\":\"\\uFFFD\",\"rest_bytes\":\"/"
           "w==\"}\n{\"value\":\"2\",\"rest\":\"ok\"}\n"},
      },
      true, false);
  ExpectFiltered({{"plain lines pass the bytes on as they are", "1 \xFF\n\xFE\n", "A:1\t\xFF\n\xFE\n"}},
                 false, false);
}

// Every write that reaches the sink, as it came.
void RecordWrite(void* context, const char* bytes, uint32_t length) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(bytes, length);
}

std::string Joined(const std::vector<std::string>& writes) {
  std::string all;
  for (const std::string& write : writes) {
    all += write;
  }
  return all;
}

// What the companion does before it waits for more input: the lines that have ended go out, and nothing
// of the line that has not; once it ends, the whole line goes out at once.
TEST(LineWriter, WritesNothingOfALineBeforeItsEnd) {
  for (bool json : {false, true}) {
    std::vector<std::string> writes;
    bool jsonAnswers = json;
    LineWriter writer(PrinterFor(json), {&jsonAnswers, FakeAnswer}, {&writes, RecordWrite});
    const LineEvents events = LineWriterEvents(&writer);
    LineFilter filter = {};
    const auto feed = [&](const std::string& piece) {
      FilterLines(&filter, piece.data(), static_cast<uint32_t>(piece.size()), events);
      FlushLineWriter(&writer);
    };
    feed("1:a\n400:first half");
    const std::string first = json ? "{\"value\":\"1\",\"rest\":\"a\"}\n" : "A:1\ta\n";
    EXPECT_EQ(writes, std::vector<std::string>{first}) << "json " << json;
    feed(" and \xFF");
    feed("");
    EXPECT_EQ(writes, std::vector<std::string>{first}) << "still nothing of the second line, json " << json;
    feed("rest\r\nno number");
    const std::string second = json ? "{\"value\":\"400\",\"rest\":\"first half and "
                                      "\\uFFFDrest\",\"rest_bytes\":\"Zmlyc3QgaGFsZiBhbmQg/3Jlc3Q=\"}\n"
                                    : "A:400\tfirst half and \xFFrest\n";
    EXPECT_EQ(writes, (std::vector<std::string>{first, second}))
        << "the whole line in one write, json " << json;
    EndLines(&filter, events);
    FlushLineWriter(&writer);
    EXPECT_EQ(Joined(writes), first + second + (json ? "{\"line\":\"no number\"}\n" : "no number\n"));
  }
}

// The lines of a piece go to the sink in few writes, each of whole lines: a line that would reach past
// what is gathered starts the next write, and only a line longer than that goes in pieces. The end of
// the input gives what is left, without the caller's flush.
TEST(LineWriter, GathersWholeLinesIntoFewWrites) {
  constexpr int kLines = 400;
  std::string input;
  std::string expected;
  for (int i = 0; i < kLines; ++i) {
    const std::string rest(i % 37, 'r');  // line ends at every offset of the gathering
    input += std::to_string(1000 + i) + ":" + rest + "\n";
    expected += "A:" + std::to_string(1000 + i) + "\t" + rest + "\n";
  }
  const std::string longRest(kGatheredCapacity + 100, 'L');
  input += "7 " + longRest + "\nlast\n";
  expected += "A:7\t" + longRest + "\nlast\n";
  std::vector<std::string> writes;
  bool jsonAnswers = false;
  LineWriter writer(PrinterFor(false), {&jsonAnswers, FakeAnswer}, {&writes, RecordWrite});
  const LineEvents events = LineWriterEvents(&writer);
  LineFilter filter = {};
  FilterLines(&filter, input.data(), static_cast<uint32_t>(input.size()), events);
  EndLines(&filter, events);
  EXPECT_EQ(Joined(writes), expected);
  EXPECT_LT(writes.size(), size_t{kLines / 20});
  for (const std::string& write : writes) {
    if (write.find('L') == std::string::npos && write.find("A:7\t") == std::string::npos) {
      EXPECT_EQ(write.back(), '\n') << "a write of " << write.size() << " bytes";
      EXPECT_LE(write.size(), kGatheredCapacity);
    }
  }
}

// A line's text is held up to kLineHoldCapacity bytes: up to there nothing goes out before the line's
// end, past it the start goes out as it comes; either way the output is the whole line, and the exact
// bytes of a text that is not UTF-8 are its first kLineHoldCapacity bytes, marked cut when it had more,
// whether the line came in pieces or whole in one.
TEST(LineWriter, HoldsALineUpToItsBoundAndSendsALongerOneInPieces) {
  for (bool json : {false, true}) {
    for (bool whole : {false, true}) {
      for (uint32_t extra : {0u, 1u, 5000u}) {
        const std::string text = "\xFF" + std::string(kLineHoldCapacity - 1 + extra, 'a');
        std::vector<std::string> writes;
        bool jsonAnswers = json;
        LineWriter writer(PrinterFor(json), {&jsonAnswers, FakeAnswer}, {&writes, RecordWrite});
        const LineEvents events = LineWriterEvents(&writer);
        LineFilter filter = {};
        const std::string line = "1 " + text;
        if (whole) {
          FilterLines(&filter, (line + "\n").data(), static_cast<uint32_t>(line.size() + 1), events);
          FlushLineWriter(&writer);
        } else {
          FilterLines(&filter, line.data(), static_cast<uint32_t>(line.size()), events);
          FlushLineWriter(&writer);
          EXPECT_EQ(writes.empty(), extra == 0) << "json " << json << ", " << extra << " bytes past the hold";
          FilterLines(&filter, "\n", 1, events);
        }
        const std::string all = Joined(writes);
        if (!json) {
          EXPECT_EQ(all, "A:1\t" + text + "\n");
          continue;
        }
        std::map<std::string, JsonMember> object;
        ASSERT_TRUE(ParseJsonLine(all.substr(0, all.size() - 1), &object)) << extra;
        EXPECT_EQ(object["rest"].text, "\xEF\xBF\xBD" + text.substr(1)) << extra;
        // "\xFF" and two 'a' are "/2Fh"; each three 'a' after them "YWFh"; the last one or two with padding.
        const std::string held = text.substr(0, kLineHoldCapacity);
        std::string base64 = "/2Fh";
        for (size_t i = 3; i + 3 <= held.size(); i += 3) {
          base64 += "YWFh";
        }
        base64 += held.size() % 3 == 1 ? "YQ==" : held.size() % 3 == 2 ? "YWE=" : "";
        EXPECT_EQ(object["rest_bytes"].text, base64) << extra;
        EXPECT_EQ(object.count("rest_bytes_cut"), extra == 0 ? 0u : 1u) << extra;
        EXPECT_EQ(all.substr(all.size() - (extra == 0 ? 3 : 25)),
                  extra == 0 ? "\"}\n" : "\",\"rest_bytes_cut\":true}\n");
      }
    }
  }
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
