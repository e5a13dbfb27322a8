// The real peoffset-cli on fixture files written into a fresh folder: natively, and as the Windows exe
// under Wine, started by this test exe in the same Wine.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "json_line.h"
#include "mapping_cases.h"
#include "pe_builder.h"
#include "process_runner.h"
#include "temp_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const std::string kProgram = PEOFFSET_CLI_PATH;

std::string Hex(const char* format, uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Hex8(uint64_t value) {
  return Hex("%08" PRIX64, value);
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.Made()) << "no temporary folder"; }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder.Write(name, bytes);
    EXPECT_FALSE(path.empty()) << name;
    return path;
  }

  TempFolder folder;
};

struct DirectionRun {
  const char* word;
  MapFrom from;
  bool address;  // the values are ImageBase + RVA
  bool resultIsAddress;
  const char* missText;
};

constexpr DirectionRun kDirectionRuns[] = {
    {"o2r", MapFrom::RawOffset, false, false, "raw offset"},
    {"o2a", MapFrom::RawOffset, false, true, "raw offset"},
    {"r2o", MapFrom::Rva, false, false, "RVA"},
    {"a2o", MapFrom::Rva, true, false, "address"},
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
        if (!c.found) {
          anyMiss = true;
          lines.push_back(values.back() + ": no section holds this " + d.missText);
          object["error"] = {true, std::string("no section holds this ") + d.missText, 0};
        } else {
          uint64_t result = c.result;
          std::string digits = Hex8(result);
          if (d.resultIsAddress) {
            result = plus ? c.layout.imageBase + result : static_cast<uint32_t>(c.layout.imageBase + result);
            digits = plus ? Hex("%016" PRIX64, result) : Hex8(result);
          }
          const std::string name = "." + std::string(1, static_cast<char>('a' + c.index));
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
  const struct {
    std::string send;
    std::string answer;
  } steps[] = {
      {"400\n", "400 00401000 .a"},
      {"  0x1800\t", "0x1800 00403000 .b"},
      {"zz\r\n", "zz: not a hexadecimal number"},
      {"21F", ""},  // no white space yet: the value may go on
      {"F ", "21FF 004041FF .c"},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(SendText(talk, step.send));
    if (step.answer.empty()) {
      continue;
    }
    std::string line;
    ASSERT_TRUE(ReceiveLine(talk, &line)) << "no answer to " << step.send << " before the next value";
    EXPECT_EQ(line, step.answer);
  }
  EXPECT_EQ(EndConversation(talk), 1) << "one value was not a number";
}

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

TEST_F(Program, ListsTheSectionsOfAPe32AndAPe32PlusImage) {
  const ProgramRun run = RunProgram(kProgram, {Write("sample.dll", BuildPe(SampleLayout())), "sections"});
  EXPECT_EQ(SplitLines(run.out), SampleSectionListing(3));
  EXPECT_EQ(run.exitStatus, 0);

  const ProgramRun plus = RunProgram(kProgram, {Write("plus.dll", BuildPe(Pe32PlusLayout())), "sections"});
  const std::vector<std::string> lines = SplitLines(plus.out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "ImageBase 0000000140000000 (PE32+)");
  EXPECT_EQ(lines[4],
            "1      .b        00002000        00000400       00000C00          00000C00-00000FFF  "
            "00002000-000023FF");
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
                                          "7FF612340FFF: no section holds this address",
                                          "7FF712341000: no section holds this address",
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

TEST_F(Program, OpensANameOutsideTheAnsiCodePage) {
  const std::string path =
      Write("\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB-\xED\x95\x9C.dll", BuildPe(SampleLayout()));
  const ProgramRun run = RunProgram(kProgram, {path, "r2o", "4100"});
  EXPECT_EQ(run.out, "4100 00002100 .c\n");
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
      {{good, "o2x", "400"}, good + ": unknown direction 'o2x' (o2a, a2o, o2r, r2o or sections)", 2},
      {{good}, good + ": missing DIRECTION (o2a, a2o, o2r, r2o or sections)", 2},
      {{}, "missing FILE and DIRECTION", 2},
      {{good, "o2a", "--hex"}, "unknown option '--hex'", 2},
      {{good, "sections", "400"}, good + ": sections takes no values, but got '400'", 2},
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

TEST_F(Program, PrintsItsHelpAndVersion) {
  const ProgramRun help = RunProgram(kProgram, {"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(SplitLines(help.out).at(0), "Usage: peoffset-cli [--json] FILE DIRECTION [VALUE...]");
  const ProgramRun version = RunProgram(kProgram, {"--version"});
  EXPECT_EQ(version.out, std::string("peoffset-cli ") + PEOFFSET_VERSION + "\n");
  EXPECT_EQ(version.exitStatus, 0);
}

}  // namespace
