// The companion's pure decisions: its command line, reading and converting a value's text, the lines
// and JSON objects it writes, the splitting of standard input, and the section listing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/conversion_run.h"
#include "cli/section_listing.h"
#include "cli/values.h"
#include "tests/support/json_line.h"
#include "tests/support/mapping_cases.h"
#include "tests/support/parsed_headers.h"
#include "tests/support/pe_builder.h"

namespace {

using Fixture = ParsedHeaders;

std::string Line(const OutputLine& line) {
  return std::string(line.text, line.length);
}

std::string Convert(const Fixture& f, Direction direction, const char* text, bool json = false,
                    const ValueOptions& options = {}) {
  ConversionRun run = {f.headers, direction, options, PrinterFor(json), 0, {}};
  return Line(AnswerValue(&run, ValueTextOf(text)));
}

constexpr ValueOptions kDecimal = {true, false, 0, false};

// A value's text, converted in direction on a fixture, and the line that answers it.
struct ValueCase {
  const Fixture& f;
  Direction direction;
  const char* text;
  std::string line;
};

void ExpectLines(const std::vector<ValueCase>& cases, const ValueOptions& options = {}) {
  for (const ValueCase& c : cases) {
    EXPECT_EQ(Convert(c.f, c.direction, c.text, false, options), c.line) << c.text;
  }
}

ValueOptions Rebased(uint64_t base) {
  return {false, true, base, false};
}

TEST(CommandLine, ParsesFileDirectionValuesAndOptions) {
  const struct {
    std::vector<const char*> argv;
    Action action;
    bool json;
    Direction direction;
    std::vector<std::string> values;
    std::string error;
  } cases[] = {
      {{"f.dll", "o2a", "400", "0x1000"},
       Action::Convert,
       false,
       Direction::OffsetToAddress,
       {"400", "0x1000"},
       ""},
      {{"f.dll", "a2o"}, Action::Convert, false, Direction::AddressToOffset, {}, ""},
      {{"--json", "f.dll", "o2r", "-"}, Action::Convert, true, Direction::OffsetToRva, {"-"}, ""},
      {{"f.dll", "r2o", "1", "--json", "2"}, Action::Convert, true, Direction::RvaToOffset, {"1", "2"}, ""},
      {{"f.dll", "o2a", "--", "--json"}, Action::Convert, false, Direction::OffsetToAddress, {"--json"}, ""},
      {{"f.dll", "sections"}, Action::ListSections, false, Direction::OffsetToAddress, {}, ""},
      {{"f.dll", "o2a", "--help"}, Action::Help, false, Direction::OffsetToAddress, {}, ""},
      {{"-h"}, Action::Help, false, Direction::OffsetToAddress, {}, ""},
      {{"--version", "f.dll"}, Action::Version, false, Direction::OffsetToAddress, {}, ""},
      {{}, Action::UsageError, false, Direction::OffsetToAddress, {}, "missing FILE and DIRECTION"},
      {{"f.dll"},
       Action::UsageError,
       false,
       Direction::OffsetToAddress,
       {},
       "f.dll: missing DIRECTION (o2a, a2o, o2r, r2o or sections)"},
      {{"f.dll", "O2A"},
       Action::UsageError,
       false,
       Direction::OffsetToAddress,
       {},
       "f.dll: unknown direction 'O2A' (o2a, a2o, o2r, r2o or sections)"},
      {{"f.dll", "o2a", "-x"},
       Action::UsageError,
       false,
       Direction::OffsetToAddress,
       {},
       "unknown option '-x' (a value that starts with '-' goes after --: FILE DIRECTION -- VALUE...)"},
      {{"-x", "f.dll", "o2a"},
       Action::UsageError,
       false,
       Direction::OffsetToAddress,
       {},
       "unknown option '-x'"},
      {{"f.dll", "o2a", "--hex"},
       Action::UsageError,
       false,
       Direction::OffsetToAddress,
       {},
       "unknown option '--hex'"},
      {{"f.dll", "o2a", "--", "-400"}, Action::Convert, false, Direction::OffsetToAddress, {"-400"}, ""},
      {{"--json", "f.dll", "sections"}, Action::ListSections, true, Direction::OffsetToAddress, {}, ""},
      {{"f.dll", "sections", "400"},
       Action::UsageError,
       false,
       Direction::OffsetToAddress,
       {},
       "f.dll: sections takes no values, but got '400'"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"peoffset-cli"};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    std::vector<const char*> values(argv.size());
    const Arguments a = ParseArguments(static_cast<int>(argv.size()), argv.data(), values.data());
    const std::string name = c.argv.empty() ? "(none)" : c.argv[0] + std::string(" ...") + c.error;
    EXPECT_EQ(a.action, c.action) << name;
    EXPECT_EQ(a.error, c.error) << name;
    if (c.action == Action::Convert || c.action == Action::ListSections) {
      EXPECT_STREQ(a.file, "f.dll") << name;
      EXPECT_EQ(a.json, c.json) << name;
      EXPECT_EQ(std::vector<std::string>(a.values, a.values + a.valueCount), c.values) << name;
    }
    if (c.action == Action::Convert) {
      EXPECT_EQ(a.direction, c.direction) << name;
    }
  }
}

TEST(CommandLine, TakesLinesDecimalAndABaseAndChecksTheBaseAsAnAddress) {
  const struct {
    std::vector<const char*> argv;
    bool lines;
    bool decimal;
    const char* base;
    std::vector<std::string> values;
    std::string error;
  } cases[] = {
      {{"--lines", "f.dll", "o2a"}, true, false, nullptr, {}, ""},
      {{"f.dll", "o2a", "--decimal", "1024"}, false, true, nullptr, {"1024"}, ""},
      {{"--base", "7FF61230000", "f.dll", "a2o", "1"}, false, false, "7FF61230000", {"1"}, ""},
      {{"f.dll", "o2a", "--base=0x10000000", "400"}, false, false, "0x10000000", {"400"}, ""},
      {{"f.dll", "o2a", "--", "--base", "1"}, false, false, nullptr, {"--base", "1"}, ""},
      {{"f.dll", "o2a", "--base"}, false, false, nullptr, {}, "--base needs an address (hexadecimal)"},
      {{"--base", "zz", "f.dll", "o2a"}, false, false, nullptr, {}, "--base 'zz': not a hexadecimal number"},
      {{"--base", "-1", "f.dll", "o2a"}, false, false, nullptr, {}, "--base '-1': not a hexadecimal number"},
      {{"--base=", "f.dll", "o2a"}, false, false, nullptr, {}, "--base '': not a hexadecimal number"},
      {{"--base", "00000000000000001", "f.dll", "o2a"},
       false,
       false,
       nullptr,
       {},
       "--base '00000000000000001': more than 16 hexadecimal digits"},
      {{"--basex", "f.dll", "o2a"}, false, false, nullptr, {}, "unknown option '--basex'"},
      {{"--lines", "f.dll", "sections"},
       false,
       false,
       nullptr,
       {},
       "f.dll: sections reads no values; --lines and --decimal are for conversions"},
      {{"f.dll", "sections", "--decimal"},
       false,
       false,
       nullptr,
       {},
       "f.dll: sections reads no values; --lines and --decimal are for conversions"},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv = {"peoffset-cli"};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    std::vector<const char*> values(argv.size());
    const Arguments a = ParseArguments(static_cast<int>(argv.size()), argv.data(), values.data());
    const std::string name = c.argv[0] + std::string(" ") + c.argv[1];
    EXPECT_EQ(a.error, c.error) << name;
    EXPECT_EQ(a.action, c.error.empty() ? Action::Convert : Action::UsageError) << name;
    if (c.error.empty()) {
      EXPECT_EQ(a.lines, c.lines) << name;
      EXPECT_EQ(a.decimal, c.decimal) << name;
      EXPECT_EQ(a.base == nullptr ? "(none)" : std::string(a.base), c.base == nullptr ? "(none)" : c.base)
          << name;
      EXPECT_EQ(std::vector<std::string>(a.values, a.values + a.valueCount), c.values) << name;
    }
  }
}

TEST(Base, HasTheDigitsOfTheImagesAddresses) {
  char error[kUsageErrorCapacity] = {};
  uint64_t base = 0;
  EXPECT_TRUE(ReadBase("0x10000000", true, &base, error, sizeof error));
  EXPECT_EQ(base, 0x10000000u);
  EXPECT_TRUE(ReadBase("00007FF612340000", false, &base, error, sizeof error));
  EXPECT_EQ(base, 0x7FF612340000u);
  EXPECT_FALSE(ReadBase("7FF612340000", true, &base, error, sizeof error));
  EXPECT_STREQ(error,
               "--base '7FF612340000': more than 8 hexadecimal digits (the addresses of a PE32 image)");
  EXPECT_FALSE(ReadBase("010000000", true, &base, error, sizeof error)) << "a leading zero counts, as in a2o";
}

TEST(ValueText, ABaseStandsInForImageBaseInAddressesAlone) {
  const Fixture pe32(SampleLayout());
  const Fixture plus(Pe32PlusLayout());
  const struct {
    const Fixture& f;
    Direction direction;
    uint64_t base;
    const char* text;
    std::string line;
  } cases[] = {
      {pe32, Direction::OffsetToAddress, 0x10000000, "400", "400 10001000 .a"},
      {pe32, Direction::AddressToOffset, 0x10000000, "10001000", "10001000 00000400 .a"},
      {pe32, Direction::AddressToOffset, 0x10000000, "401000", "401000: below --base 10000000"},
      {pe32, Direction::OffsetToRva, 0x10000000, "400", "400 00001000 .a"},
      {pe32, Direction::RvaToOffset, 0x10000000, "1000", "1000 00000400 .a"},
      {pe32, Direction::OffsetToAddress, 0xFFFFF000, "401", "401 00000001 .a"},  // wraps as ImageBase does
      {pe32, Direction::OffsetToAddress, 0, "400", "400 00001000 .a"},
      {plus, Direction::OffsetToAddress, 0x7FF612340000, "c10", "c10 00007FF612342010 .b"},
      {plus, Direction::AddressToOffset, 0x7FF612340000, "7FF612341234", "7FF612341234 00000634 .a"},
      {plus, Direction::AddressToOffset, 0x7FF612340000, "140001234",
       "140001234: below --base 00007FF612340000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.f, c.direction, c.text, false, Rebased(c.base)), c.line) << c.text;
  }
}

TEST(ValueText, DecimalValuesHaveDigitsAloneAndResultsStayHexadecimal) {
  const Fixture pe32(SampleLayout());
  const Fixture plus(Pe32PlusLayout());
  ExpectLines(
      {
          {pe32, Direction::OffsetToAddress, "1024", "1024 00401000 .a"},
          {pe32, Direction::OffsetToRva, "6143", "6143 000023FF .a"},
          {pe32, Direction::OffsetToAddress, "0001024", "0001024 00401000 .a"},
          {pe32, Direction::OffsetToAddress, "4294967295",
           "4294967295: no section holds this raw offset (past-end-of-file)"},
          {pe32, Direction::OffsetToAddress, "4294967296", "4294967296: larger than 4294967295"},
          {pe32, Direction::OffsetToAddress, "99999999999", "99999999999: more than 10 decimal digits"},
          {pe32, Direction::OffsetToAddress, "0x400", "0x400: not a decimal number"},
          {pe32, Direction::OffsetToAddress, "40a", "40a: not a decimal number"},
          {pe32, Direction::OffsetToAddress, "", ": not a decimal number"},
          {pe32, Direction::OffsetToAddress, "-1", "-1: not a decimal number"},
          {pe32, Direction::AddressToOffset, "4198400", "4198400 00000400 .a"},
          {pe32, Direction::AddressToOffset, "4294967296", "4294967296: larger than 4294967295"},
          {plus, Direction::AddressToOffset, "5368713780", "5368713780 00000634 .a"},
          {plus, Direction::AddressToOffset, "18446744073709551615",
           "18446744073709551615: no section holds this address (past-size-of-image)"},
          {plus, Direction::AddressToOffset, "18446744073709551616",
           "18446744073709551616: larger than 18446744073709551615"},
          {plus, Direction::AddressToOffset, "099999999999999999999",
           "099999999999999999999: more than 20 decimal digits"},
          {plus, Direction::OffsetToRva, "4294967296", "4294967296: larger than 4294967295"},
      },
      kDecimal);
}

TEST(ValueText, HexInEitherCaseWithOrWithout0xUpToTheDigitLimit) {
  const Fixture pe32(SampleLayout());
  const Fixture plus(Pe32PlusLayout());
  ExpectLines({
      {pe32, Direction::OffsetToAddress, "400", "400 00401000 .a"},
      {pe32, Direction::OffsetToAddress, "0x17ff", "0x17ff 004023FF .a"},
      {pe32, Direction::OffsetToAddress, "0X17FF", "0X17FF 004023FF .a"},
      {pe32, Direction::OffsetToAddress, "00001800", "00001800 00403000 .b"},
      {pe32, Direction::OffsetToAddress, "0x00001800", "0x00001800 00403000 .b"},
      {pe32, Direction::OffsetToAddress, "000001800", "000001800: more than 8 hexadecimal digits"},
      {pe32, Direction::OffsetToAddress, "0x", "0x: not a hexadecimal number"},
      {pe32, Direction::OffsetToAddress, "0X", "0X: not a hexadecimal number"},
      {pe32, Direction::AddressToOffset, "0X", "0X: not a hexadecimal number"},
      {pe32, Direction::OffsetToAddress, "", ": not a hexadecimal number"},
      {pe32, Direction::OffsetToAddress, "4g0", "4g0: not a hexadecimal number"},
      {pe32, Direction::OffsetToAddress, "-400", "-400: not a hexadecimal number"},
      {pe32, Direction::OffsetToAddress, "0x0x400", "0x0x400: not a hexadecimal number"},
      {pe32, Direction::OffsetToAddress, "3ff", "3ff: no section holds this raw offset (headers)"},
      {pe32, Direction::OffsetToRva, "21FF", "21FF 000041FF .c"},
      {pe32, Direction::RvaToOffset, "4100", "4100 00002100 .c"},
      {pe32, Direction::RvaToOffset, "4200", "4200: no section holds this RVA (uninitialised, in .c)"},
      {pe32, Direction::AddressToOffset, "402300", "402300 00001700 .a"},
      {pe32, Direction::AddressToOffset, "3FFFFF", "3FFFFF: below ImageBase 00400000"},
      {pe32, Direction::AddressToOffset, "400000", "400000: no section holds this address (headers)"},
      {pe32, Direction::AddressToOffset, "0000000000401000",
       "0000000000401000: more than 8 hexadecimal digits"},
      // PE32+: addresses have 16 digits, offsets and RVAs still 8.
      {plus, Direction::OffsetToAddress, "c10", "c10 0000000140002010 .b"},
      {plus, Direction::OffsetToAddress, "000000c10", "000000c10: more than 8 hexadecimal digits"},
      {plus, Direction::OffsetToRva, "c10", "c10 00002010 .b"},
      {plus, Direction::AddressToOffset, "0000000140001234", "0000000140001234 00000634 .a"},
      {plus, Direction::AddressToOffset, "0x140001234", "0x140001234 00000634 .a"},
      {plus, Direction::AddressToOffset, "00000000140001234",
       "00000000140001234: more than 16 hexadecimal digits"},
      {plus, Direction::AddressToOffset, "13FFFFFFF", "13FFFFFFF: below ImageBase 0000000140000000"},
      // 4 GiB above ImageBase: an RVA of 2^32 + 0x1000 must not wrap into the first section.
      {plus, Direction::AddressToOffset, "240001000",
       "240001000: no section holds this address (past-size-of-image)"},
      {plus, Direction::RvaToOffset, "140001000", "140001000: more than 8 hexadecimal digits"},
  });
}

TEST(ValueText, APe32AddressWrapsModulo2To32AsInTheWindow) {
  PeLayout layout = SampleLayout();
  layout.imageBase = 0xFFFFF000;
  const Fixture f(layout);
  EXPECT_EQ(Convert(f, Direction::OffsetToAddress, "400"), "400 00000000 .a");
  EXPECT_EQ(Convert(f, Direction::OffsetToAddress, "401"), "401 00000001 .a");
}

TEST(ValueText, ALongTextIsKeptCutAndShownWithAnEllipsis) {
  const Fixture f(SampleLayout());
  const std::string digits(200, '4');
  const std::string kept(kValueTextCapacity, '4');
  EXPECT_EQ(Convert(f, Direction::OffsetToAddress, digits.c_str()),
            kept + "...: more than 8 hexadecimal digits");
  std::map<std::string, JsonMember> object;
  ASSERT_TRUE(ParseJsonLine(Convert(f, Direction::OffsetToAddress, digits.c_str(), true), &object));
  EXPECT_EQ(object["value"].text, kept);
  EXPECT_TRUE(object["cut"].isBoolean && object["cut"].number == 1) << "the JSON line says it was cut too";
  const std::string whole(kValueTextCapacity, '4');
  ASSERT_TRUE(ParseJsonLine(Convert(f, Direction::OffsetToAddress, whole.c_str(), true), &object));
  EXPECT_EQ(object.count("cut"), 0u) << "a value of exactly the bytes kept is whole";
}

TEST(JsonLines, CarryValueResultSectionAndNameOrTheError) {
  const Fixture f(SampleLayout());
  EXPECT_EQ(Convert(f, Direction::OffsetToAddress, "1800", true),
            R"({"value":"1800","result":"00403000","section":1,"name":".b"})");
  EXPECT_EQ(Convert(f, Direction::AddressToOffset, "1000", true),
            R"({"value":"1000","error":"below ImageBase 00400000","code":"below-image-base"})");
  EXPECT_EQ(
      Convert(f, Direction::OffsetToAddress, "3ff", true),
      R"({"value":"3ff","error":"no section holds this raw offset","code":"no-section","where":"headers"})");
}

TEST(JsonLines, EveryErrorHasItsCode) {
  const Fixture f(SampleLayout());
  const struct {
    Direction direction;
    const char* text;
    ValueOptions options;
    const char* code;
  } cases[] = {
      {Direction::OffsetToAddress, "4g0", {}, "not-hex"},
      {Direction::OffsetToAddress, "0x400", kDecimal, "not-decimal"},
      {Direction::OffsetToAddress, "000000400", {}, "too-many-digits"},
      {Direction::OffsetToAddress, "00000001024", kDecimal, "too-many-digits"},
      {Direction::OffsetToAddress, "4294967296", kDecimal, "too-large"},
      {Direction::OffsetToAddress, "3ff", {}, "no-section"},
      {Direction::AddressToOffset, "3fffff", {}, "below-image-base"},
      {Direction::AddressToOffset, "401000", Rebased(0x10000000), "below-image-base"},
  };
  for (const auto& c : cases) {
    std::map<std::string, JsonMember> object;
    ASSERT_TRUE(ParseJsonLine(Convert(f, c.direction, c.text, true, c.options), &object)) << c.text;
    EXPECT_EQ(object["code"].text, c.code) << c.text;
    EXPECT_FALSE(object["error"].text.empty()) << c.text;
  }
}

TEST(JsonLines, AnyValueTextGivesALineThatParsesBackToIt) {
  const Fixture f(SampleLayout());
  const struct {
    const char* name;
    std::string text;
    std::string parsed;
  } cases[] = {
      {"quote and backslash", "4\"0\\0", "4\"0\\0"},
      {"control characters", "4\x01\x1F", "4\x01\x1F"},
      {"UTF-8: fullwidth digits", "\xEF\xBC\x94\xEF\xBC\x90", "\xEF\xBC\x94\xEF\xBC\x90"},
      {"UTF-8: four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a stray continuation byte", "4\x80", "4\xEF\xBF\xBD"},
      {"a lead byte cut short", "\xE4\xB8", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"an overlong form", "\xC0\xB0", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"an encoded surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"an overlong form of three bytes", "\xE0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::map<std::string, JsonMember> object;
    const std::string line = Convert(f, Direction::OffsetToAddress, c.text.c_str(), true);
    ASSERT_TRUE(ParseJsonLine(line, &object)) << c.name << ": " << line;
    EXPECT_EQ(object["value"].text, c.parsed) << c.name;
    EXPECT_EQ(object["error"].text, "not a hexadecimal number") << c.name;
  }
}

// A plain line splits at white space whatever the name: no name shows a space, or nothing.
TEST(SectionNames, ShowInOnePieceWithOddBytesEscaped) {
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;  // the 8 bytes of the name field
    std::string shown;
  } cases[] = {
      {"all 8 bytes used, odd ones escaped",
       {'.', 't', '\\', 0x01, ' ', 0xE4, '"', 'x'},
       ".t\\\\\\x01\\x20\\xE4\"x"},
      {"a space", {'a', ' ', 'b', 0, 0, 0, 0, 0}, "a\\x20b"},
      {"empty", {0, 0, 0, 0, 0, 0, 0, 0}, "\\x00"},
      {"empty, with bytes after the zero", {0, 'x', 0, 0, 0, 0, 0, 0}, "\\x00"},
      {"DEL", {'.', 0x7F, 0, 0, 0, 0, 0, 0}, ".\\x7F"},
      {"a tab and a line end", {'\t', '\n', 0, 0, 0, 0, 0, 0}, "\\x09\\x0A"},
  };
  for (const auto& c : cases) {
    PeLayout layout = SampleLayout();
    std::vector<uint8_t> bytes = BuildPe(layout);
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + SectionTableOffset(layout));
    const Fixture parsed(bytes);
    EXPECT_EQ(Convert(parsed, Direction::OffsetToRva, "400"), "400 00001000 " + c.shown) << c.name;
    std::map<std::string, JsonMember> object;
    ASSERT_TRUE(ParseJsonLine(Convert(parsed, Direction::OffsetToRva, "400", true), &object));
    EXPECT_EQ(object["name"].text, c.shown) << c.name;
    EXPECT_EQ(object["section"].number, 0);
  }
}

TEST(ValueScanner, SplitsAtAnyWhiteSpaceAndKeepsTheLastValue) {
  const std::string input = "  400\t0x1800\r\n\n21ff \v\f zz\n3ff";
  ValueScanner scanner = {};
  std::vector<std::string> values;
  for (char c : input) {
    if (ScanByte(&scanner, c)) {
      values.emplace_back(scanner.value.text, scanner.value.length);
    }
  }
  if (ScanEnd(&scanner)) {
    values.emplace_back(scanner.value.text, scanner.value.length);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"400", "0x1800", "21ff", "zz", "3ff"}));
  EXPECT_FALSE(ScanEnd(&scanner)) << "the last value is given once";

  ValueScanner longValue = {};
  for (int i = 0; i < 1000; ++i) {
    ASSERT_FALSE(ScanByte(&longValue, 'a'));
  }
  ASSERT_TRUE(ScanByte(&longValue, '\n'));
  EXPECT_EQ(longValue.value.length, kValueTextCapacity);
  EXPECT_TRUE(longValue.value.cut);
  ASSERT_FALSE(ScanByte(&longValue, '1'));
  ASSERT_TRUE(ScanEnd(&longValue));
  EXPECT_EQ(std::string(longValue.value.text, longValue.value.length), "1");
  EXPECT_FALSE(longValue.value.cut) << "a new value starts uncut";
}

TEST(ExitStatus, IsOneWhenAnyValueFailed) {
  EXPECT_EQ(ExitStatusFor(0), 0);
  EXPECT_EQ(ExitStatusFor(1), 1);
  EXPECT_EQ(ExitStatusFor(10000000000ull), 1);
}

}  // namespace
