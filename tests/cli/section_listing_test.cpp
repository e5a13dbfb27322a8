// The section listing: its columns for people (aligned whatever the names, flags as letters, the
// ranges and the entries that decide nothing), its JSON lines for scripts, and the long names of the COFF
// string table.
#include "cli/section_listing.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/printer.h"
#include "tests/support/json_line.h"
#include "tests/support/mapping_cases.h"
#include "tests/support/parsed_headers.h"
#include "tests/support/pe_builder.h"

namespace {

// Turns a parsed image into the lines the command would print, plain or JSON. Plain output starts
// with two head lines and the column titles, so entry i is at index 3 + i; JSON starts with one
// object for the image, so entry i is at 1 + i. A null base means none was given, and the address
// ranges then start from ImageBase. The checks here are EXPECT because gtest's ASSERT macros need
// a function that returns void.
std::vector<std::string> ListingOf(const ParsedHeaders& parsed, bool json, const uint64_t* base = nullptr) {
  EXPECT_EQ(parsed.result, HeaderReadResult::Whole);
  SectionListing listing = {};
  const ByteSource source = MemoryByteSource(parsed.bytes.data(), parsed.bytes.size());
  EXPECT_TRUE(PrepareSectionListing(source, parsed.headers, base, &listing));
  std::vector<std::string> lines;
  const Printer& printer = PrinterFor(json);
  // Each line is copied into a string of its own before the listing is freed, so the result
  // outlives both the listing and the parsed bytes.
  for (uint32_t i = 0; i < printer.listingLineCount(listing); ++i) {
    const OutputLine line = printer.listingLine(listing, i);
    lines.emplace_back(line.text, line.length);
  }
  FreeSectionListing(&listing);
  return lines;
}

// Patches the built bytes, so it must run after BuildPe and before the headers are parsed. A
// section header is 40 bytes with Characteristics in its last four, at offset 36: for index 2 that
// is 116 bytes past the table's start.
void PutCharacteristics(std::vector<uint8_t>* bytes, const PeLayout& layout, uint32_t index, uint32_t value) {
  PutLe32(bytes, SectionTableOffset(layout) + 40 * index + 36, value);
}

TEST(SectionListing, ShowsEachEntrysFieldsFlagsAndRangesAsTheMappingReadsThem) {
  PeLayout layout = SampleLayout();
  // The first value of an entry is its VirtualAddress, the third SizeOfRawData, the fourth
  // PointerToRawData. SizeOfRawData gives the length of both ranges: .a has VirtualSize 1234 but
  // raw size 1400, so its RVA range is 1000-23FF.
  layout.sections.push_back({0x9000, 0, 0, 0x3000});           // empty
  layout.sections.push_back({0x1000, 0, 0x2000, 0xFFFFF000});  // raw range to 2^32
  layout.sections.push_back({0xFFFFFF00, 0, 0x100, 0x400});    // RVA range ending exactly at 2^32
  std::vector<uint8_t> bytes = BuildPe(layout);
  // Between them the three values set each of the eight flag letters at least once, in the fixed
  // order CIUDSRWX; the entries left at zero show eight dashes.
  PutCharacteristics(&bytes, layout, 0, 0x60000020);  // code, read, execute
  PutCharacteristics(&bytes, layout, 1, 0xC0000040);  // initialised data, read, write
  PutCharacteristics(&bytes, layout, 2, 0x520000C0);  // both data kinds, discardable, shared, read
  std::vector<std::string> expected = SampleSectionListing(6);
  // Keeps the two head lines and the column titles and drops the sample's rows, which are spelled
  // out below because the flags and the three added entries change them. Entry .e starts inside
  // .a's RVA range but runs on past 23FF, so it still decides RVAs and its note speaks of raw
  // offsets alone.
  expected.resize(3);
  expected.insert(
      expected.end(),
      {
          "0      .a    00001234     00001000        00001400       00000400          C----R-X 60000020  "
          "00000400-000017FF  00001000-000023FF  00401000-004023FF",
          "1      .b    00000800     00003000        00000800       00001800          -I---RW- C0000040  "
          "00001800-00001FFF  00003000-000037FF  00403000-004037FF",
          "2      .c    00002000     00004000        00000200       00002000          -IUDSR-- 520000C0  "
          "00002000-000021FF  00004000-000041FF  00404000-004041FF",
          "3      .d    00000000     00009000        00000000       00003000          -------- 00000000  "
          "none (empty)       none (empty)       none (empty)       decides nothing: its ranges are empty",
          "4      .e    00000000     00001000        00002000       FFFFF000          -------- 00000000  "
          "none (to 2^32)     00001000-00002FFF  00401000-00402FFF  decides no raw offset: its raw range "
          "reaches 2^32",
          "5      .f    00000000     FFFFFF00        00000100       00000400          -------- 00000000  "
          "00000400-000004FF  none (to 2^32)     none (to 2^32)     decides nothing: its raw range lies "
          "inside earlier entries', its RVA range reaches 2^32",
      });
  EXPECT_EQ(ListingOf(ParsedHeaders(bytes), false), expected);

  // A single entry is counted as "1 entry", not "entries". The table offset is the sum the line
  // spells out: 128 + 24 + 224 = 376, or 178 in hexadecimal.
  PeLayout one = SampleLayout();
  one.sections.resize(1);
  EXPECT_EQ(ListingOf(ParsedHeaders(one), false).at(1),
            "section table at 00000178 (e_lfanew 00000080 + 24 + SizeOfOptionalHeader 224), 1 entry");
  // Without entries the two head lines and the column titles still appear.
  PeLayout none = SampleLayout();
  none.sections.clear();
  EXPECT_EQ(ListingOf(ParsedHeaders(none), false).size(), 3u);
}

TEST(SectionListing, ShowsBothBasesAndTheAddressesAtTheGivenOne) {
  const uint64_t base = 0x10000000;
  const std::vector<std::string> pe32 = ListingOf(ParsedHeaders(SampleLayout()), false, &base);
  EXPECT_EQ(pe32.at(0), "ImageBase 00400000 (PE32), --base 10000000");
  // The column's start is taken from the title line, so the test does not depend on the widths
  // before it; 17 characters are two 8-digit addresses and the dash.
  EXPECT_EQ(pe32.at(3).substr(pe32.at(2).find("address range"), 17), "10001000-100023FF");

  // No address passes 2^32 - 1: a range that starts past it has none, one that runs past it ends there,
  // and the column is as wide as its widest text.
  const uint64_t top = 0xFFFFE000;
  // Entry 0 starts at FFFFE000 + 1000 = FFFFF000 and would end at 1000003FF, so it is cut at
  // FFFFFFFF. Entry 1 would start at 100001000, already past the last address. The text with
  // "(wraps)" is 25 characters, which pushes the note title two blanks further on.
  const std::vector<std::string> wraps = ListingOf(ParsedHeaders(SampleLayout()), false, &top);
  const size_t column = wraps.at(2).find("address range");
  EXPECT_EQ(wraps.at(3).substr(column), "FFFFF000-FFFFFFFF (wraps)");
  EXPECT_EQ(wraps.at(4).substr(column), "none (wraps)");
  EXPECT_EQ(wraps.at(2).substr(column), "address range              note");
  const std::vector<std::string> wrapsJson = ListingOf(ParsedHeaders(SampleLayout()), true, &top);
  std::map<std::string, JsonMember> entry;
  ASSERT_TRUE(ParseJsonLine(wrapsJson.at(2), &entry)) << wrapsJson.at(2);
  EXPECT_EQ(entry["address_range"].text, "none (wraps)");
  // The same edge at 64 bits. Entry 0 ends at FFFFFFFFFFFFF7FF, still below 2^64, so it carries no
  // "(wraps)"; entry 1 would start at exactly 2^64 and has no address.
  const uint64_t plusTop = 0xFFFFFFFFFFFFE000;
  const std::vector<std::string> plusWraps = ListingOf(ParsedHeaders(Pe32PlusLayout()), false, &plusTop);
  EXPECT_EQ(plusWraps.at(3).substr(plusWraps.at(2).find("address range")),
            "FFFFFFFFFFFFF000-FFFFFFFFFFFFF7FF");
  EXPECT_EQ(plusWraps.at(4).substr(plusWraps.at(2).find("address range")), "none (wraps)");

  const uint64_t loaded = 0x7FF612340000;
  const std::vector<std::string> plus = ListingOf(ParsedHeaders(Pe32PlusLayout()), false, &loaded);
  EXPECT_EQ(plus.at(0), "ImageBase 0000000140000000 (PE32+), --base 00007FF612340000");
  EXPECT_EQ(plus.at(1),
            "section table at 00000188 (e_lfanew 00000080 + 24 + SizeOfOptionalHeader 240), 2 entries");
  EXPECT_EQ(plus.at(4).substr(plus.at(2).find("address range")), "00007FF612342000-00007FF6123423FF");
  // With no base given, the head line has no --base part and the addresses come from ImageBase:
  // 140000000 + 2000.
  const std::vector<std::string> unbased = ListingOf(ParsedHeaders(Pe32PlusLayout()), false);
  EXPECT_EQ(unbased.at(0), "ImageBase 0000000140000000 (PE32+)");
  EXPECT_EQ(unbased.at(4).substr(unbased.at(2).find("address range")), "0000000140002000-00000001400023FF");
}

// An entry decides the values of its range that no earlier entry holds; one whose range is empty,
// reaches 2^32 or lies wholly inside earlier ones' decides none, in that direction, and its plain line says
// so and why, exactly where its JSON says decides_raw or decides_rva false.
TEST(SectionListing, SaysWhichEntriesDecideNoValueAndWhy) {
  PeLayout layout;
  // The order of the entries matters, since only earlier ones can take a value away. Entry 3 needs
  // the union of two of them: neither 400-7FF nor 800-8FF covers 600-8FF alone. Entry 7 ends
  // exactly at 2^32 and entry 8 runs beyond it; both count as reaching it.
  layout.sections = {
      {0x1000, 0, 0x400, 0x400},              // raw 400-7FF, RVA 1000-13FF
      {0x5000, 0, 0x200, 0x400},              // raw inside entry 0
      {0x1100, 0, 0x100, 0x800},              // RVA inside entry 0; raw 800-8FF is its own
      {0x1000, 0, 0x300, 0x600},              // raw 600-8FF inside entries 0 and 2 together, RVA inside 0
      {0x1300, 0, 0x200, 0x900},              // RVA 1300-14FF reaches past entry 0: its own
      {0x9000, 0, 0, 0x3000},                 // empty
      {0xA000, 0, 0x2000, 0xFFFFF000},        // raw to 2^32, RVA its own
      {0xFFFFFF00, 0, 0x100, 0x4000},         // raw its own, RVA to 2^32
      {0xFFFFFF00, 0, 0x100000, 0xFFFFFF00},  // both to 2^32
      {0x1000, 0, 0x100, 0xFFFFFF80},         // raw to 2^32, RVA inside entry 0
  };
  const ParsedHeaders parsed(layout);
  const std::vector<std::string> plain = ListingOf(parsed, false);
  const size_t note = plain.at(2).find("note");
  const std::vector<std::string> notes = {
      "",
      "decides no raw offset: its raw range lies inside earlier entries'",
      "decides no RVA: its RVA range lies inside earlier entries'",
      "decides nothing: its ranges lie inside earlier entries'",
      "",
      "decides nothing: its ranges are empty",
      "decides no raw offset: its raw range reaches 2^32",
      "decides no RVA: its RVA range reaches 2^32",
      "decides nothing: its ranges reach 2^32",
      "decides nothing: its raw range reaches 2^32, its RVA range lies inside earlier entries'",
  };
  ASSERT_EQ(plain.size(), 3 + notes.size());
  for (uint32_t i = 0; i < notes.size(); ++i) {
    const std::string& row = plain.at(3 + i);
    // A row without a note may end before the note column, and substr throws when its start lies
    // past the string's end, so the length is checked first.
    EXPECT_EQ(row.size() > note ? row.substr(note) : "", notes[i]) << i;
  }
  const std::vector<std::string> json = ListingOf(parsed, true);
  // One value for each entry in table order, kept in step with the notes above: a note about raw
  // offsets alone pairs with false here and true in decidesRva.
  const bool decidesRaw[] = {true, false, true, false, true, false, false, true, false, false};
  const bool decidesRva[] = {true, true, false, false, true, false, true, false, false, false};
  for (uint32_t i = 0; i < notes.size(); ++i) {
    std::map<std::string, JsonMember> object;
    ASSERT_TRUE(ParseJsonLine(json.at(1 + i), &object)) << json.at(1 + i);
    // The parser's number for a JSON boolean is compared as 1 for true and 0 for false.
    EXPECT_EQ(object["decides_raw"].number, decidesRaw[i] ? 1 : 0) << i;
    EXPECT_EQ(object["decides_rva"].number, decidesRva[i] ? 1 : 0) << i;
    EXPECT_EQ(notes[i].empty(), decidesRaw[i] && decidesRva[i])
        << "a note exactly where JSON says false: " << i;
  }
}

// As objdump -h shows them: "/N" is the name at offset N of the string table after the symbols.
TEST(SectionListing, ShowsLongNamesFromTheStringTableAndKeepsItsColumnsAligned) {
  PeLayout layout = SampleLayout();
  layout.sections.push_back({0x5000, 0, 0x100, 0x2100});
  layout.sections.push_back({0x6000, 0, 0x100, 0x2100});
  layout.sections.push_back({0x7000, 0, 0x100, 0x2100});
  layout.fileLength = 0x2200;
  std::vector<uint8_t> bytes = BuildPe(layout);
  const std::string longest(100, 'n');
  // The offsets come back in the order of the names given, and each goes into a name field as "/"
  // and its decimal digits.
  const std::vector<uint32_t> offsets =
      AddStringTable(&bytes, layout, 3, {".debug_info", "with space", longest});
  PutSectionName(&bytes, layout, 0, "/" + std::to_string(offsets[0]));
  PutSectionName(&bytes, layout, 1, "/" + std::to_string(offsets[1]));
  PutSectionName(&bytes, layout, 2, "/" + std::to_string(offsets[2]));
  PutSectionName(&bytes, layout, 3, "/9999");  // outside the table: the field is all there is
  PutSectionName(&bytes, layout, 4, "/4x");    // not a long name
  PutSectionName(&bytes, layout, 5, "");
  const ParsedHeaders parsed(bytes);
  const std::vector<std::string> plain = ListingOf(parsed, false);
  // Blanks and zero bytes are shown as \x escapes, so a name never breaks the columns; a name of
  // 100 characters is cut to 64 and "...", 67 in all, which sets the column's width.
  const std::vector<std::string> names = {
      ".debug_info", "with\\x20space", std::string(64, 'n') + "...", "/9999", "/4x", "\\x00"};
  const size_t nameAt = plain.at(2).find("name");
  const size_t sizeAt = plain.at(2).find("VirtualSize");
  ASSERT_EQ(sizeAt, nameAt + 67 + 2) << "the name column is as wide as its widest name";
  for (uint32_t i = 0; i < names.size(); ++i) {
    const std::string& row = plain.at(3 + i);
    EXPECT_EQ(row.substr(nameAt, names[i].size()), names[i]) << i;
    // After the name come blanks alone up to the VirtualSize column, so short and cut names leave
    // the next column in the same place.
    EXPECT_EQ(row.find_first_not_of(' ', nameAt + names[i].size()), sizeAt) << i;
  }
  std::map<std::string, JsonMember> object;
  // Index 3 is entry 2, the one with the cut name. JSON marks the cut and gives the untouched
  // field beside it, so a script can still tell which string was meant.
  ASSERT_TRUE(ParseJsonLine(ListingOf(parsed, true).at(3), &object));
  EXPECT_EQ(object["name"].text, std::string(64, 'n') + "...");
  EXPECT_EQ(object["name_cut"].number, 1);
  EXPECT_EQ(object["name_field"].text, "/" + std::to_string(offsets[2]));
}

TEST(SectionListing, GivesScriptsOneObjectForTheImageAndOnePerEntry) {
  PeLayout layout = SampleLayout();
  std::vector<uint8_t> bytes = BuildPe(layout);
  PutCharacteristics(&bytes, layout, 1, 0xC0000040);
  const uint32_t second = SectionTableOffset(layout) + 40;
  // The four fields get different values, so a listing that swapped two of them or read a wrong
  // offset would not match.
  PutLe32(&bytes, second + 24, 0x11111111);  // PointerToRelocations
  PutLe32(&bytes, second + 28, 0x22222222);  // PointerToLinenumbers
  PutLe16(&bytes, second + 32, 3);           // NumberOfRelocations
  PutLe16(&bytes, second + 34, 4);           // NumberOfLinenumbers
  const uint64_t base = 0x10000000;
  const std::vector<std::string> lines = ListingOf(ParsedHeaders(bytes), true, &base);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], R"({"image":"PE32","image_base":"00400000","base":"10000000","e_lfanew":"00000080",)"
                      R"("size_of_optional_header":224,"table":"00000178","entries":3})");
  EXPECT_EQ(
      lines[2],
      R"({"index":1,"name":".b","name_field":".b","virtual_size":"00000800","virtual_address":"00003000",)"
      R"("size_of_raw_data":"00000800","pointer_to_raw_data":"00001800","pointer_to_relocations":"11111111",)"
      R"("pointer_to_linenumbers":"22222222","number_of_relocations":3,"number_of_linenumbers":4,)"
      R"("characteristics":"C0000040","flags":"-I---RW-","raw_range":"00001800-00001FFF",)"
      R"("rva_range":"00003000-000037FF","address_range":"10003000-100037FF","decides_raw":true,)"
      R"("decides_rva":true})");
  // Also covers the lines of entries 0 and 2, which are not compared word for word above.
  for (const std::string& line : lines) {
    std::map<std::string, JsonMember> object;
    EXPECT_TRUE(ParseJsonLine(line, &object)) << line;
  }
}

}  // namespace
