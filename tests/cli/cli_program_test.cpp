// The real peoffset-cli on fixture files written into a fresh folder: natively, and as the Windows exe
// under Wine, started by this test exe in the same Wine.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/folder_test.h"
#include "tests/support/json_line.h"
#include "tests/support/mapping_cases.h"
#include "tests/support/pe_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_folder.h"
#include "tests/support/windows_path.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const std::string kProgram = PEOFFSET_CLI_PATH;

// How the C runtime names the error of reading a directory: msvcrt turns ReadFile's
// ERROR_INVALID_FUNCTION into EINVAL.
#ifdef _WIN32
constexpr char kDirectoryReadError[] = "Invalid argument";
#else
constexpr char kDirectoryReadError[] = "Is a directory";
#endif

std::string Hex(const char* format, uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Hex8(uint64_t value) {
  return Hex("%08" PRIX64, value);
}

// Text sent to a program, and the line that must come back before anything more is sent (none: nothing
// is awaited, as the value may go on).
struct Exchange {
  std::string send;
  std::string answer;
};

void Converse(Conversation* talk, const std::vector<Exchange>& steps) {
  for (const Exchange& step : steps) {
    ASSERT_TRUE(SendText(talk, step.send));
    if (step.answer.empty()) {
      continue;
    }
    std::string line;
    ASSERT_TRUE(ReceiveLine(talk, &line)) << "no answer to " << step.send << " before the next value";
    EXPECT_EQ(line, step.answer);
  }
}

class Program : public FolderTest {};

struct DirectionRun {
  const char* word;
  MapFrom from;
  bool address;  // the values are ImageBase + RVA
  bool resultIsAddress;
  const char* missText;
  bool resultIsRva = false;  // the result is the value's RVA (a2r, r2a): they decide as r2o does
};

constexpr DirectionRun kDirectionRuns[] = {
    {"o2r", MapFrom::RawOffset, false, false, "raw offset"},
    {"o2a", MapFrom::RawOffset, false, true, "raw offset"},
    {"r2o", MapFrom::Rva, false, false, "RVA"},
    {"a2o", MapFrom::Rva, true, false, "address"},
    {"r2a", MapFrom::Rva, false, true, "RVA", true},
    {"a2r", MapFrom::Rva, true, false, "address", true},
};

// The shared table, through the real program: every case of a fixture and direction in one run, one
// line or JSON object per value, in order, and the exit status that the misses decide.
TEST_F(Program, AnswersEveryCaseOfTheSharedMappingTable) {
  const std::vector<MappingCase> cases = MappingCases();
  std::vector<std::vector<uint8_t>> fixtures;
  std::vector<size_t> fixtureOf;
  for (const MappingCase& c : cases) {
    const std::vector<uint8_t> bytes = BuildPe(c.layout);
    size_t i = 0;
    while (i < fixtures.size() && fixtures[i] != bytes) {
      ++i;
    }
    if (i == fixtures.size()) {
      fixtures.push_back(bytes);
    }
    fixtureOf.push_back(i);
  }
  for (size_t f = 0; f < fixtures.size(); ++f) {
    const std::string path = Write("fixture" + std::to_string(f) + ".dll", fixtures[f]);
    for (const DirectionRun& d : kDirectionRuns) {
      std::vector<std::string> values;
      std::vector<std::string> lines;
      std::vector<std::map<std::string, JsonMember>> objects;
      bool anyMiss = false;
      for (size_t k = 0; k < cases.size(); ++k) {
        const MappingCase& c = cases[k];
        const bool plus = c.layout.optionalMagic == kPe32PlusMagic;
        if (fixtureOf[k] != f || c.from != d.from) {
          continue;
        }
        uint64_t value = c.value;
        if (d.address) {
          value += c.layout.imageBase;
          if (!plus && value > UINT32_MAX) {
            continue;  // a PE32 address cannot reach this RVA
          }
        }
        values.push_back("0x" + Hex("%" PRIx64, value));
        std::map<std::string, JsonMember> object;
        object["value"] = {true, values.back(), 0};
        const std::string entryName = "." + std::string(1, static_cast<char>('a' + c.index));
        if (!c.found) {
          anyMiss = true;
          const std::string where = c.where;
          const bool named = where == "maps-to-zero" || where == "uninitialised";
          const std::string entry =
              !named ? "" : (where == "uninitialised" ? ", in " : ", through ") + entryName;
          lines.push_back(values.back() + ": no section holds this " + d.missText + " (" + where + entry +
                          ")");
          object["error"] = {true, std::string("no section holds this ") + d.missText, 0};
          object["code"] = {true, "no-section", 0};
          object["where"] = {true, where, 0};
          if (named) {
            object["where_section"] = {false, "", c.index};
            object["where_name"] = {true, entryName, 0};
          }
        } else {
          uint64_t result = d.resultIsRva ? c.value : c.result;
          std::string digits = Hex8(result);
          if (d.resultIsAddress) {
            result = plus ? c.layout.imageBase + result : static_cast<uint32_t>(c.layout.imageBase + result);
            digits = plus ? Hex("%016" PRIX64, result) : Hex8(result);
          }
          const std::string& name = entryName;
          lines.push_back(values.back() + " " + digits + " " + name);
          object["result"] = {true, digits, 0};
          object["section"] = {false, "", c.index};
          object["name"] = {true, name, 0};
        }
        objects.push_back(object);
      }
      if (values.empty()) {
        continue;
      }
      const std::string what = std::string(d.word) + " on " + path;
      std::vector<std::string> args = {path, d.word};
      args.insert(args.end(), values.begin(), values.end());
      const ProgramRun plain = RunProgram(kProgram, args);
      ASSERT_TRUE(plain.started) << kProgram;
      EXPECT_EQ(SplitLines(plain.out), lines) << what;
      EXPECT_EQ(plain.exitStatus, anyMiss ? 1 : 0) << what;
      EXPECT_EQ(plain.err, "") << what;

      args.insert(args.begin(), "--json");
      const ProgramRun json = RunProgram(kProgram, args);
      const std::vector<std::string> jsonLines = SplitLines(json.out);
      ASSERT_EQ(jsonLines.size(), objects.size()) << what;
      for (size_t i = 0; i < jsonLines.size(); ++i) {
        std::map<std::string, JsonMember> parsed;
        ASSERT_TRUE(ParseJsonLine(jsonLines[i], &parsed)) << jsonLines[i];
        ASSERT_EQ(parsed.size(), objects[i].size()) << jsonLines[i];
        for (const auto& [key, member] : objects[i]) {
          EXPECT_EQ(parsed[key].isString, member.isString) << key << " in " << jsonLines[i];
          EXPECT_EQ(parsed[key].text, member.text) << key << " in " << jsonLines[i];
          EXPECT_EQ(parsed[key].number, member.number) << key << " in " << jsonLines[i];
        }
      }
      EXPECT_EQ(json.exitStatus, anyMiss ? 1 : 0) << what;
    }
  }
}

TEST_F(Program, AnswersEachValueFromStandardInputBeforeTheNextArrives) {
  const std::string path = Write("sample.dll", BuildPe(SampleLayout()));
  Conversation* talk = StartConversation(kProgram, {path, "o2a"});
  ASSERT_NE(talk, nullptr);
  Converse(talk, {
                     {"400\n", "400 00401000 .a"},
                     {"  0x1800\t", "0x1800 00403000 .b"},
                     {"zz\r\n", "zz: not a hexadecimal number"},
                     {"21F", ""},  // no white space yet: the value may go on
                     {"F ", "21FF 004041FF .c"},
                 });
  EXPECT_EQ(EndConversation(talk), 1) << "one value was not a number";
}

#ifdef __linux__
// Whether this user may grow a pipe to bytes now (the system's pipe-max-size, or the pages its pipes
// already hold, may forbid it).
bool PipesMayGrowTo(long bytes) {
  int ends[2];
  if (pipe(ends) != 0) {
    return false;
  }
  const bool grown = fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(bytes)) >= bytes;
  close(ends[0]);
  close(ends[1]);
  return grown;
}

// Into a pipe the answers go in writes as large as the pipe, which the program grows to 1 MiB where the
// system lets it, and they arrive whole and in order across many such writes.
TEST_F(Program, GrowsThePipeItWritesToAndFillsItWhole) {
  constexpr long kGrownPipe = 1024 * 1024;
  if (!PipesMayGrowTo(kGrownPipe)) {
    GTEST_SKIP() << "pipes may not grow to 1 MiB here";
  }
  const std::string path = Write("sample.dll", BuildPe(SampleLayout()));
  Conversation* talk = StartConversation(kProgram, {path, "o2a"});
  ASSERT_NE(talk, nullptr);
  const char* const values[] = {"400", "1800", "21FF"};
  const char* const answers[] = {"400 00401000 .a", "1800 00403000 .b", "21FF 004041FF .c"};
  constexpr int kBlocks = 60;
  constexpr int kValuesInBlock = 3000;  // 180,000 answers, 3 MiB: several full pipes
  std::string block;
  for (int i = 0; i < kValuesInBlock; ++i) {
    block += std::string(values[i % 3]) + "\n";
  }
  // Sent while the answers are read: they fill their pipe long before the last value is sent.
  std::thread feeder([talk, &block] {
    for (int i = 0; i < kBlocks; ++i) {
      SendText(talk, block);
    }
  });
  int wrong = 0;
  int received = 0;
  std::string line;
  while (received < kBlocks * kValuesInBlock && ReceiveLine(talk, &line)) {
    wrong += line != answers[received % 3];
    ++received;
  }
  const long capacity = OutputPipeCapacity(talk);
  feeder.join();
  EXPECT_EQ(EndConversation(talk), 0);
  EXPECT_EQ(received, kBlocks * kValuesInBlock);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(capacity, kGrownPipe);
}
#endif

TEST_F(Program, ReadsStandardInputWhereADashStandsAndAtTheEndOfInputToo) {
  const std::string path = Write("sample.dll", BuildPe(SampleLayout()));
  const ProgramRun run = RunProgram(kProgram, {path, "o2r", "400", "-", "1800"}, "\n 17ff\n\n21ff");
  EXPECT_EQ(SplitLines(run.out), (std::vector<std::string>{"400 00001000 .a", "17ff 000023FF .a",
                                                           "21ff 000041FF .c", "1800 00003000 .b"}));
  EXPECT_EQ(run.exitStatus, 0);

  const ProgramRun none = RunProgram(kProgram, {path, "o2r"}, "");
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.exitStatus, 0) << "no value, none failed";
}

// The sample with a gap before .b's raw data, a tail after it, and an overlay: headers up to 0x400; raw
// data [400,1800) [1A00,2000) [2000,2200), an overlay up to the end at 3000; in memory .b's tail
// [3600,3800) and .c's [4200,6000) up to SizeOfImage.
PeLayout PlacedLayout() {
  PeLayout layout = SampleLayout();
  layout.fileLength = 0x3000;
  layout.sections[1] = {0x3000, 0x800, 0x600, 0x1A00};
  return layout;
}

// As in systemd-boot: each entry's raw data runs on over the next ones', whose bytes it holds only past
// its VirtualSize, in memory and in the file alike.
PeLayout StackedLayout() {
  PeLayout layout = SampleLayout();
  layout.fileLength = 0xA00;
  layout.sizeOfImage = 0x28400;
  layout.sections = {
      {0x28000, 0x34, 0x200, 0x400}, {0x28040, 0xE2, 0x200, 0x440}, {0x28140, 0x51, 0x200, 0x540}};
  return layout;
}

struct PlaceRun {
  std::string file;
  std::string direction;
  std::string value;
  std::string line;
  std::map<std::string, JsonMember> extra;  // the JSON keys beyond value, result, section, name and error
};

TEST_F(Program, SaysWhereAValueLiesAndWhoseBytesAnAnswerShadows) {
  const std::string placed = Write("placed.dll", BuildPe(PlacedLayout()));
  const std::string stacked = Write("stacked.dll", BuildPe(StackedLayout()));
  const auto where = [](const std::string& word) {
    return std::map<std::string, JsonMember>{{"code", {true, "no-section", 0}}, {"where", {true, word, 0}}};
  };
  auto tail = where("uninitialised");
  tail["where_section"] = {false, "", 1};
  tail["where_name"] = {true, ".b", 0};
  const auto shadowed = [](long long index, const std::string& name) {
    return std::map<std::string, JsonMember>{{"shadowed", {false, "", index}},
                                             {"shadowed_name", {true, name, 0}}};
  };
  const PlaceRun runs[] = {
      {placed, "o2r", "1C0", "1C0: no section holds this raw offset (headers)", where("headers")},
      {placed, "o2r", "1800", "1800: no section holds this raw offset (gap)", where("gap")},
      {placed, "o2r", "2200", "2200: no section holds this raw offset (overlay)", where("overlay")},
      {placed, "o2r", "2fff", "2fff: no section holds this raw offset (overlay)", where("overlay")},
      {placed, "o2r", "3000", "3000: no section holds this raw offset (past-end-of-file)",
       where("past-end-of-file")},
      {placed, "r2o", "3ff", "3ff: no section holds this RVA (headers)", where("headers")},
      {placed, "r2o", "2400", "2400: no section holds this RVA (gap)", where("gap")},
      {placed, "r2o", "3600", "3600: no section holds this RVA (uninitialised, in .b)", tail},
      {placed, "r2o", "6000", "6000: no section holds this RVA (past-size-of-image)",
       where("past-size-of-image")},
      {placed, "a2o", "403700", "403700: no section holds this address (uninitialised, in .b)", tail},
      {stacked, "r2o", "28140", "28140 00000540 .a (past .a's VirtualSize, inside .c's)", shadowed(2, ".c")},
      {stacked, "r2o", "28040", "28040 00000440 .a (past .a's VirtualSize, inside .b's)", shadowed(1, ".b")},
      {stacked, "r2o", "28033", "28033 00000433 .a", {}},
      {stacked, "o2a", "540", "540 00428140 .a (past .a's VirtualSize, inside .c's)", shadowed(2, ".c")},
  };
  // One run of the program for each file and direction, its values in the order of the table.
  for (size_t first = 0, next = 0; first < std::size(runs); first = next) {
    std::vector<std::string> args = {runs[first].file, runs[first].direction};
    std::vector<std::string> lines;
    bool anyMiss = false;
    for (next = first; next < std::size(runs) && runs[next].file == runs[first].file &&
                       runs[next].direction == runs[first].direction;
         ++next) {
      args.push_back(runs[next].value);
      lines.push_back(runs[next].line);
      anyMiss = anyMiss || runs[next].extra.count("where") > 0;
    }
    const std::string what = runs[first].direction + " " + runs[first].value + "...";
    const ProgramRun plain = RunProgram(kProgram, args);
    EXPECT_EQ(SplitLines(plain.out), lines) << what;
    EXPECT_EQ(plain.exitStatus, anyMiss ? 1 : 0) << what;
    args.insert(args.begin(), "--json");
    const std::vector<std::string> objects = SplitLines(RunProgram(kProgram, args).out);
    ASSERT_EQ(objects.size(), next - first) << what;
    for (size_t i = first; i < next; ++i) {
      std::map<std::string, JsonMember> object;
      ASSERT_TRUE(ParseJsonLine(objects[i - first], &object)) << objects[i - first];
      for (const char* known : {"value", "result", "section", "name", "error"}) {
        object.erase(known);
      }
      ASSERT_EQ(object.size(), runs[i].extra.size()) << objects[i - first];
      for (const auto& [key, member] : runs[i].extra) {
        EXPECT_EQ(object[key].text, member.text) << key << " in " << objects[i - first];
        EXPECT_EQ(object[key].number, member.number) << key << " in " << objects[i - first];
      }
    }
  }
}

// What YARA, grep -b and strings -t x print goes straight in; every other line comes out as it was.
TEST_F(Program, ReadsLinesAsOtherToolsPrintThem) {
  const std::string path = Write("sample.dll", BuildPe(SampleLayout()));
  const std::string input =
      "rule_a sample.dll\n"
      "0x400:$title: N\\x00o\r\n"
      "6144:grep's line: with a colon\n"
      "   21ff text\n"
      "\n"
      "3ff\n";
  const ProgramRun plain = RunProgram(kProgram, {"--lines", path, "o2a"}, input);
  EXPECT_EQ(SplitLines(plain.out),
            (std::vector<std::string>{
                "rule_a sample.dll",
                "0x400 00401000 .a\t$title: N\\x00o",
                "6144: no section holds this raw offset (past-end-of-file)\tgrep's line: with a colon",
                "21ff 004041FF .c\ttext",
                "",
                "3ff: no section holds this raw offset (headers)\t",
            }));
  EXPECT_EQ(plain.exitStatus, 1) << "two numbers did not convert";
  EXPECT_EQ(plain.err, "");

  const ProgramRun decimal = RunProgram(kProgram, {"--lines", "--decimal", path, "o2a"}, "6144:x\n0x400:y\n");
  EXPECT_EQ(SplitLines(decimal.out), (std::vector<std::string>{"6144 00403000 .b\tx", "0x400:y"}));
  EXPECT_EQ(decimal.exitStatus, 0) << "a line without a number is no failure";

  const ProgramRun json = RunProgram(kProgram, {"--lines", "--json", path, "o2r"}, "x y\n0x1800:$s: \"q\"\n");
  EXPECT_EQ(SplitLines(json.out),
            (std::vector<std::string>{
                R"({"line":"x y"})",
                R"({"value":"0x1800","result":"00003000","section":1,"name":".b","rest":"$s: \"q\""})",
            }));
  EXPECT_EQ(json.exitStatus, 0);
}

// The forms users copy: a section's or the module's name plus an offset, on the command line and as a
// line's first field; a name that is none and a module's RVA given as a raw offset say so.
TEST_F(Program, TakesValuesWrittenRelativeToANameAsCrashReportsWriteThem) {
  const std::string path = Write("Sample.dll", BuildPe(SampleLayout()));
  const ProgramRun run =
      RunProgram(kProgram, {path, "r2a", ".a+1233", "sample+1A2B", "SAMPLE.DLL+0x3000", "other+1", ".b+800"});
  EXPECT_EQ(SplitLines(run.out), (std::vector<std::string>{
                                     ".a+1233 00402233 .a",
                                     "sample+1A2B 00401A2B .a",
                                     "SAMPLE.DLL+0x3000 00403000 .b",
                                     "other+1: no section or module has this name",
                                     ".b+800: past .b's VirtualSize 00000800",
                                 }));
  EXPECT_EQ(run.exitStatus, 1);
  const ProgramRun lines = RunProgram(kProgram, {"--lines", path, "o2a"}, ".b+10: hit\nsample+10 x\n.c+0\n");
  EXPECT_EQ(SplitLines(lines.out), (std::vector<std::string>{
                                       ".b+10 00403010 .b\t hit",
                                       "sample+10: the module's offsets are RVAs, not raw offsets\tx",
                                       ".c+0 00404000 .c\t",
                                   }));
  const ProgramRun json = RunProgram(kProgram, {"--json", path, "a2r", "nothere+1"});
  EXPECT_EQ(json.out,
            R"({"value":"nothere+1","error":"no section or module has this name","code":"unknown-name"})"
            "\n");
}

// A wrapped address is an error in every direction that gives or takes one, and sections ends its
// address ranges at the last address.
TEST_F(Program, SaysWhereAnAddressWouldPassTheEndOfTheAddressSpace) {
  const std::string path = Write("sample.dll", BuildPe(SampleLayout()));
  const ProgramRun run = RunProgram(kProgram, {"--base", "FFFFE000", path, "o2a", "400", "0x17ff"});
  EXPECT_EQ(SplitLines(run.out), (std::vector<std::string>{
                                     "400 FFFFF000 .a",
                                     "0x17ff: --base FFFFE000 + RVA 000023FF reaches 2^32",
                                 }));
  EXPECT_EQ(run.exitStatus, 1);
  const ProgramRun json = RunProgram(kProgram, {"--json", "--base", "FFFFE000", path, "a2o", ".c+0", "0"});
  EXPECT_EQ(
      SplitLines(json.out),
      (std::vector<std::string>{
          R"({"value":".c+0","error":"--base FFFFE000 + RVA 00004000 reaches 2^32","code":"address-wraps"})",
          R"({"value":"0","error":"below --base FFFFE000","code":"below-image-base"})",
      }));
  const ProgramRun listing = RunProgram(kProgram, {"--base", "FFFFE000", path, "sections"});
  const std::vector<std::string> rows = SplitLines(listing.out);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[3].substr(rows[2].find("address range")), "FFFFF000-FFFFFFFF (wraps)");
  EXPECT_EQ(rows[4].substr(rows[2].find("address range")), "none (wraps)");
  EXPECT_EQ(rows[5].substr(rows[2].find("address range")), "none (wraps)");
}

// The sample with entry 2 named by the string table, and entry 0 named /N where the table's size field
// promises more than the file holds and the name lies past its end.
std::vector<uint8_t> LongNamedSample() {
  const PeLayout layout = SampleLayout();
  std::vector<uint8_t> bytes = BuildPe(layout);
  const std::vector<uint32_t> offsets = AddStringTable(&bytes, layout, 3, {".debug_abbrev"});
  PutSectionName(&bytes, layout, 2, "/" + std::to_string(offsets[0]));
  const uint32_t table = static_cast<uint32_t>(bytes.size()) - offsets[0] - 14;
  PutLe32(&bytes, table, 0x10000);
  PutSectionName(&bytes, layout, 0, "/40000");
  return bytes;
}

// Answers show the long names of entries named /N, as sections does; a /N past the file's end stays /N.
TEST_F(Program, AnswersWithTheLongNamesOfTheStringTable) {
  const std::string path = Write("long.dll", LongNamedSample());
  const ProgramRun run = RunProgram(kProgram, {path, "r2o", "4010", "5000", "1000", ".debug_abbrev+1"});
  EXPECT_EQ(SplitLines(run.out), (std::vector<std::string>{
                                     "4010 00002010 .debug_abbrev",
                                     "5000: no section holds this RVA (uninitialised, in .debug_abbrev)",
                                     "1000 00000400 /40000",
                                     ".debug_abbrev+1 00002001 .debug_abbrev",
                                 }));
  const ProgramRun listing = RunProgram(kProgram, {path, "sections"});
  const std::vector<std::string> rows = SplitLines(listing.out);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[3].substr(0, 15), "0      /40000  ");
  EXPECT_EQ(rows[5].substr(0, 21), "2      .debug_abbrev ");
}

#ifndef _WIN32
// A FILE that cannot seek cannot go back to its string table: its entries keep their /N.
TEST_F(Program, KeepsTheNameFieldsOfAFileThatCannotSeek) {
  const std::vector<uint8_t> bytes = LongNamedSample();
  Conversation* talk = StartConversation(kProgram, {"/dev/stdin", "r2o", "4010"});
  ASSERT_NE(talk, nullptr);
  Converse(talk, {{std::string(bytes.begin(), bytes.end()), "4010 00002010 /4"}});
  EXPECT_EQ(EndConversation(talk), 0);
}
#endif

// Wine's own Notepad, which MinGW built with long-named debugging sections: every new form on a real file.
TEST_F(Program, AnswersOnARealImageInEveryNewForm) {
  const std::string linuxPath = "/usr/lib/i386-linux-gnu/wine/i386-windows/notepad.exe";
#ifdef _WIN32
  const std::string notepad = ToWindowsPath(linuxPath);
#else
  const std::string notepad = linuxPath;
#endif
  if (!std::filesystem::exists(notepad)) {
    GTEST_SKIP() << "no " << linuxPath << " (Debian's wine32)";
  }
  const ProgramRun run = RunProgram(
      kProgram, {notepad, "r2a", "1a2b", "notepad+0x1A2B", ".debug_info+12eb9", ".debug_info+12eba", "0"});
  EXPECT_EQ(SplitLines(run.out), (std::vector<std::string>{
                                     "1a2b 00401A2B .text",
                                     "notepad+0x1A2B 00401A2B .text",
                                     ".debug_info+12eb9 00454EB9 .debug_info",
                                     ".debug_info+12eba: past .debug_info's VirtualSize 00012EBA",
                                     "0: no section holds this RVA (headers)",
                                 }));
  const ProgramRun toRva =
      RunProgram(kProgram, {"--base", "10000000", notepad, "a2r", "10042010", ".text+0"});
  EXPECT_EQ(SplitLines(toRva.out),
            (std::vector<std::string>{"10042010 00042010 .debug_info", ".text+0 00001000 .text"}));
  const ProgramRun wraps = RunProgram(kProgram, {"--base", "FFFFC000", notepad, "o2a", "4000"});
  EXPECT_EQ(wraps.out, "4000: --base FFFFC000 + RVA 00004000 reaches 2^32\n");
  const ProgramRun listing = RunProgram(kProgram, {"--base", "FFFC0000", notepad, "sections"});
  const std::vector<std::string> rows = SplitLines(listing.out);
  ASSERT_EQ(rows.size(), 18u);
  const size_t column = rows[2].find("address range");
  EXPECT_EQ(rows[9].substr(column, 17), "FFFCE000-FFFFFFFF");  // .rsrc ends at the last address
  EXPECT_EQ(rows[10].substr(column), "none (wraps)");          // .reloc
}

// Standard input is read as its bytes on Windows too: in text mode a 0x1A byte would end the input there.
TEST_F(Program, ReadsStandardInputAsItsBytes) {
  const std::string path = Write("sample.dll", BuildPe(SampleLayout()));
  const ProgramRun run = RunProgram(kProgram, {"--lines", path, "o2a"}, std::string("a\x1A b\n400:x\n"));
  EXPECT_EQ(SplitLines(run.out), (std::vector<std::string>{"a\x1A b", "400 00401000 .a\tx"}));
  EXPECT_EQ(run.exitStatus, 0);
}

TEST_F(Program, AnswersEachLineBeforeTheNextArrives) {
  const std::string path = Write("sample.dll", BuildPe(SampleLayout()));
  Conversation* talk = StartConversation(kProgram, {"--lines", path, "o2a"});
  ASSERT_NE(talk, nullptr);
  Converse(talk, {
                     {"400:first\n", "400 00401000 .a\tfirst"},
                     {"not a value\n", "not a value"},
                     {"18", ""},  // the field may go on
                     {"00 second\n", "1800 00403000 .b\tsecond"},
                 });
  EXPECT_EQ(EndConversation(talk), 0);

  // A line sent in pieces, with a pause after each, is answered whole once it ends; its bytes that are
  // not UTF-8 follow its text.
  Conversation* json = StartConversation(kProgram, {"--lines", "--json", path, "o2r"});
  ASSERT_NE(json, nullptr);
  Converse(json, {
                     {"0x400:caf", ""},
                     {"\xE9 \xD6", ""},
                     {"\xD0\r\n", R"({"value":"0x400","result":"00001000","section":0,"name":".a",)"
                                  R"("rest":"caf\uFFFD \uFFFD\uFFFD","rest_bytes":"Y2Fm6SDW0A=="})"},
                     {"x\xFF\n", R"({"line":"x\uFFFD","line_bytes":"eP8="})"},
                 });
  EXPECT_EQ(EndConversation(json), 0);
}

// A line of any length comes through whole; of a text that is not UTF-8 JSON keeps the first 65536 bytes
// exactly, and says when there were more.
TEST_F(Program, ReadsLinesLongerThanWhatIsHeldOfThem) {
  const std::string path = Write("sample.dll", BuildPe(SampleLayout()));
  const std::string held(65536 - 1, 'a');
  const std::string past = held + "bc";
  const std::string input = "400 \xFF" + held + "\n\xFE" + past + "\n400 \xFF" + past + "\n";
  const ProgramRun plain = RunProgram(kProgram, {"--lines", path, "o2a"}, input);
  EXPECT_EQ(plain.out,
            "400 00401000 .a\t\xFF" + held + "\n\xFE" + past + "\n400 00401000 .a\t\xFF" + past + "\n");
  const ProgramRun json = RunProgram(kProgram, {"--lines", "--json", path, "o2a"}, input);
  const std::vector<std::string> lines = SplitLines(json.out);
  ASSERT_EQ(lines.size(), 3u);
  const std::string replaced = "\xEF\xBF\xBD";
  const struct {
    const char* key;
    std::string text;
    bool cut;
  } expected[] = {
      {"rest", replaced + held, false}, {"line", replaced + past, true}, {"rest", replaced + past, true}};
  for (size_t i = 0; i < lines.size(); ++i) {
    std::map<std::string, JsonMember> object;
    ASSERT_TRUE(ParseJsonLine(lines[i], &object)) << i;
    const std::string key = expected[i].key;
    EXPECT_EQ(object[key].text, expected[i].text) << i;
    // "\xFF" or "\xFE" and 65535 'a': "/2Fh" or "/mFh", then "YWFh" for each three, and "YQ==" for the last.
    const std::string bytes = object[key + "_bytes"].text;
    EXPECT_EQ(bytes.size(), (65536 + 2) / 3 * 4) << i;
    EXPECT_EQ(bytes.substr(0, 8), i == 1 ? "/mFhYWFh" : "/2FhYWFh") << i;
    EXPECT_EQ(bytes.substr(bytes.size() - 8), "YWFhYQ==") << i;
    EXPECT_EQ(object.count(key + "_bytes_cut"), expected[i].cut ? 1u : 0u) << i;
  }
}

// A debugger's load address stands in for ImageBase; it has the digits of the image's addresses.
TEST_F(Program, TakesTheLoadAddressInPlaceOfImageBase) {
  PeLayout layout = Pe32PlusLayout();
  const std::string plus = Write("plus.dll", BuildPe(layout));
  const ProgramRun toOffset =
      RunProgram(kProgram, {"--base", "7FF612340000", plus, "a2o", "7FF612341234", "140001234"});
  EXPECT_EQ(SplitLines(toOffset.out), (std::vector<std::string>{
                                          "7FF612341234 00000634 .a",
                                          "140001234: below --base 00007FF612340000",
                                      }));
  EXPECT_EQ(toOffset.exitStatus, 1);
  const ProgramRun toAddress =
      RunProgram(kProgram, {plus, "o2a", "--base=0x7FF612340000", "--decimal", "3088"});
  EXPECT_EQ(toAddress.out, "3088 00007FF612342010 .b\n");

  const std::string pe32 = Write("sample.dll", BuildPe(SampleLayout()));
  const ProgramRun tooLong = RunProgram(kProgram, {"--base", "7FF612340000", pe32, "o2a", "400"});
  EXPECT_EQ(tooLong.err,
            "peoffset-cli: " + pe32 +
                ": --base '7FF612340000': more than 8 hexadecimal digits (the addresses of a PE32 "
                "image)\nTry 'peoffset-cli --help' for more information.\n");
  EXPECT_EQ(tooLong.out, "");
  EXPECT_EQ(tooLong.exitStatus, 2);
  const ProgramRun pe32Base = RunProgram(kProgram, {"--base", "10000000", pe32, "o2a", "400"});
  EXPECT_EQ(pe32Base.out, "400 10001000 .a\n");
}

TEST_F(Program, ListsTheSectionsOfAPe32AndAPe32PlusImage) {
  const ProgramRun run = RunProgram(kProgram, {Write("sample.dll", BuildPe(SampleLayout())), "sections"});
  EXPECT_EQ(SplitLines(run.out), SampleSectionListing(3));
  EXPECT_EQ(run.exitStatus, 0);

  const std::string plusPath = Write("plus.dll", BuildPe(Pe32PlusLayout()));
  const ProgramRun plus = RunProgram(kProgram, {"--base", "7FF612340000", plusPath, "sections"});
  const std::vector<std::string> lines = SplitLines(plus.out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "ImageBase 0000000140000000 (PE32+), --base 00007FF612340000");
  EXPECT_EQ(lines[4],
            "1      .b    00000300     00002000        00000400       00000C00          -------- 00000000  "
            "00000C00-00000FFF  00002000-000023FF  00007FF612342000-00007FF6123423FF");

  const ProgramRun json = RunProgram(kProgram, {"--json", plusPath, "sections"});
  const std::vector<std::string> objects = SplitLines(json.out);
  ASSERT_EQ(objects.size(), 3u);
  std::map<std::string, JsonMember> image;
  ASSERT_TRUE(ParseJsonLine(objects[0], &image)) << objects[0];
  EXPECT_EQ(image["image_base"].text, "0000000140000000");
  EXPECT_EQ(image["entries"].number, 2);
  std::map<std::string, JsonMember> entry;
  ASSERT_TRUE(ParseJsonLine(objects[2], &entry)) << objects[2];
  EXPECT_EQ(entry["address_range"].text, "0000000140002000-00000001400023FF");
  EXPECT_EQ(json.exitStatus, 0);
}

// The string table lies far from the headers, at the end of the file: the program reads it there.
TEST_F(Program, ListsALongNameAsTheStringTableGivesIt) {
  const PeLayout layout = SampleLayout();
  std::vector<uint8_t> bytes = BuildPe(layout);
  const std::vector<uint32_t> offsets = AddStringTable(&bytes, layout, 5, {".debug_abbrev"});
  PutSectionName(&bytes, layout, 2, "/" + std::to_string(offsets[0]));
  const ProgramRun run = RunProgram(kProgram, {Write("long.dll", bytes), "sections"});
  const std::vector<std::string> lines = SplitLines(run.out);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5].substr(0, 35), "2      .debug_abbrev  00002000     ");
  EXPECT_EQ(run.exitStatus, 0);
}

TEST_F(Program, ConvertsPe32PlusAddressesOfSixteenDigits) {
  PeLayout layout = Pe32PlusLayout();
  layout.imageBase = 0x7FF612340000;
  const std::string path = Write("plus.dll", BuildPe(layout));
  const ProgramRun toAddress = RunProgram(kProgram, {path, "o2a", "400", "c10"});
  EXPECT_EQ(SplitLines(toAddress.out),
            (std::vector<std::string>{"400 00007FF612341000 .a", "c10 00007FF612342010 .b"}));
  const ProgramRun toOffset =
      RunProgram(kProgram, {path, "a2o", "00007ff612341234", "7FF612340FFF", "7FF712341000", "7FF61233FFFF"});
  EXPECT_EQ(SplitLines(toOffset.out), (std::vector<std::string>{
                                          "00007ff612341234 00000634 .a",
                                          "7FF612340FFF: no section holds this address (gap)",
                                          "7FF712341000: no section holds this address (past-size-of-image)",
                                          "7FF61233FFFF: below ImageBase 00007FF612340000",
                                      }));
  EXPECT_EQ(toOffset.exitStatus, 1);
}

// The file may be of any size (the 32-bit exe opens files beyond 2 GiB too), and its name of any script.
TEST_F(Program, ConvertsOnAFileOfThreeGibibytes) {
  const std::string path = Write("large.dll", BuildPe(SampleLayout()));
  std::error_code error;
  std::filesystem::resize_file(std::filesystem::u8path(path), 3ull << 30, error);  // sparse
  ASSERT_FALSE(error) << error.message();
  const ProgramRun run = RunProgram(kProgram, {path, "o2a", "21ff"});
  EXPECT_EQ(run.out, "21ff 004041FF .c\n");
  EXPECT_EQ(run.exitStatus, 0);
  std::filesystem::remove(std::filesystem::u8path(path), error);
}

// e_lfanew at 3 GiB: the headers are read where they lie (a 64-bit seek, also in the 32-bit exe), not
// read up to there.
TEST_F(Program, ReadsHeadersThatLieDeepInALargeFile) {
  const PeLayout layout = SampleLayout();
  const std::vector<uint8_t> sample = BuildPe(layout);
  std::vector<uint8_t> dos(sample.begin(), sample.begin() + 0x40);
  constexpr uint32_t kLfanew = 0xC0000000;
  PutLe32(&dos, 0x3C, kLfanew);
  const std::string path = Write("deep.dll", dos);
  {
    std::fstream file(std::filesystem::u8path(path), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::streamoff{kLfanew});
    file.write(reinterpret_cast<const char*>(sample.data()) + 0x80,
               SectionTableOffset(layout) + 3 * 40 - 0x80);
    ASSERT_TRUE(file.good()) << "a sparse file of 3 GiB";
  }
  const ProgramRun run = RunProgram(kProgram, {path, "o2a", "21ff"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "21ff 004041FF .c\n");
  EXPECT_EQ(run.exitStatus, 0);
  std::error_code error;
  std::filesystem::remove(std::filesystem::u8path(path), error);
}

TEST_F(Program, OpensANameOutsideTheAnsiCodePage) {
  const std::string path =
      Write("\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB-\xED\x95\x9C.dll", BuildPe(SampleLayout()));
  const ProgramRun run = RunProgram(kProgram, {path, "r2o", "4100"});
  EXPECT_EQ(run.out, "4100 00002100 .c\n");
  EXPECT_EQ(run.exitStatus, 0);
}

// Past MAX_PATH a name reaches the system in the long form ("\\?\"), as the window's does. Wine opens a
// long plain path too, but only the long form keeps a trailing dot, which the plain form strips: so the
// name ends in one.
TEST_F(Program, OpensAPathLongerThanMaxPath) {
  const std::string outer(120, 'd');
  const std::string inner(120, 'e');
  // The folder writes it in the long form on Windows, which keeps the dot.
  const std::string path = Write(outer + "/" + inner + "/sample.dll.", BuildPe(SampleLayout()));
  ASSERT_GT(path.size(), 259u);
  const ProgramRun run = RunProgram(kProgram, {path, "r2o", "4100"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "4100 00002100 .c\n");
  EXPECT_EQ(run.exitStatus, 0);
}

// FILE is read as bytes: a text-mode read would end at the first 0x1A and turn CR LF into LF, and a DOS
// stub holds both ("...DOS mode.\r\r\n$"), as can any field.
TEST_F(Program, ReadsHeadersThatHoldCrLfAndControlZAsTheyAre) {
  PeLayout layout = SampleLayout();
  layout.sections[0].virtualSize = 0x1A0D0A0D;
  std::vector<uint8_t> bytes = BuildPe(layout);
  const std::string stub =
      "\x0E\x1F\xBA\x0E\x00\xB4\x09\xCD\x21\xB8\x01\x4C\xCD\x21"
      "This program cannot be run in DOS mode.\r\r\n$\x1A";
  std::copy(stub.begin(), stub.end(), bytes.begin() + 0x40);
  PutLe32(&bytes, 0x80 + 8, 0x0A1A0D0A);  // TimeDateStamp
  const std::string path = Write("stub.dll", bytes);
  const ProgramRun run = RunProgram(kProgram, {path, "o2a", "400", "1800", "21ff"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(SplitLines(run.out),
            (std::vector<std::string>{"400 00401000 .a", "1800 00403000 .b", "21ff 004041FF .c"}));
  EXPECT_EQ(run.exitStatus, 0);
}

#ifndef _WIN32
// A file that is a pipe whose writer never ends it: the program must stop reading at the end of the
// section table, or it would wait for ever and never answer.
TEST_F(Program, StopsReadingAtTheEndOfTheSectionTable) {
  const std::string fifo = folder.PathOf("headers.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Conversation* talk = StartConversation(kProgram, {fifo, "o2a"});
  ASSERT_NE(talk, nullptr);
  FILE* writer = std::fopen(fifo.c_str(), "wb");
  ASSERT_NE(writer, nullptr);
  const std::vector<uint8_t> sample = BuildPe(SampleLayout());
  std::fwrite(sample.data(), 1, SectionTableOffset(SampleLayout()) + 3 * 40, writer);
  std::fflush(writer);
  ASSERT_TRUE(SendText(talk, "400\n"));
  std::string line;
  EXPECT_TRUE(ReceiveLine(talk, &line)) << "the program waited for bytes after the section table";
  EXPECT_EQ(line, "400 00401000 .a");
  std::fclose(writer);
  EXPECT_EQ(EndConversation(talk), 0);
}
#endif

TEST_F(Program, ReportsEveryErrorOnStandardErrorWithItsExitStatus) {
  const PeLayout layout = SampleLayout();
  const std::vector<uint8_t> sample = BuildPe(layout);
  const std::string good = Write("good.dll", sample);
  std::vector<uint8_t> noMz = sample;
  noMz[0] = 'm';
  std::vector<uint8_t> noPe = sample;
  noPe[0x80] = 'N';
  const std::vector<uint8_t> cut(sample.begin(), sample.begin() + SectionTableOffset(layout) + 3 * 40 - 1);
  const std::string missing = folder.PathOf("missing.dll");
  std::vector<uint8_t> past4GiB = sample;
  PutLe32(&past4GiB, 0x3C, 0xFFFFFFF0);  // the table lies at least e_lfanew + 24 on: past 2^32
  const std::string tryHelp = "\nTry 'peoffset-cli --help' for more information.";
  const std::string hint = " (a value that starts with '-' goes after --: FILE DIRECTION -- VALUE...)";
  const struct {
    std::vector<std::string> args;
    std::string err;
    int status;
  } cases[] = {
      {{missing, "o2a", "400"}, missing + ": cannot open: No such file or directory", 2},
      {{Write("nomz.dll", noMz), "o2a", "400"},
       folder.PathOf("nomz.dll") + ": not a PE file (no MZ signature at its start)",
       2},
      {{Write("empty.dll", {}), "sections"},
       folder.PathOf("empty.dll") + ": not a PE file (no MZ signature at its start)",
       2},
      {{Write("nope.dll", noPe), "o2a", "400"},
       folder.PathOf("nope.dll") + ": not a PE file (no PE signature at e_lfanew)",
       2},
      {{Write("cut.dll", cut), "o2a", "400"},
       folder.PathOf("cut.dll") + ": header cut short (the file ends before the end of its section table)",
       2},
      {{Write("past4gib.dll", past4GiB), "o2a", "400"},
       folder.PathOf("past4gib.dll") + ": section table past 4 GiB (e_lfanew + 24 + SizeOfOptionalHeader "
                                       "reaches 2^32)",
       2},
      {{folder.PathOf(""), "o2a", "400"}, folder.PathOf("") + ": cannot read: Is a directory", 2},
      {{good, "o2x", "400"},
       good + ": unknown direction 'o2x' (o2a, a2o, o2r, r2o, a2r, r2a or sections)" + tryHelp,
       2},
      {{good}, good + ": missing DIRECTION (o2a, a2o, o2r, r2o, a2r, r2a or sections)" + tryHelp, 2},
      {{}, "missing FILE and DIRECTION" + tryHelp, 2},
      {{good, "o2a", "--hex"}, "unknown option '--hex'" + tryHelp, 2},
      {{good, "o2a", "400", "-400"}, "unknown option '-400'" + hint + tryHelp, 2},
      {{good, "sections", "400"}, good + ": sections takes no values, but got '400'" + tryHelp, 2},
      {{"--lines", good, "o2a", "400"},
       "--lines reads standard input: give no VALUE, or '-' among the values" + tryHelp,
       2},
      {{"--base", "zz", good, "sections"}, "--base 'zz': not a hexadecimal number" + tryHelp, 2},
      {{"--base", "123456789", good, "sections"},
       good + ": --base '123456789': more than 8 hexadecimal digits (the addresses of a PE32 image)" +
           tryHelp,
       2},
      {{good, "o2a", "400", "zz", "21ff"}, "", 1},
      {{good, "o2a", "3ff"}, "", 1},
      {{good, "a2o", "1000"}, "", 1},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunProgram(kProgram, c.args);
    const std::string what = c.args.empty() ? "(no arguments)" : c.args[0];
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.err, c.err.empty() ? "" : "peoffset-cli: " + c.err + "\n") << what;
    EXPECT_EQ(run.exitStatus, c.status) << what;
    if (c.status == 2) {
      EXPECT_EQ(run.out, "") << what;
    }
  }
}

std::string ManyValues(int count) {
  std::string values;
  for (int i = 0; i < count; ++i) {
    values += "400\n";
  }
  return values;
}

// A script must never take a conversion it did not get for one it did.
TEST_F(Program, OutputThatCannotBeWrittenFailsAndAReaderThatLeftEndsItQuietly) {
  const std::string good = Write("good.dll", BuildPe(SampleLayout()));
  RunStreams gone = {};
  gone.closedOutputPipe = true;
  const struct {
    std::vector<std::string> args;
    std::string input;
    int status;
  } quiet[] = {
      {{good, "o2a", "400", "1800"}, "", 0},
      {{good, "o2a", "zz"}, "", 1},  // the status of what it answered
      {{good, "o2r"}, ManyValues(50000), 0},
      {{good, "sections"}, "", 0},
  };
  for (const auto& c : quiet) {
    const ProgramRun run = RunProgramWith(kProgram, c.args, gone, c.input);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitStatus, c.status) << c.args[1];
    EXPECT_EQ(run.err, "") << c.args[1];
  }
#ifndef _WIN32
  RunStreams full = {};
  full.outputPath = "/dev/full";
  const std::vector<std::string> failing[] = {
      {good, "o2a", "400"}, {good, "o2a"},  // values from standard input
      {good, "sections"},   {"--help"},    {"--version"},
  };
  for (const auto& args : failing) {
    const ProgramRun run = RunProgramWith(kProgram, args, full, "400 1800\n");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitStatus, 2) << args.back();
    EXPECT_EQ(run.err, "peoffset-cli: standard output: No space left on device\n") << args.back();
  }
#endif
}

TEST_F(Program, AnUnreadableStandardInputIsAFailure) {
  const std::string good = Write("good.dll", BuildPe(SampleLayout()));
  RunStreams directory = {};
  directory.inputPath = folder.PathOf("");
  const ProgramRun run = RunProgramWith(kProgram, {good, "o2a", "400", "-"}, directory);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "400 00401000 .a\n") << "what came before is answered";
  EXPECT_EQ(run.err, "peoffset-cli: standard input: " + std::string(kDirectoryReadError) + "\n");
}

// Whatever bytes a value or a name holds, a JSON line parses and a plain line keeps its fields.
TEST_F(Program, OddBytesInAValueOrANameComeOutEscaped) {
  PeLayout layout = SampleLayout();
  std::vector<uint8_t> bytes = BuildPe(layout);
  bytes[SectionTableOffset(layout) + 1] = 0x7F;  // entry 0 is named ".\x7F"
  const std::string path = Write("odd.dll", bytes);
  const ProgramRun plain = RunProgram(kProgram, {path, "o2a", "400"});
  EXPECT_EQ(plain.out, "400 00401000 .\\x7F\n");
  const ProgramRun json = RunProgram(kProgram, {"--json", path, "o2a"}, "\xE0\x80\x80 \xED\xA0\x80\n");
  const std::vector<std::string> lines = SplitLines(json.out);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    std::map<std::string, JsonMember> object;
    ASSERT_TRUE(ParseJsonLine(line, &object)) << line;
    EXPECT_EQ(object["value"].text, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD") << line;
  }
  EXPECT_EQ(json.exitStatus, 1);
}

// The Windows companion ends its lines as Windows programs do, CR LF, and the native one with LF; a CR
// inside a passed-on line stays a lone CR either way. Read as the bytes written, before any test strips CR.
TEST_F(Program, EndsEachLineAsItsPlatformDoes) {
#ifdef _WIN32
  const std::string lineEnd = "\r\n";
#else
  const std::string lineEnd = "\n";
#endif
  const std::string path = Write("sample.dll", BuildPe(SampleLayout()));
  const struct {
    std::vector<std::string> args;
    std::string input;
    std::string out;
  } cases[] = {
      {{path, "o2a", "400", "zz"}, "", "400 00401000 .a\nzz: not a hexadecimal number\n"},
      {{"--json", path, "o2a", "400"},
       "",
       "{\"value\":\"400\",\"result\":\"00401000\",\"section\":0,\"name\":\".a\"}\n"},
      {{"--lines", path, "o2a"}, "400 a\rb\r\nnot a value\n", "400 00401000 .a\ta\rb\nnot a value\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunProgram(kProgram, c.args, c.input);
    std::string bytes;
    for (const char byte : c.out) {
      bytes += byte == '\n' ? lineEnd : std::string(1, byte);
    }
    EXPECT_EQ(run.outBytes, bytes) << c.args[1];
  }
  const ProgramRun listing = RunProgram(kProgram, {path, "sections"});
  ASSERT_EQ(SplitLines(listing.out).size(), 6u);
  std::string listingBytes;
  for (const std::string& line : SplitLines(listing.out)) {
    listingBytes += line + lineEnd;
  }
  EXPECT_EQ(listing.outBytes, listingBytes);
}

TEST_F(Program, PrintsItsHelpAndVersion) {
  const ProgramRun help = RunProgram(kProgram, {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(SplitLines(help.out).at(0), "Usage: peoffset-cli [OPTION...] FILE DIRECTION [VALUE...]");
  const ProgramRun version = RunProgram(kProgram, {"--version"});
  EXPECT_EQ(version.out, std::string("peoffset-cli ") + PEOFFSET_VERSION + "\n");
  EXPECT_EQ(version.exitStatus, 0);
}

}  // namespace
