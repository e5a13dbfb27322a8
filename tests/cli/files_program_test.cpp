// The real peoffset-cli with --files, on what yara -s -r, grep -r -b -a -o and strings -f -t x print over a
// folder of fixture files, run in that folder so that the paths are relative, as the Windows program under
// Wine opens them too. The tools' output is held here as they print it; natively the tools run on the same
// fixtures and must print exactly that (in whatever order of files a folder gives them).
#include <gtest/gtest.h>

#include <iterator>

#include <fstream>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/pe_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kProgram = PEOFFSET_CLI_PATH;
constexpr char kMarker[] = "MARKER";

void Plant(std::vector<uint8_t>* bytes, uint32_t at) {
  std::copy(kMarker, kMarker + sizeof kMarker - 1, bytes->begin() + at);
}

// The run's current folder is the test's folder while it lives.
class InFolder {
 public:
  explicit InFolder(const TempFolder& folder) : before_(std::filesystem::current_path()) {
#ifdef _WIN32
    std::filesystem::current_path(std::filesystem::path(folder.WidePath()));
#else
    std::filesystem::current_path(folder.Path());
#endif
  }
  ~InFolder() {
    std::filesystem::current_path(before_);
  }

 private:
  std::filesystem::path before_;
};

// A PE32 image with the marker in .a and .b; a PE32+ one, in the folder whose name has a space, with it
// in .a and past the last section's raw data; a text file with it.
void WriteSamples(const TempFolder& folder) {
  std::vector<uint8_t> pe32 = BuildPe(SampleLayout());
  Plant(&pe32, 0x400);
  Plant(&pe32, 0x1900);
  PeLayout plusLayout = Pe32PlusLayout();
  std::vector<uint8_t> pe32Plus = BuildPe(plusLayout);
  Plant(&pe32Plus, 0x420);
  Plant(&pe32Plus, 0x1000);
  const std::string text = "hello MARKER\n";
  ASSERT_FALSE(folder.Write("samples/one.dll", pe32).empty());
  ASSERT_FALSE(folder.Write("samples/two words.exe", pe32Plus).empty());
  ASSERT_FALSE(folder.Write("samples/notpe.txt", std::vector<uint8_t>(text.begin(), text.end())).empty());
}

constexpr char kRule[] = "rule marker { strings: $m = \"MARKER\" condition: $m }\n";

// What the tools print over the samples, in one order of the folder's files.
const std::string kYaraOutput =
    "marker samples/one.dll\n0x400:$m: MARKER\n0x1900:$m: MARKER\n"
    "marker samples/two words.exe\n0x420:$m: MARKER\n0x1000:$m: MARKER\n"
    "marker samples/notpe.txt\n0x6:$m: MARKER\n";
const std::string kGrepOutput =
    "samples/one.dll:1024:MARKER\nsamples/one.dll:6400:MARKER\n"
    "samples/two words.exe:1056:MARKER\nsamples/two words.exe:4096:MARKER\n"
    "samples/notpe.txt:6:MARKER\n";
const std::string kStringsOutput =
    "samples/one.dll:     400 MARKER\nsamples/one.dll:    1900 MARKER\n"
    "samples/two words.exe:     420 MARKER\nsamples/two words.exe:    1000 MARKER\n"
    "samples/notpe.txt:       0 hello MARKER\n";

// A file that is gone by the time its lines are answered, in each tool's form.
const std::string kGoneYara = "marker samples/gone.dll\n0x10:$m: MARKER\n";
const std::string kGoneGrep = "samples/gone.dll:16:MARKER\n";
const std::string kGoneStrings = "samples/gone.dll:      10 MARKER\n";

#ifndef _WIN32
// Lines in an order of their own: grep's and strings' one by one, yara's by block (a rule line and the
// match lines after it), for output whose order of files the folder decides.
std::vector<std::string> Sorted(const std::string& output, bool byBlock) {
  std::vector<std::string> parts;
  for (const std::string& line : SplitLines(output)) {
    if (!byBlock || parts.empty() || line.rfind("0x", 0) != 0) {
      parts.push_back(line);
    } else {
      parts.back() += "\n" + line;
    }
  }
  std::sort(parts.begin(), parts.end());
  return parts;
}

TEST(FilesProgram, TheToolsPrintWhatTheTestsFeedIn) {
  TempFolder folder;
  ASSERT_TRUE(folder.Made());
  WriteSamples(folder);
  ASSERT_FALSE(folder.Write("marker.yar", std::vector<uint8_t>(kRule, kRule + sizeof kRule - 1)).empty());
  const InFolder in(folder);
  const ProgramRun yara = RunProgram("/usr/bin/yara", {"-s", "-r", "marker.yar", "samples"});
  const ProgramRun grep = RunProgram("/usr/bin/grep", {"-r", "-b", "-a", "-o", kMarker, "samples"});
  const ProgramRun strings = RunProgram("/usr/bin/strings", {"-f", "-t", "x", "-n", "6", "samples/one.dll",
                                                             "samples/two words.exe", "samples/notpe.txt"});
  ASSERT_TRUE(yara.started && grep.started && strings.started) << "yara, grep and binutils are installed";
  EXPECT_EQ(Sorted(yara.out, true), Sorted(kYaraOutput, true));
  EXPECT_EQ(Sorted(grep.out, false), Sorted(kGrepOutput, false));
  EXPECT_EQ(strings.out, kStringsOutput);
}

// A path with a colon (which Windows does not allow in a name): the colon that starts no separator stays.
TEST(FilesProgram, ReadsAPathThatHoldsAColon) {
  TempFolder folder;
  ASSERT_TRUE(folder.Made());
  std::vector<uint8_t> pe32 = BuildPe(SampleLayout());
  Plant(&pe32, 0x400);
  ASSERT_FALSE(folder.Write("c:d/e:f.dll", pe32).empty());
  const InFolder in(folder);
  const ProgramRun grep = RunProgram("/usr/bin/grep", {"-r", "-b", "-a", "-o", kMarker, "c:d"});
  ASSERT_EQ(grep.out, "c:d/e:f.dll:1024:MARKER\n");
  const ProgramRun run = RunProgram(kProgram, {"--files", "--decimal", "o2a"}, grep.out);
  EXPECT_EQ(run.out, "c:d/e:f.dll 1024 00401000 .a\tMARKER\n");
  EXPECT_EQ(run.exitStatus, 0);
}
#endif

// Each file's lines answered against it, a file named again far from its first lines, a missing file and a
// file that is no PE image answered with their errors, the rule lines passed on; exit status 1.
TEST(FilesProgram, AnswersTheToolsLinesAgainstTheirFiles) {
  TempFolder folder;
  ASSERT_TRUE(folder.Made());
  WriteSamples(folder);
  const InFolder in(folder);
  const ProgramRun hex =
      RunProgram(kProgram, {"--files", "o2a"}, kYaraOutput + kGoneYara + kStringsOutput + kGoneStrings);
  EXPECT_EQ(hex.out,
            "marker samples/one.dll\n"
            "samples/one.dll 0x400 00401000 .a\t$m: MARKER\n"
            "samples/one.dll 0x1900 00403100 .b\t$m: MARKER\n"
            "marker samples/two words.exe\n"
            "samples/two\\x20words.exe 0x420 0000000140001020 .a\t$m: MARKER\n"
            "samples/two\\x20words.exe 0x1000: no section holds this raw offset (overlay)\t$m: MARKER\n"
            "marker samples/notpe.txt\n"
            "samples/notpe.txt 0x6: not a PE file (no MZ signature at its start)\t$m: MARKER\n"
            "marker samples/gone.dll\n"
            "samples/gone.dll 0x10: cannot open: No such file or directory\t$m: MARKER\n"
            "samples/one.dll 400 00401000 .a\tMARKER\n"
            "samples/one.dll 1900 00403100 .b\tMARKER\n"
            "samples/two\\x20words.exe 420 0000000140001020 .a\tMARKER\n"
            "samples/two\\x20words.exe 1000: no section holds this raw offset (overlay)\tMARKER\n"
            "samples/notpe.txt 0: not a PE file (no MZ signature at its start)\thello MARKER\n"
            "samples/gone.dll 10: cannot open: No such file or directory\tMARKER\n");
  EXPECT_EQ(hex.exitStatus, 1);
  EXPECT_EQ(hex.err, "");

  const ProgramRun decimal =
      RunProgram(kProgram, {"--files", "--decimal", "--json", "o2r"}, kGrepOutput + kGoneGrep);
  EXPECT_EQ(
      decimal.out,
      "{\"file\":\"samples/"
      "one.dll\",\"value\":\"1024\",\"result\":\"00001000\",\"section\":0,\"name\":\".a\","
      "\"rest\":\"MARKER\"}\n"
      "{\"file\":\"samples/"
      "one.dll\",\"value\":\"6400\",\"result\":\"00003100\",\"section\":1,\"name\":\".b\","
      "\"rest\":\"MARKER\"}\n"
      "{\"file\":\"samples/two words.exe\",\"value\":\"1056\",\"result\":\"00001020\",\"section\":0,"
      "\"name\":\".a\",\"rest\":\"MARKER\"}\n"
      "{\"file\":\"samples/two words.exe\",\"value\":\"4096\",\"error\":\"no section holds this raw offset\","
      "\"code\":\"no-section\",\"where\":\"overlay\",\"rest\":\"MARKER\"}\n"
      "{\"file\":\"samples/notpe.txt\",\"value\":\"6\",\"error\":\"not a PE file (no MZ signature at its "
      "start)\",\"code\":\"not-pe\",\"rest\":\"MARKER\"}\n"
      "{\"file\":\"samples/gone.dll\",\"value\":\"16\",\"error\":\"cannot open: No such file or directory\","
      "\"code\":\"cannot-open\",\"rest\":\"MARKER\"}\n");
  EXPECT_EQ(decimal.exitStatus, 1);

  // One --base for all: the PE32+ image takes it, the PE32 image's lines get the error, the run goes on.
  const ProgramRun based = RunProgram(kProgram, {"--files", "--base", "7FF612300000", "o2a"}, kStringsOutput);
  EXPECT_EQ(
      SplitLines(based.out)[0],
      "samples/one.dll 400: --base '7FF612300000': more than 8 hexadecimal digits (the addresses of a PE32 "
      "image)\tMARKER");
  EXPECT_EQ(SplitLines(based.out)[2], "samples/two\\x20words.exe 420 00007FF612301020 .a\tMARKER");
  EXPECT_EQ(based.exitStatus, 1);
}

// A file held is not read again: once answered, the file changes on disk and a line naming it again gets
// the answer of the headers first read.
TEST(FilesProgram, ReadsEachFilesHeadersOncePerRun) {
  TempFolder folder;
  ASSERT_TRUE(folder.Made());
  WriteSamples(folder);
  const InFolder in(folder);
  Conversation* talk = StartConversation(kProgram, {"--files", "o2a"});
  ASSERT_NE(talk, nullptr);
  std::string line;
  ASSERT_TRUE(SendText(talk, "samples/one.dll:     400 MARKER\n"));
  ASSERT_TRUE(ReceiveLine(talk, &line));
  EXPECT_EQ(line, "samples/one.dll 400 00401000 .a\tMARKER");
  PeLayout moved = SampleLayout();
  moved.imageBase = 0x10000000;
  ASSERT_FALSE(folder.Write("samples/one.dll", BuildPe(moved)).empty());
  ASSERT_TRUE(SendText(talk, "marker samples/one.dll\n0x400:$m: MARKER\n"));
  ASSERT_TRUE(ReceiveLine(talk, &line));
  ASSERT_TRUE(ReceiveLine(talk, &line));
  EXPECT_EQ(line, "samples/one.dll 0x400 00401000 .a\t$m: MARKER");
  EXPECT_EQ(EndConversation(talk), 0);
}

// More files than the cache holds, named round robin: each answer is still its own file's, and a file that
// changed after it was let go is read again as it is then.
TEST(FilesProgram, AnswersRightBeyondTheFilesItHolds) {
  TempFolder folder;
  ASSERT_TRUE(folder.Made());
  constexpr int kFiles = 1100;  // beyond the 1024 files held
  PeLayout layout = SampleLayout();
  std::string round;
  std::string answers;
  for (int i = 0; i < kFiles; ++i) {
    layout.imageBase = 0x400000 + 0x10000 * static_cast<uint32_t>(i);
    const std::string name = "f/" + std::to_string(i) + ".dll";
    ASSERT_FALSE(folder.Write(name, BuildPe(layout)).empty());
    round += name + ":400:x\n";
    char answer[64];
    std::snprintf(answer, sizeof answer, " 400 %08X .a\tx\n",
                  0x401000u + 0x10000u * static_cast<uint32_t>(i));
    answers += name + answer;
  }
  const InFolder in(folder);
  const ProgramRun run = RunProgram(kProgram, {"--files", "o2a"}, round + round);
  EXPECT_EQ(run.out, answers + answers);
  EXPECT_EQ(run.exitStatus, 0);

  // Named one by one: the first file is let go after 1024 others; changed then, it is read again, while
  // the last file named, changed too, is still held.
  Conversation* talk = StartConversation(kProgram, {"--files", "o2a"});
  ASSERT_NE(talk, nullptr);
  const std::vector<std::string> names = SplitLines(round);
  const std::vector<std::string> expected = SplitLines(answers);
  std::string line;
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_TRUE(SendText(talk, names[i] + "\n"));
    ASSERT_TRUE(ReceiveLine(talk, &line));
    ASSERT_EQ(line, expected[i]);
  }
  layout.imageBase = 0x20000000;
  ASSERT_FALSE(folder.Write("f/0.dll", BuildPe(layout)).empty());
  ASSERT_FALSE(folder.Write("f/" + std::to_string(kFiles - 1) + ".dll", BuildPe(layout)).empty());
  ASSERT_TRUE(SendText(talk, names[0] + "\n"));
  ASSERT_TRUE(ReceiveLine(talk, &line));
  EXPECT_EQ(line, "f/0.dll 400 20001000 .a\tx");
  ASSERT_TRUE(SendText(talk, names[kFiles - 1] + "\n"));
  ASSERT_TRUE(ReceiveLine(talk, &line));
  EXPECT_EQ(line, expected[kFiles - 1]);
  EXPECT_EQ(EndConversation(talk), 0);
}

// With --structure, --exports and --mapped each line is answered as the one FILE's run answers its value,
// the structure and the export read with the file's headers: on Wine's kernel32.dll, which exports.
TEST(FilesProgram, NamesStructuresAndExportsAsTheOneFileRunDoes) {
  std::ifstream in("/usr/lib/i386-linux-gnu/wine/i386-windows/kernel32.dll", std::ios::binary);
  const std::vector<uint8_t> kernel32((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (kernel32.empty()) {
    GTEST_SKIP() << "no Wine kernel32.dll here (Debian's wine32)";
  }
  TempFolder folder;
  ASSERT_TRUE(folder.Made());
  ASSERT_FALSE(folder.Write("k32.dll", kernel32).empty());
  const InFolder inFolder(folder);
  const std::vector<std::string> values = {"0", "100", "1030", "4096", "70000", "200000", "99999999"};
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--structure", "--exports"},
                                                  std::vector<std::string>{"--structure", "--mapped"}}) {
    std::string lines;
    std::string expected;
    for (const std::string& value : values) {
      lines += "k32.dll:" + value + ":x\n";
      std::vector<std::string> single = {"--decimal"};
      single.insert(single.end(), options.begin(), options.end());
      single.insert(single.end(), {"k32.dll", "o2a", value});
      expected += "k32.dll " + SplitLines(RunProgram(kProgram, single).out).at(0) + "\tx\n";
    }
    std::vector<std::string> files = {"--files", "--decimal"};
    files.insert(files.end(), options.begin(), options.end());
    files.push_back("o2a");
    const ProgramRun run = RunProgram(kProgram, files, lines);
    EXPECT_EQ(run.out, expected) << options[1];
    EXPECT_EQ(run.err, "") << options[1];
  }
}

}  // namespace
