// The companion's pure decisions: its command line, reading and converting a value's text, the lines
// and JSON objects it writes, the splitting of standard input, and the section listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/conversion_run.h"
#include "cli/image_names.h"
#include "cli/json_writer.h"
#include "cli/output_line.h"
#include "cli/section_listing.h"
#include "cli/values.h"
#include "tests/support/json_line.h"
#include "tests/support/mapping_cases.h"
#include "tests/support/parsed_headers.h"
#include "tests/support/pe_builder.h"

namespace {

using Fixture = ParsedHeaders;

// Builds the string from pointer and length instead of reading up to a terminator, so a zero byte
// inside the line would take part in the comparison.
std::string Line(const OutputLine& line) {
  return std::string(line.text, line.length);
}

// Puts one value through the same three steps for all the conversion tests: set up a run, turn the
// text into a value with ValueTextOf, and copy the line that AnswerValue returns into a string.
// The run is built anew on each call, so no state passes from one case to the next, and the
// returned string doesn't depend on the run after it is gone.
std::string Convert(const Fixture& f, Direction direction, const char* text, bool json = false,
                    const ValueOptions& options = {}) {
  // The lookups are value-initialised, so what a test wants the answer to depend on has to come in
  // through the headers, the direction and the options.
  const AnswerLookups none = {};
  ConversionRun run = {f.headers, direction, options, PrinterFor(json), 0, none};
  return Line(AnswerValue(&run, ValueTextOf(text)));
}

// The members in order are whether values are decimal, whether a base was given, and the base. The
// pointer to a run's names comes fourth and is left out here, so it is null.
constexpr ValueOptions kDecimal = {true, false, 0};

// A value's text, converted in direction on a fixture, and the line that answers it.
struct ValueCase {
  // A reference, so the fixture must be declared before the list of cases and outlive it. The many
  // rows on one fixture then share a single parsed image.
  const Fixture& f;
  Direction direction;
  const char* text;
  // The whole expected line. It starts with the value as it was typed, then has either the result
  // and the entry's name, or a colon and the reason.
  std::string line;
};

// One options object applies to the whole list, so cases under different options need separate
// calls or a table of their own. EXPECT lets the remaining rows run after a failure, and the row's
// text is printed to tell which one it was.
void ExpectLines(const std::vector<ValueCase>& cases, const ValueOptions& options = {}) {
  for (const ValueCase& c : cases) {
    EXPECT_EQ(Convert(c.f, c.direction, c.text, false, options), c.line) << c.text;
  }
}

// The flag that a base was given is separate from the base itself, because 0 is a valid base: with
// it, raw offset 400 of the PE32 sample gives address 00001000, not the 00401000 that ImageBase
// would give.
ValueOptions Rebased(uint64_t base) {
  return {false, true, base};
}

// Each row is one command line and what must come of it. Options may stand before, between or
// after the FILE, direction and values until -- appears; after it even --json is a value. A lone -
// is a value too, while -x is refused, and the hint about -- comes only where the option stands in
// a value's place and looks like a negative number or short option.
TEST(CommandLine, ParsesFileDirectionValuesAndOptions) {
  const struct {
    // The arguments without the program name, which the loop puts in front.
    std::vector<const char*> argv;
    Action action;
    bool json;
    // Compared for conversions alone. Rows that list sections, print help or end in an error carry
    // OffsetToAddress as a filler.
    Direction direction;
    std::vector<std::string> values;
    // Empty where the command line is accepted; otherwise the exact message, without the program's
    // name in front.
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
       "f.dll: missing DIRECTION (o2a, a2o, o2r, r2o, a2r, r2a or sections)"},
      {{"f.dll", "O2A"},
       Action::UsageError,
       false,
       Direction::OffsetToAddress,
       {},
       "f.dll: unknown direction 'O2A' (o2a, a2o, o2r, r2o, a2r, r2a or sections)"},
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
    // ParseArguments is handed this array without its size. One slot for each element of argv is
    // enough, since the values are picked from those arguments. It has to stay alive until
    // a.values has been read.
    std::vector<const char*> values(argv.size());
    const Arguments a = ParseArguments(static_cast<int>(argv.size()), argv.data(), values.data());
    // One row has no arguments at all, so its first element can't be read for the label.
    const std::string name = c.argv.empty() ? "(none)" : c.argv[0] + std::string(" ...") + c.error;
    EXPECT_EQ(a.action, c.action) << name;
    EXPECT_EQ(a.error, c.error) << name;
    // The other actions can come without a FILE, as -h does, so the file, the json flag and the
    // values are compared just for the two actions that open one.
    if (c.action == Action::Convert || c.action == Action::ListSections) {
      EXPECT_STREQ(a.file, "f.dll") << name;
      EXPECT_EQ(a.json, c.json) << name;
      // Copying the pointers into strings compares the texts, their order and their number,
      // instead of comparing addresses.
      EXPECT_EQ(std::vector<std::string>(a.values, a.values + a.valueCount), c.values) << name;
    }
    if (c.action == Action::Convert) {
      EXPECT_EQ(a.direction, c.direction) << name;
    }
  }
}

// A base is accepted as the next argument or after an equals sign, and the empty text of --base=
// is an error of the number, not a missing argument. The option --lines needs either no VALUE or a
// - among them, because otherwise standard input would not be read. After -- both --base and
// --lines are ordinary values.
TEST(CommandLine, TakesLinesDecimalAndABaseAndChecksTheBaseAsAnAddress) {
  const struct {
    std::vector<const char*> argv;
    bool lines;
    bool decimal;
    // The base as it was typed, 0x included, or null where none was given. Parsing refuses what no
    // image could accept, such as zz or 17 digits; the limit of 8 digits for a PE32 image has to
    // wait for ReadBase, which is told the image's kind.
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
      {{"--lines", "f.dll", "o2a", "400", "-", "1"}, true, false, nullptr, {"400", "-", "1"}, ""},
      {{"--lines", "f.dll", "o2a", "400", "1"},
       false,
       false,
       nullptr,
       {},
       "--lines reads standard input: give no VALUE, or '-' among the values"},
      {{"f.dll", "o2a", "--", "--lines", "1"}, false, false, nullptr, {"--lines", "1"}, ""},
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
    // The label reads two arguments, so a row added to this table needs at least two.
    const std::string name = c.argv[0] + std::string(" ") + c.argv[1];
    EXPECT_EQ(a.error, c.error) << name;
    // The expected action is derived from the error, so this table can hold conversions and usage
    // errors but no help, version or accepted section listing.
    EXPECT_EQ(a.action, c.error.empty() ? Action::Convert : Action::UsageError) << name;
    // In a refused row the flags and values are fillers: the row with --lines and sections says
    // false for lines although the option was given.
    if (c.error.empty()) {
      EXPECT_EQ(a.lines, c.lines) << name;
      EXPECT_EQ(a.decimal, c.decimal) << name;
      // A string can't be built from a null pointer, so a missing base becomes the same
      // placeholder on both sides.
      EXPECT_EQ(a.base == nullptr ? "(none)" : std::string(a.base), c.base == nullptr ? "(none)" : c.base)
          << name;
      EXPECT_EQ(std::vector<std::string>(a.values, a.values + a.valueCount), c.values) << name;
    }
  }
}

// The second argument is true for a PE32 image, whose addresses have up to 8 digits, and false for
// one with 16. The digits are counted as written: 010000000 has nine and is refused for PE32,
// although its value 0x10000000 would fit in 32 bits.
TEST(Base, HasTheDigitsOfTheImagesAddresses) {
  // One buffer serves all the calls, so its text is compared right after the call that failed and
  // before the next one.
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

// The base replaces ImageBase when an address is read or given and leaves raw offsets and RVAs as
// they are. With base 10000000, raw offset 400 is RVA 1000 and so address 10001000, while o2r
// still answers 00001000. In the other direction 7FF612341234 less 7FF612340000 is RVA 1234, which
// is raw 634 in .a. Messages then name --base instead of ImageBase.
TEST(ValueText, ABaseStandsInForImageBaseInAddressesAlone) {
  const Fixture pe32(SampleLayout());
  const Fixture plus(Pe32PlusLayout());
  const struct {
    const Fixture& f;
    Direction direction;
    // The base differs from row to row, so these rows are converted in the loop below and not
    // through ExpectLines.
    uint64_t base;
    const char* text;
    std::string line;
  } cases[] = {
      {pe32, Direction::OffsetToAddress, 0x10000000, "400", "400 10001000 .a"},
      {pe32, Direction::AddressToOffset, 0x10000000, "10001000", "10001000 00000400 .a"},
      {pe32, Direction::AddressToOffset, 0x10000000, "401000", "401000: below --base 10000000"},
      {pe32, Direction::OffsetToRva, 0x10000000, "400", "400 00001000 .a"},
      {pe32, Direction::RvaToOffset, 0x10000000, "1000", "1000 00000400 .a"},
      {pe32, Direction::OffsetToAddress, 0xFFFFF000, "401",
       "401: --base FFFFF000 + RVA 00001001 reaches 2^32"},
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

// Two limits apply in turn. The digits are counted first, leading zeros included: 10 for offsets,
// RVAs and PE32 addresses, 20 for PE32+ addresses. Then the value is compared with the largest
// one. So 99999999999 has too many digits, while 4294967296 has ten and is too large. The value
// 18446744073709551616 is 2^64, which a 64-bit sum would wrap to 0, so the overflow has to be
// noticed while the digits are read.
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

// The prefix 0x or 0X isn't counted as digits but leading zeros are, so 0x00001800 passes and
// 000001800 does not. The row 402300 shows that a plain address converts as far as the raw data
// goes: RVA 2300 is past .a's VirtualSize of 1234 but within its 1400 raw bytes, hence 2300 - 1000
// + 400 = 1700.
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

// The window wraps a PE32 address modulo 2^32; the companion says that the address is past the end of the
// address space, whether it gives the address (o2a, r2a) or takes one written as NAME+HEX (a2o, a2r).
TEST(ValueText, AnAddressPastTheEndOfTheAddressSpaceIsAnError) {
  PeLayout layout = SampleLayout();
  // This leaves 2000 hexadecimal addresses up to 2^32, so in .a just RVAs 1000 to 1FFF have one.
  // Raw offset 13FF is RVA 1FFF and address FFFFFFFF; raw 1400 is still in .a, but its RVA 2000
  // lands exactly on 2^32.
  layout.imageBase = 0xFFFFE000;
  const Fixture pe32(layout);
  PeLayout plusLayout = Pe32PlusLayout();
  // The same distance from the end at 64 bits. Here FFFFFFFFFFFFE000 + 2000 wraps to 0 in uint64_t
  // itself, so unlike the PE32 case the overflow can't be seen by looking for a sum above the
  // limit.
  plusLayout.imageBase = 0xFFFFFFFFFFFFE000;
  const Fixture plus(plusLayout);
  // The address is checked even where the answer doesn't show it: .b+0 under a2r would give an
  // RVA, but the name stands for an address that doesn't exist. Address 0 isn't taken as a wrapped
  // one either; it is simply below ImageBase.
  ExpectLines({
      {pe32, Direction::OffsetToAddress, "400", "400 FFFFF000 .a"},
      {pe32, Direction::OffsetToAddress, "13ff", "13ff FFFFFFFF .a"},
      {pe32, Direction::OffsetToAddress, "1400", "1400: ImageBase FFFFE000 + RVA 00002000 reaches 2^32"},
      {pe32, Direction::RvaToAddress, "1fff", "1fff FFFFFFFF .a"},
      {pe32, Direction::RvaToAddress, "2000", "2000: ImageBase FFFFE000 + RVA 00002000 reaches 2^32"},
      {pe32, Direction::AddressToOffset, "FFFFFFFF", "FFFFFFFF 000013FF .a"},
      {pe32, Direction::AddressToOffset, ".a+fff", ".a+fff 000013FF .a"},
      {pe32, Direction::AddressToOffset, ".a+1000",
       ".a+1000: ImageBase FFFFE000 + RVA 00002000 reaches 2^32"},
      {pe32, Direction::AddressToRva, ".b+0", ".b+0: ImageBase FFFFE000 + RVA 00003000 reaches 2^32"},
      {pe32, Direction::AddressToOffset, "0", "0: below ImageBase FFFFE000"},
      {plus, Direction::OffsetToAddress, "400", "400 FFFFFFFFFFFFF000 .a"},
      {plus, Direction::OffsetToAddress, "c00",
       "c00: ImageBase FFFFFFFFFFFFE000 + RVA 00002000 reaches 2^64"},
      {plus, Direction::RvaToAddress, "2000", "2000: ImageBase FFFFFFFFFFFFE000 + RVA 00002000 reaches 2^64"},
      {plus, Direction::AddressToRva, ".b+10",
       ".b+10: ImageBase FFFFFFFFFFFFE000 + RVA 00002010 reaches 2^64"},
  });
  // Raw offset 400 converts with this image's own ImageBase, as the first row above shows. The
  // given base leaves 1000 addresses, so RVA 1000 is already the first one out of range, and the
  // message blames the base.
  ExpectLines({{pe32, Direction::OffsetToAddress, "400", "400: --base FFFFF000 + RVA 00001000 reaches 2^32"}},
              Rebased(0xFFFFF000));
  std::map<std::string, JsonMember> object;
  ASSERT_TRUE(ParseJsonLine(Convert(pe32, Direction::RvaToAddress, "2000", true), &object));
  EXPECT_EQ(object["code"].text, "address-wraps");
}

TEST(ValueText, ALongTextIsKeptCutAndShownWithAnEllipsis) {
  const Fixture f(SampleLayout());
  // Far more bytes than a value keeps, and each of them a valid digit, so the reason must be the
  // number of digits and not their kind.
  const std::string digits(200, '4');
  const std::string kept(kValueTextCapacity, '4');
  EXPECT_EQ(Convert(f, Direction::OffsetToAddress, digits.c_str()),
            kept + "...: more than 8 hexadecimal digits");
  std::map<std::string, JsonMember> object;
  ASSERT_TRUE(ParseJsonLine(Convert(f, Direction::OffsetToAddress, digits.c_str(), true), &object));
  EXPECT_EQ(object["value"].text, kept);
  // JsonMember gives a JSON true as the number 1 with isBoolean set; both are checked so that a
  // plain 1 in the line would fail.
  EXPECT_TRUE(object["cut"].isBoolean && object["cut"].number == 1) << "the JSON line says it was cut too";
  // Exactly at the capacity: the value still has too many digits, but nothing was dropped from it,
  // so the boundary between whole and cut lies one byte further on.
  const std::string whole(kValueTextCapacity, '4');
  ASSERT_TRUE(ParseJsonLine(Convert(f, Direction::OffsetToAddress, whole.c_str(), true), &object));
  // The map already holds cut from the check above, so this passes only if ParseJsonLine drops the
  // members of the line before.
  EXPECT_EQ(object.count("cut"), 0u) << "a value of exactly the bytes kept is whole";
}

// The answers to each value of input, scanned from standard input as the companion scans it.
std::vector<std::string> ConvertScanned(const Fixture& f, const std::string& input,
                                        const ValueOptions& options) {
  const AnswerLookups none = {};
  // One run answers all the values of the input, unlike Convert, which makes a new one for each.
  ConversionRun run = {f.headers, Direction::OffsetToAddress, options, PrinterFor(false), 0, none};
  ValueScanner scanner = {};
  std::vector<std::string> lines;
  for (char c : input) {
    // True means that this byte ended a value. The scanner reuses scanner.value for the next one,
    // so the answer is made before another byte goes in.
    if (ScanByte(&scanner, c)) {
      lines.push_back(Line(AnswerValue(&run, scanner.value)));
    }
  }
  // A value that the input's end cuts off, with no white space after it, is still waiting in the
  // scanner and comes out here.
  if (ScanEnd(&scanner)) {
    lines.push_back(Line(AnswerValue(&run, scanner.value)));
  }
  return lines;
}

// Only 64 bytes are kept, but the bytes past them still decide whether the value is a number at all.
TEST(ValueText, ALongTextIsJudgedOnItsWholeText) {
  const Fixture f(SampleLayout());
  // Fills the kept bytes exactly with digits that are valid in both number systems, so what
  // decides each case lies past them.
  const std::string zeros(kValueTextCapacity, '0');
  const std::string shown = zeros + "...: ";
  // A character that is no digit outranks too many digits, however far back it stands: 500 nines
  // and a g make the text not hexadecimal. The bytes ff past the kept ones are digits in
  // hexadecimal but not in decimal, so the scanner has to remember the two findings separately.
  const struct {
    std::string text;
    bool decimal;
    std::string reason;
  } cases[] = {
      {zeros + "zz", false, "not a hexadecimal number"},
      {zeros + "zz", true, "not a decimal number"},
      {zeros + "ff", true, "not a decimal number"},
      {zeros + "ff", false, "more than 8 hexadecimal digits"},
      {zeros + std::string(500, '9') + "g", false, "not a hexadecimal number"},
      {zeros + std::string(500, '9'), true, "more than 10 decimal digits"},
      {"0x" + zeros + "1A", false, "more than 8 hexadecimal digits"},
  };
  for (const auto& c : cases) {
    const ValueOptions options = {c.decimal, false, 0};
    // The prefix takes two of the 64 kept bytes, so the text shown is 0x and 62 zeros, not 0x and
    // all the zeros of the value.
    const std::string line =
        (c.text.substr(0, 2) == "0x" ? "0x" + zeros.substr(2) + "...: " : shown) + c.reason;
    EXPECT_EQ(Convert(f, Direction::OffsetToAddress, c.text.c_str(), false, options), line) << c.text;
    // From standard input, followed by a long value of digits alone: each is judged on its own bytes.
    EXPECT_EQ(ConvertScanned(f, c.text + "\n" + zeros + "00", options),
              (std::vector<std::string>{
                  line, shown + "more than " + (c.decimal ? "10 decimal" : "8 hexadecimal") + " digits"}))
        << c.text;
  }
}

// On a plain line the reason ends with the place in brackets, as in (headers). The JSON object
// takes it out of the error text into a member of its own, where, and adds a code, so a reader of
// the object needs no parsing of the wording.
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

// A converted number in an entry with a plain name is written whole in one go; an answer with a name
// that JSON escapes, or with a shadowing entry, piece by piece. Both give the members in the same order,
// at every width of the entry's index and of the result.
TEST(JsonLines, TheUsualAnswerAtEveryWidthOfItsNumbersAndBesideTheOthers) {
  // With 1001 entries the indices run from 0 to 1000 and so have one, two, three and four digits.
  constexpr uint32_t kEntries = 1001;
  PeLayout layout = SampleLayout();
  layout.sections.clear();
  for (uint32_t i = 0; i < kEntries; ++i) {
    // Raw data of 0x200 at 0x10000 + 0x200 i, RVAs of 0x200 at 0x10000 + 0x1000 i; entry 1000's
    // VirtualSize also holds entry 999's raw bytes past its own.
    layout.sections.push_back(
        {0x10000 + 0x1000 * i, i == 1000 ? 0x2000u : 0x200u, 0x200, 0x10000 + 0x200 * i});
  }
  // Entry 999 moves to RVA 3F9000, within the range 3F8000 to 3F9FFF of entry 1000.
  layout.sections[999].virtualAddress = 0x10000 + 0x1000 * 1000 + 0x1000;  // inside entry 1000's VirtualSize
  // Smaller than the 200 raw bytes, so RVA 3F9180 lies past this entry's VirtualSize but in its
  // raw data. Both entries then hold it: the answer is raw 8CE00 + 180 = 8CF80 from entry 999, and
  // entry 1000 is reported as the shadowed one.
  layout.sections[999].virtualSize = 0x100;
  // The 1001 entries of 40 bytes each take 40040 bytes, which must fit before the first raw data
  // at 10000.
  layout.sizeOfHeaders = 0x10000;
  // Comes to 3FB000, which is past the end of entry 1000 at 3FA000, so no RVA used here is refused
  // for lying beyond the image.
  layout.sizeOfImage = 0x10000 + 0x1000 * kEntries + 0x2000;
  // Ends the file with the last entry's raw data at 8D200; the case 8D1FF converts its very last
  // byte.
  layout.fileLength = 0x10000 + 0x200 * kEntries;
  std::vector<uint8_t> bytes = BuildPe(layout);
  // The named entries stand on both sides of a change in the index's width, 9 and 10, 99 and 100.
  // The name 12345678 fills the field with no zero after it. The quote is escaped by JSON alone;
  // the space is first shown as \x20, and JSON then doubles that backslash. Entry 999 keeps the
  // name that BuildPe gave it.
  PutSectionName(&bytes, layout, 9, ".nine");
  PutSectionName(&bytes, layout, 10, "12345678");
  PutSectionName(&bytes, layout, 99, "a\"b");
  PutSectionName(&bytes, layout, 100, "a b");
  PutSectionName(&bytes, layout, 1000, ".last");
  const Fixture f(bytes);
  const Fixture plus(Pe32PlusLayout());
  const struct {
    const Fixture& f;
    Direction direction;
    const char* text;
    ValueOptions options;
    // The exact bytes of the line, so the order of the members is checked too, which a comparison
    // after parsing would not do.
    const char* line;
  } cases[] = {
      {f,
       Direction::OffsetToAddress,
       "10000",
       {},
       R"({"value":"10000","result":"00410000","section":0,"name":".a"})"},
      {f,
       Direction::OffsetToAddress,
       "0x11200",
       {},
       R"({"value":"0x11200","result":"00419000","section":9,"name":".nine"})"},
      {f, Direction::OffsetToAddress, "70656", kDecimal,
       R"({"value":"70656","result":"0041A000","section":10,"name":"12345678"})"},
      {f,
       Direction::OffsetToAddress,
       "1C600",
       {},
       R"({"value":"1C600","result":"00473000","section":99,"name":"a\"b"})"},
      {f,
       Direction::OffsetToAddress,
       "1c800",
       {},
       R"({"value":"1c800","result":"00474000","section":100,"name":"a\\x20b"})"},
      {f,
       Direction::OffsetToAddress,
       "8D1FF",
       {},
       R"({"value":"8D1FF","result":"007F81FF","section":1000,"name":".last"})"},
      {f,
       Direction::RvaToOffset,
       "3F9180",
       {},
       R"({"value":"3F9180","result":"0008CF80","section":999,"name":".l",)"
       R"("shadowed":1000,"shadowed_name":".last"})"},
      {plus,
       Direction::OffsetToAddress,
       "0x400",
       {},
       R"({"value":"0x400","result":"0000000140001000","section":0,"name":".a"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.f, c.direction, c.text, true, c.options), c.line) << c.text;
  }
}

// Pairs that are easily confused stand together: 00000001024 has eleven digits and is refused for
// their number, while 4294967296 has the ten allowed and is refused for its value. In hexadecimal
// the second can't happen to an offset, since 8 digits can't exceed 32 bits. The codes for names
// and for addresses past the end are checked in the tests on those.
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
    // ASSERT ends the test here, because the members of a line that did not parse would tell
    // nothing.
    ASSERT_TRUE(ParseJsonLine(Convert(f, c.direction, c.text, true, c.options), &object)) << c.text;
    EXPECT_EQ(object["code"].text, c.code) << c.text;
    // Just the presence of a message is checked; the exact wording is fixed by the tests of the
    // plain lines.
    EXPECT_FALSE(object["error"].text.empty()) << c.text;
  }
}

// A text that is not UTF-8 has U+FFFD for each byte that is not part of UTF-8, and its exact bytes
// follow it in base64 (value_bytes); UTF-8, control characters or not, has no value_bytes.
TEST(JsonLines, AnyValueTextGivesALineThatParsesBackToItAndKeepsItsBytes) {
  const Fixture f(SampleLayout());
  const struct {
    const char* name;
    std::string text;
    // What the value reads as after parsing. The bytes EF BF BD are U+FFFD, once for each bad byte
    // and not once for a bad sequence: E4 B8 gives two of them.
    std::string parsed;
    std::string bytes;  // value_bytes, or "" where there is none
  } cases[] = {
      {"quote and backslash", "4\"0\\0", "4\"0\\0", ""},
      {"control characters", "4\x01\x1F", "4\x01\x1F", ""},
      {"UTF-8: fullwidth digits", "\xEF\xBC\x94\xEF\xBC\x90", "\xEF\xBC\x94\xEF\xBC\x90", ""},
      {"UTF-8: four bytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", ""},
      {"a stray continuation byte", "4\x80", "4\xEF\xBF\xBD", "NIA="},
      {"a lead byte cut short", "\xE4\xB8", "\xEF\xBF\xBD\xEF\xBF\xBD", "5Lg="},
      {"an overlong form", "\xC0\xB0", "\xEF\xBF\xBD\xEF\xBF\xBD", "wLA="},
      {"an encoded surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "7aCA"},
      {"an overlong form of three bytes", "\xE0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "4ICA"},
      // Cut inside a character: the bytes kept are not UTF-8, and they are what value_bytes holds.
      {"cut inside a character", std::string(63, '0') + "\xE4\xB8\xAD", std::string(63, '0') + "\xEF\xBF\xBD",
       "MDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAw5A=="},
  };
  for (const auto& c : cases) {
    std::map<std::string, JsonMember> object;
    // The text goes in as a C string, so no row here can hold a zero byte.
    const std::string line = Convert(f, Direction::OffsetToAddress, c.text.c_str(), true);
    ASSERT_TRUE(ParseJsonLine(line, &object)) << c.name << ": " << line;
    EXPECT_EQ(object["value"].text, c.parsed) << c.name;
    EXPECT_EQ(object["error"].text, "not a hexadecimal number") << c.name;
    // Looked up with count first, because operator[] would add an empty member to the map.
    EXPECT_EQ(object.count("value_bytes") ? object["value_bytes"].text : "", c.bytes) << c.name;
    if (!c.bytes.empty()) {
      // The map has lost the order of the members, so the line itself is searched. The pattern
      // begins with the quote that closes the member before it.
      EXPECT_NE(line.find(R"(","value_bytes":")"), std::string::npos) << "right after value: " << line;
    }
  }
}

// The writer judges a string's bytes a word of 8 at a time and escapes it straight into the line where
// the line has room, a block at a time where not: each byte that needs escaping, or that sits beside
// one, comes out the same wherever it falls in a word or a block, and a sequence of UTF-8 that crosses
// either stays whole. Where the line has no room left, the line ends where its capacity does.
TEST(JsonWriter, EscapesEveryByteTheSameWhereverItFalls) {
  const struct {
    const char* name;
    std::string bytes;
    std::string escaped;
    // What AppendJsonText returns: whether the whole text was UTF-8. Control characters are
    // escaped but leave it true; a bad byte makes it false.
    bool utf8;
  } cases[] = {
      {"quote", "\"", "\\\"", true},
      {"backslash", "\\", "\\\\", true},
      {"quote and backslash together", "\"\\\"", "\\\"\\\\\\\"", true},
      {"NUL", std::string(1, '\0'), "\\u0000", true},
      {"a tab and 0x1F", "\t\x1F", "\\u0009\\u001F", true},
      {"the bytes around the quote and the backslash, the space and DEL", "!#[] \x7F~", "!#[] \x7F~", true},
      {"UTF-8 of two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
       "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", true},
      {"a stray continuation byte and 0xFF", "\x80\xFF", "\\uFFFD\\uFFFD", false},
      {"a sequence cut short", "\xE4\xB8", "\\uFFFD\\uFFFD", false},
  };
  for (const auto& c : cases) {
    // The lengths lie just below, at and just above multiples of 8 and 64, so the bytes under test
    // start at different places in a word, span two words or fall at a block's edge. The bytes
    // after them vary whether a whole word still follows.
    for (uint32_t before : {0u, 1u, 5u, 6u, 7u, 8u, 9u, 13u, 15u, 16u, 60u, 62u, 63u, 64u, 65u, 127u, 190u}) {
      for (uint32_t after : {0u, 1u, 7u, 8u, 9u, 200u}) {
        const std::string text = std::string(before, 'a') + c.bytes + std::string(after, 'b');
        OutputLine line = {};
        const bool utf8 = AppendJsonText(&line, text.data(), static_cast<uint32_t>(text.size()));
        EXPECT_EQ(std::string(line.text, line.length),
                  std::string(before, 'a') + c.escaped + std::string(after, 'b'))
            << c.name << ", " << before << " bytes before, " << after << " after";
        EXPECT_EQ(utf8, c.utf8) << c.name << ", " << before << " bytes before, " << after << " after";
        // The terminator stands just past the length and isn't counted in it.
        EXPECT_EQ(line.text[line.length], '\0') << c.name;
      }
    }
    // A text that becomes more than the line holds: the line ends where its capacity does.
    {
      std::string text;
      std::string escaped;
      // Doubles as a long run without plain bytes between, so that consecutive escapes are written
      // up to the very end of the line.
      for (int i = 0; i < 200; ++i) {
        text += c.bytes;
        escaped += c.escaped;
      }
      OutputLine line = {};
      EXPECT_EQ(AppendJsonText(&line, text.data(), static_cast<uint32_t>(text.size())), c.utf8) << c.name;
      // The last byte of the capacity is kept for the terminator. The cut is by bytes alone, so it
      // may fall inside an escape or a UTF-8 sequence.
      EXPECT_EQ(std::string(line.text, line.length), escaped.substr(0, kLineCapacity - 1)) << c.name;
    }
    // A line nearly full takes as much as fits; whether the text is UTF-8 is still judged on all of it.
    for (uint32_t room : {1u, 2u, 3u, 7u, 30u}) {
      OutputLine line = {};
      // Leaves room - 1 bytes for text, since one goes to the terminator. With room 1 nothing more
      // fits, and the line must stay as it is.
      const std::string start(kLineCapacity - room, 'x');
      Append(&line, start.data(), static_cast<uint32_t>(start.size()));
      // At most 29 bytes fit, and 40 plain ones stand in between, so the second copy of the bytes
      // lies past the end of the line in all these cases. It must still be read to judge whether
      // the text is UTF-8.
      const std::string text = c.bytes + std::string(40, 'b') + c.bytes;
      const bool utf8 = AppendJsonText(&line, text.data(), static_cast<uint32_t>(text.size()));
      EXPECT_EQ(std::string(line.text, line.length),
                (start + c.escaped + std::string(40, 'b') + c.escaped).substr(0, kLineCapacity - 1))
          << c.name << ", room " << room;
      EXPECT_EQ(utf8, c.utf8) << c.name << ", room " << room;
    }
  }
}

// A plain line splits at white space whatever the name: no name shows a space, or nothing.
TEST(SectionNames, ShowInOnePieceWithOddBytesEscaped) {
  // Because a backslash in the name is shown doubled, a shown \x20 can only come from a space and
  // not from a name that holds those four characters. The name ends at its first zero byte, and
  // what follows in the field is ignored; a name with nothing before the zero is shown as \x00.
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
    // The name is the first field of a section header, so this overwrites the 8 name bytes of
    // entry 0, which holds raw offset 400.
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + SectionTableOffset(layout));
    const Fixture parsed(bytes);
    EXPECT_EQ(Convert(parsed, Direction::OffsetToRva, "400"), "400 00001000 " + c.shown) << c.name;
    std::map<std::string, JsonMember> object;
    ASSERT_TRUE(ParseJsonLine(Convert(parsed, Direction::OffsetToRva, "400", true), &object));
    // Parsing takes off JSON's own escaping, so the name must be the same text as on the plain
    // line.
    EXPECT_EQ(object["name"].text, c.shown) << c.name;
    EXPECT_EQ(object["section"].number, 0);
  }
}

// Names and paths are escaped 8 bytes at a time where all 8 show as they are: every byte value, at every
// place in a text of 20 (so in each of the 8 places of a word, and in the bytes after the last whole
// word), must come out as one byte at a time gives it.
TEST(SectionNames, EscapeEveryByteTheSameWhereverItFalls) {
  // The yardstick: it handles one byte after another with none of the shortcuts for whole words,
  // so a difference points at EscapedNameText.
  const auto shownByHand = [](const std::vector<uint8_t>& name) {
    std::string shown;
    for (uint8_t c : name) {
      // A zero ends the name, so with byte 0 at place 5 the expected text is five letters a, and
      // at place 0 it is the \x00 of an empty name.
      if (c == 0) {
        break;
      }
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      // The backslash is tested first because it also lies in the range of characters shown as
      // they are, 21 to 7E.
      shown += c == '\\'              ? std::string("\\\\")
               : c > 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c))
                                      : escaped;
    }
    return shown.empty() ? std::string("\\x00") : shown;
  };
  // Twenty bytes make two whole words and four bytes over, so the odd byte visits both kinds of
  // place.
  for (uint32_t at = 0; at < 20; ++at) {
    for (uint32_t byte = 0; byte < 256; ++byte) {
      std::vector<uint8_t> name(20, 'a');
      name[at] = static_cast<uint8_t>(byte);
      // Each byte can become at most four characters, as in \x07, and one more is for the
      // terminator.
      char text[4 * 20 + 1];
      const uint32_t length = EscapedNameText(name.data(), static_cast<uint32_t>(name.size()), text);
      ASSERT_EQ(std::string(text, length), shownByHand(name)) << "byte " << byte << " at " << at;
      ASSERT_EQ(text[length], '\0');
    }
  }
}

TEST(ValueScanner, SplitsAtAnyWhiteSpaceAndKeepsTheLastValue) {
  // Runs of white space, a carriage return before a line end and an empty line must not give empty
  // values. The last value has no white space after it, so it comes from ScanEnd.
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
  // ScanEnd clears the pending value when it gives it, so calling it again at the end of the input
  // doesn't repeat the answer.
  EXPECT_FALSE(ScanEnd(&scanner)) << "the last value is given once";

  ValueScanner longValue = {};
  for (int i = 0; i < 1000; ++i) {
    // A value that grows past its capacity goes on being the same value: no byte reports an end
    // until white space comes.
    ASSERT_FALSE(ScanByte(&longValue, 'a'));
  }
  ASSERT_TRUE(ScanByte(&longValue, '\n'));
  EXPECT_EQ(longValue.value.length, kValueTextCapacity);
  EXPECT_TRUE(longValue.value.cut);
  // The first byte after a finished value starts a new one, which must take over neither the kept
  // bytes nor the cut mark.
  ASSERT_FALSE(ScanByte(&longValue, '1'));
  ASSERT_TRUE(ScanEnd(&longValue));
  EXPECT_EQ(std::string(longValue.value.text, longValue.value.length), "1");
  EXPECT_FALSE(longValue.value.cut) << "a new value starts uncut";
}

// The values of input and whether each was cut and past its kept bytes not hexadecimal, scanned in two
// pieces split at split, as standard input comes.
std::vector<std::string> ScanInTwoPieces(const std::string& input, uint32_t split) {
  // One scanner serves both pieces, so a value that the split divides is put together again.
  ValueScanner scanner = {};
  std::vector<std::string> values;
  // ScanPiece starts at the position at, moves it on, and returns true when a value has ended. The
  // loop then calls it again from there, so a piece with several values gives them one by one. A
  // piece of length 0 isn't scanned at all.
  const auto take = [&](const char* piece, uint32_t length) {
    uint32_t at = 0;
    while (at < length) {
      if (ScanPiece(&scanner, piece, length, &at)) {
        // The marks are appended to the text, so one comparison of strings covers the kept bytes
        // and what the scanner noted about those past them.
        values.push_back(std::string(scanner.value.text, scanner.value.length) +
                         (scanner.value.cut ? "|cut" : "") + (scanner.value.pastNotHex ? "|not-hex" : "") +
                         (scanner.value.pastNotDecimal ? "|not-decimal" : ""));
      }
    }
  };
  take(input.data(), split);
  take(input.data() + split, static_cast<uint32_t>(input.size()) - split);
  if (ScanEnd(&scanner)) {
    // Adds the cut mark but not the two others, so an input whose last value is long and has odd
    // characters past its kept bytes would be listed without them.
    values.push_back(std::string(scanner.value.text, scanner.value.length) +
                     (scanner.value.cut ? "|cut" : ""));
  }
  return values;
}

TEST(ValueScanner, GivesTheSameValuesWhereverAPieceEnds) {
  // Six digits past the kept 64: the value is cut, but neither of the other marks may appear.
  const std::string digits(70, '1');
  // The bytes abc past the kept ones are hexadecimal but not decimal, so just the second mark is
  // expected; xyz later in the input sets both.
  const std::string hexPast = std::string(64, '1') + "abc";
  const std::string input =
      " 400\t0x1800\r\n\n21ff \v\f zz\n" + digits + " " + hexPast + "\n" + std::string(64, '1') + "xyz 3ff";
  const std::vector<std::string> want = {"400",
                                         "0x1800",
                                         "21ff",
                                         "zz",
                                         std::string(64, '1') + "|cut",
                                         std::string(64, '1') + "|cut|not-decimal",
                                         std::string(64, '1') + "|cut|not-hex|not-decimal",
                                         "3ff"};
  // The bounds are included, so one of the pieces is empty at either end. In between, the split
  // falls inside each value, between a carriage return and its line feed, and on both sides of the
  // 64th byte of the long ones.
  for (uint32_t split = 0; split <= input.size(); ++split) {
    EXPECT_EQ(ScanInTwoPieces(input, split), want) << "split at " << split;
  }
}

TEST(ExitStatus, IsOneWhenAnyValueFailed) {
  EXPECT_EQ(ExitStatusFor(0), 0);
  EXPECT_EQ(ExitStatusFor(1), 1);
  // This count doesn't fit in 32 bits, and it is a multiple of 256: used directly as the status,
  // it would read as 0 where a system keeps only the low 8 bits.
  EXPECT_EQ(ExitStatusFor(10000000000ull), 1);
}

// The sample with its entry 1 named /4, ".debug_info" in a COFF string table, and entry 2 named "x y",
// as FILE "dir/Sample.DLL": the names a run knows, read from the fixture's bytes.
struct NamedFixture {
  // The order matters: the fixture is built first, the source then points into its bytes, and the
  // names are read through that source. All three are members so that they last as long as the
  // options that point to the names.
  NamedFixture() : f(NamedBytes()) {
    source = MemoryByteSource(f.bytes.data(), f.bytes.size());
    names = ImageNamesOf(&f.headers, &source, "dir/Sample.DLL");
  }
  // Releases what ImageNamesOf made, so the options from this fixture can be used only while it
  // lives.
  ~NamedFixture() { FreeImageNames(&names); }
  static std::vector<uint8_t> NamedBytes() {
    const PeLayout layout = SampleLayout();
    std::vector<uint8_t> bytes = BuildPe(layout);
    const std::vector<uint32_t> offsets = AddStringTable(&bytes, layout, 2, {".debug_info"});
    // A COFF string table begins with its own size in 4 bytes, so the first string is at offset 4
    // and the entry's name becomes /4.
    PutSectionName(&bytes, layout, 1, "/" + std::to_string(offsets[0]));
    // The space makes the shown name x\x20y, which is also how a value has to write it.
    PutSectionName(&bytes, layout, 2, "x y");
    return bytes;
  }
  // The fourth member hands the run these names; without it an entry can be found and shown by its
  // name in the header alone.
  ValueOptions Options(bool decimal = false) { return {decimal, false, 0, &names}; }
  Fixture f;
  ByteSource source;
  ImageNames names;
};

// NAME+HEX: a section's raw start or VirtualAddress, or the module's RVA, plus HEX; a name that is none,
// an offset past the entry's extent and the module's RVA given as a raw offset each say so.
TEST(ValueForms, ANameGivesItsEntrysStartOrTheModulesRva) {
  NamedFixture n;
  const Fixture& f = n.f;
  // The direction decides what the name stands for and which size limits it. Under o2a .a+10 is
  // raw 400 + 10, so RVA 1010 and address 00401010, and the limit is SizeOfRawData 1400. Under r2o
  // .a+1233 is RVA 2233 and so raw 1633, and the limit is VirtualSize 1234. The module's name
  // matches in either case, with or without its extension but not with its folder, while .A
  // doesn't match .a. Both /4 and .debug_info find entry 1.
  ExpectLines(
      {
          {f, Direction::OffsetToAddress, ".a+10", ".a+10 00401010 .a"},
          {f, Direction::OffsetToRva, ".a+0x13FF", ".a+0x13FF 000023FF .a"},
          {f, Direction::OffsetToRva, ".a+1400", ".a+1400: past .a's SizeOfRawData 00001400"},
          {f, Direction::RvaToOffset, ".a+1233", ".a+1233 00001633 .a"},
          {f, Direction::RvaToOffset, ".a+1234", ".a+1234: past .a's VirtualSize 00001234"},
          {f, Direction::RvaToOffset, "x\\x20y+1fff",
           "x\\x20y+1fff: no section holds this RVA (uninitialised, in x\\x20y)"},
          {f, Direction::RvaToOffset, ".debug_info+10", ".debug_info+10 00001810 .debug_info"},
          {f, Direction::RvaToOffset, "/4+7ff", "/4+7ff 00001FFF .debug_info"},
          {f, Direction::AddressToOffset, ".debug_info+0x7ff", ".debug_info+0x7ff 00001FFF .debug_info"},
          {f, Direction::AddressToRva, ".debug_info+1", ".debug_info+1 00003001 .debug_info"},
          {f, Direction::RvaToAddress, "x\\x20y+1", "x\\x20y+1 00404001 x\\x20y"},
          {f, Direction::AddressToRva, "sample+1a2b", "sample+1a2b 00001A2B .a"},
          {f, Direction::RvaToOffset, "SAMPLE.dll+0X1A2B", "SAMPLE.dll+0X1A2B 00000E2B .a"},
          {f, Direction::RvaToAddress, "Sample+3000", "Sample+3000 00403000 .debug_info"},
          {f, Direction::OffsetToAddress, "sample+1a2b",
           "sample+1a2b: the module's offsets are RVAs, not raw offsets"},
          {f, Direction::RvaToOffset, "Sample.DL+1", "Sample.DL+1: no section or module has this name"},
          {f, Direction::RvaToOffset, ".A+1", ".A+1: no section or module has this name"},
          {f, Direction::RvaToOffset, "dir/Sample+1", "dir/Sample+1: no section or module has this name"},
          {f, Direction::RvaToOffset, ".a+123456789", ".a+123456789: more than 8 hexadecimal digits"},
          {f, Direction::RvaToOffset, ".a+", ".a+: not a hexadecimal number"},
          {f, Direction::RvaToOffset, "+10", "+10: not a hexadecimal number"},
          {f, Direction::RvaToOffset, ".a+1g", ".a+1g: not a hexadecimal number"},
      },
      n.Options());
  // After a name HEX stays hexadecimal, also with --decimal, and has its 8 digits in a PE32+ address.
  ExpectLines({{f, Direction::RvaToOffset, ".a+10", ".a+10 00000410 .a"},
               {f, Direction::RvaToOffset, ".a+0x1f", ".a+0x1f 0000041F .a"},
               {f, Direction::RvaToOffset, ".a+123456789", ".a+123456789: more than 8 hexadecimal digits"}},
              n.Options(true));
  // Converted without a run's names: a section's short name is found from the headers alone. The
  // address of .b+300 would be the first one past its 300 bytes.
  const Fixture plus(Pe32PlusLayout());
  ExpectLines({{plus, Direction::AddressToOffset, ".b+2ff", ".b+2ff 00000EFF .b"},
               {plus, Direction::AddressToOffset, ".b+300", ".b+300: past .b's VirtualSize 00000300"}});
  // The codes that can arise only from a value written with a name.
  const struct {
    Direction direction;
    const char* text;
    const char* code;
  } codes[] = {
      {Direction::RvaToOffset, "nothere+1", "unknown-name"},
      {Direction::OffsetToRva, ".a+1400", "past-section-end"},
      {Direction::OffsetToRva, "sample+1", "rva-not-offset"},
  };
  for (const auto& c : codes) {
    std::map<std::string, JsonMember> object;
    ASSERT_TRUE(ParseJsonLine(Convert(f, c.direction, c.text, true, n.Options()), &object)) << c.text;
    EXPECT_EQ(object["code"].text, c.code) << c.text;
  }
}

// An answer that an entry named /N decides, or names, shows its long name; without the names of a run
// (a FILE that cannot seek) it keeps /N.
TEST(ValueForms, AnswersShowTheLongNamesOfTheStringTable) {
  NamedFixture n;
  const Fixture& f = n.f;
  // RVA 3010 is 10 past the start of entry 1, whose raw data starts at 1800. The value itself has
  // no name in it; the long name comes from the entry that holds the RVA.
  EXPECT_EQ(Convert(f, Direction::RvaToOffset, "3010", false, n.Options()), "3010 00001810 .debug_info");
  EXPECT_EQ(Convert(f, Direction::RvaToOffset, "3010", true, n.Options()),
            R"({"value":"3010","result":"00001810","section":1,"name":".debug_info"})");
  EXPECT_EQ(Convert(f, Direction::RvaToOffset, "3010"), "3010 00001810 /4");
}

// a2r takes an address, r2a gives one; both convert an RVA exactly when r2o does and name its entry.
TEST(ValueForms, AddressesAndRvasConvertEachOther) {
  const Fixture f(SampleLayout());
  // An RVA is refused here when no bytes of the file stand behind it, although adding or
  // subtracting ImageBase would be possible. So 405FFF is within .c's VirtualSize but past its raw
  // data, and 2800 lies between .a's last raw byte at RVA 23FF and .b at 3000. RVA 6000 is the
  // first one past the image.
  ExpectLines({
      {f, Direction::AddressToRva, "401a2b", "401a2b 00001A2B .a"},
      {f, Direction::AddressToRva, "0x403000", "0x403000 00003000 .b"},
      {f, Direction::AddressToRva, "3fffff", "3fffff: below ImageBase 00400000"},
      {f, Direction::AddressToRva, "405FFF", "405FFF: no section holds this address (uninitialised, in .c)"},
      {f, Direction::RvaToAddress, "1a2b", "1a2b 00401A2B .a"},
      {f, Direction::RvaToAddress, "2800", "2800: no section holds this RVA (gap)"},
      {f, Direction::RvaToAddress, "6000", "6000: no section holds this RVA (past-size-of-image)"},
  });
  // The same pair of values in both directions, so the base has to be subtracted under a2r and
  // added under r2a.
  ExpectLines({{f, Direction::AddressToRva, "10001a2b", "10001a2b 00001A2B .a"},
               {f, Direction::RvaToAddress, "1a2b", "1a2b 10001A2B .a"}},
              Rebased(0x10000000));
  const Fixture plus(Pe32PlusLayout());
  // The last address is 100002010 above ImageBase. Cut to 32 bits that would be RVA 2010 in .b, so
  // the difference has to be checked before it is narrowed.
  ExpectLines({{plus, Direction::AddressToRva, "140002010", "140002010 00002010 .b"},
               {plus, Direction::RvaToAddress, "2010", "2010 0000000140002010 .b"},
               {plus, Direction::AddressToRva, "240002010",
                "240002010: no section holds this address (past-size-of-image)"}});
}

}  // namespace
