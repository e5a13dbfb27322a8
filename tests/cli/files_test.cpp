// --files without the program: which file and value each line names (fed in pieces of every size), the
// cache of the named files' headers (read once while held, let go oldest first within its bounds, read
// again when named after that), and the answers a run gives against each file, its errors included.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/file_cache.h"
#include "cli/file_lines.h"
#include "cli/files_run.h"
#include "cli/printer.h"
#include "tests/support/json_line.h"
#include "tests/support/json_record.h"
#include "tests/support/parsed_headers.h"
#include "tests/support/pe_builder.h"
#include "tests/support/process_runner.h"

namespace {

// The filter's events as text: [PATH|VALUE] for a line that names a file's value (PATH... when cut),
// then the text; a passed-on line is its text alone; each line ends with "\n".
void RecordAnswer(void* context, const char* path, uint32_t pathLength, bool pathCut,
                  const ValueText& value) {
  // A cut path gets "..." and a cut value gets "+", so an expected text can tell a shortened path
  // or value from a whole one. 70 digits with 64 kept show as those 64 digits and then "+".
  std::string& out = *static_cast<std::string*>(context);
  out += "[" + std::string(path, pathLength) + (pathCut ? "..." : "") + "|" +
         std::string(value.text, value.length) + (value.cut ? "+" : "") + "]";
}
// A passed-on line leaves no mark of its own, so the missing bracket is what tells it from an
// answered line in the expected texts.
void RecordOther(void*) {}
// It appends because one line's text may come in several calls when the input is fed in pieces;
// how it was split then leaves no trace in the result. RunFiles uses it as the writer's output
// too.
void RecordText(void* context, const char* bytes, uint32_t length) {
  static_cast<std::string*>(context)->append(bytes, length);
}
// The end is written as "\n" whatever ended the line in the input: LF, CR LF or the end of the
// input.
void RecordEnd(void* context) {
  static_cast<std::string*>(context)->append("\n");
}

// Runs one filter over the whole input, so what it holds of an unfinished line or an open yara
// block must last from one call to the next. pieceSize must not be 0, or the loop would never
// advance.
std::string FilterInPieces(const std::string& input, size_t pieceSize) {
  std::string out;
  const FileLineEvents events = {&out, RecordAnswer, RecordOther, RecordText, RecordEnd};
  std::vector<FileLineFilter> filter(1);  // two 4 KiB buffers: not on the stack
  for (size_t at = 0; at < input.size(); at += pieceSize) {
    // The last piece takes what is left: 10 bytes in pieces of 7 go in as 7 and 3.
    const size_t size = std::min(pieceSize, input.size() - at);
    FilterFileLines(&filter[0], input.data() + at, static_cast<uint32_t>(size), events);
  }
  // Needed for input that stops inside a line: "a.exe:5:x" without a line end gets its closing
  // event here. A CR as the very last byte is settled here too, and the CR LF case expects it to
  // be dropped.
  EndFileLines(&filter[0], events);
  return out;
}

// Size 1 puts a call boundary between any two bytes, so inside "0x", CR LF and the separators as
// well; 1 << 20 is larger than any input below and hands it over in one call.
constexpr size_t kPieceSizes[] = {1, 2, 3, 7, 64, 1 << 20};

// The name only labels a failure; events is the text the Record functions must produce for the
// input.
struct FormCase {
  const char* name;
  std::string input;
  std::string events;
};

TEST(FileLines, EachFormNamesItsFileAndValue) {
  // Two bytes longer than the line start held. The path begins after "r ", so kLineStartCapacity -
  // 2 of its bytes are kept, which is the length the cut case expects.
  const std::string longRule = "r " + std::string(kLineStartCapacity, 'p');
  // With ":5:" after it the path comes to one byte less than the capacity, so both separators are
  // still found within the start held.
  const std::string longPath(kLineStartCapacity - 4, 'q');
  // Inputs with a NUL give their length, since a string built from a bare literal would end at the
  // NUL. The grep -Z literal is split after its \0 because \012 would be read as one escape, a
  // line feed.
  const std::vector<FormCase> cases = {
      {"grep -b, its rest after the second colon", "dir/a.exe:37022:N.o:12:x\n",
       "[dir/a.exe|37022]N.o:12:x\n"},
      {"grep -Z: a NUL ends the path",
       std::string("a:b c.exe\0"
                   "12:x\n",
                   15),
       "[a:b c.exe|12]x\n"},
      {"strings -f -t x: spaces, then the offset and one space", "s/b c.dll:    1a2b  text\n",
       "[s/b c.dll|1a2b] text\n"},
      {"a colon that starts no separator stays in the path", "C:\\x\\a:b.exe:   40 DOS\n",
       "[C:\\x\\a:b.exe|40]DOS\n"},
      {"a path that holds a separator is read short", "a:1:b.exe:2:x\n", "[a|1]b.exe:2:x\n"},
      {"a yara block: the rule line passed on, its match lines answered against its path",
       "rule_1 my dir/x.exe\n0x909e:$t: N\n0X1A:$u: M\n",
       "rule_1 my dir/x.exe\n[my dir/x.exe|0x909e]$t: N\n[my dir/x.exe|0X1A]$u: M\n"},
      {"any other line ends the block", "r a.exe\nplain\n0x10:$t: x\n", "r a.exe\nplain\n0x10:$t: x\n"},
      {"a grep line ends the block", "r a.exe\nb.exe:5:x\n0x10:$t: x\n", "r a.exe\n[b.exe|5]x\n0x10:$t: x\n"},
      {"a match line outside a block passes", "0x10:$t: x\n", "0x10:$t: x\n"},
      {"a file named 0x10 in grep's form", "r a.exe\n0x10:37:x\n", "r a.exe\n[0x10|37]x\n"},
      {"CR LF ends a line; a lone CR is a byte", "a.exe:5:x\r\nr b\rc\r\n0x1:$t\r",
       "[a.exe|5]x\nr b\rc\n[b\rc|0x1]$t\n"},
      {"no path, no rule: passed on", ":5:x\n5 a.exe\n\nr \n", ":5:x\n5 a.exe\n\nr \n"},
      {"a NUL in the path: passed on", std::string("a\0b:5:x\nr a\0b\n0x1:$t\n", 21),
       std::string("a\0b:5:x\nr a\0b\n0x1:$t\n", 21)},
      {"a value longer than kept is cut", "a.exe:" + std::string(70, '1') + ":x\n",
       "[a.exe|" + std::string(64, '1') + "+]x\n"},
      {"the last line needs no line end", "a.exe:5:x", "[a.exe|5]x\n"},
      {"a path that fills the line's start", longPath + ":5:x\n", "[" + longPath + "|5]x\n"},
      {"a rule line longer than the start held: its block's path is cut", longRule + "\n0x5:$t: x\n",
       longRule + "\n[" + longRule.substr(2, kLineStartCapacity - 2) + "...|0x5]$t: x\n"},
      {"a line longer than the start held with no form passes", std::string(5000, 'z') + ":5:x\n",
       std::string(5000, 'z') + ":5:x\n"},
  };
  for (const FormCase& c : cases) {
    for (size_t piece : kPieceSizes) {
      EXPECT_EQ(FilterInPieces(c.input, piece), c.events) << c.name << ", in pieces of " << piece;
    }
  }
}

// --- The cache.

// Serves the headers of fixtures by path and counts each file's reads; a path it has no fixture for
// cannot be opened.
struct CountingReader {
  // A test may replace a fixture between two lookups, which stands for the file changing on disk.
  std::map<std::string, std::vector<uint8_t>> files;
  std::map<std::string, int> reads;
};

// The loader the cache calls when it does not hold a path. The count goes up before the fixture is
// looked up, so a failed open counts as a read, and an empty reads map proves that no path was
// asked for.
void ReadCounted(void* context, CachedFile* file) {
  CountingReader* reader = static_cast<CountingReader*>(context);
  ++reader->reads[file->path];
  const auto found = reader->files.find(file->path);
  if (found == reader->files.end()) {
    // Without an open file the errno value carries the reason; ENOENT becomes the "cannot open"
    // error.
    JudgeFileRead(file, false, HeaderReadResult::ReadError, ENOENT);
    return;
  }
  const HeaderReadResult read =
      ReadFileHeadersAndNames(file, MemoryByteSource(found->second.data(), found->second.size()));
  JudgeFileRead(file, true, read, 0);
}

// Resizing works both ways: the default of 1 leaves just the sample's .a, while 1000 fills the
// table with copies of that section. The image base serves as a mark that tells one fixture, or
// one version of it, from another.
std::vector<uint8_t> FixtureWithBase(uint64_t imageBase, size_t sections = 1) {
  PeLayout layout = SampleLayout();
  layout.imageBase = imageBase;
  layout.sections.resize(sections, layout.sections[0]);
  return BuildPe(layout);
}

// Looking a file up also makes it the most recently named, so some tests call this for that effect
// and ignore the result. An unusable file fails the test and gives 0, as its headers are not to be
// read.
uint64_t BaseOf(FileCache* cache, const std::string& path, CountingReader* reader) {
  const CachedFile* file =
      FileNamed(cache, path.data(), static_cast<uint32_t>(path.size()), {reader, ReadCounted});
  EXPECT_TRUE(file->usable) << path;
  return file->usable ? file->headers.imageBase : 0;
}

TEST(FileCache, ReadsEachFileOnceWhileHeldInAnyOrder) {
  CountingReader reader;
  for (int i = 0; i < 5; ++i) {
    reader.files["f" + std::to_string(i)] = FixtureWithBase(0x10000000u * (i + 1));
  }
  FileCache cache;
  // Room for exactly the five files, so none is let go. The order below names each at least twice,
  // including one name twice in a row, and each repeat must be answered without a read.
  ASSERT_TRUE(StartFileCache(&cache, 5, kCachedFileBytes));
  const int order[] = {3, 0, 4, 4, 1, 3, 2, 0, 1, 2, 4, 3};
  for (int i : order) {
    EXPECT_EQ(BaseOf(&cache, "f" + std::to_string(i), &reader), 0x10000000u * (i + 1));
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(reader.reads["f" + std::to_string(i)], 1) << i;
  }
  EXPECT_EQ(cache.loads, 5u);
  FreeFileCache(&cache);
}

TEST(FileCache, LetsTheLeastRecentlyNamedGoAndReadsItAgainAsItIsThen) {
  CountingReader reader;
  for (int i = 0; i < 3; ++i) {
    reader.files["f" + std::to_string(i)] = FixtureWithBase(0x1000000u * (i + 1));
  }
  FileCache cache;
  ASSERT_TRUE(StartFileCache(&cache, 2, kCachedFileBytes));
  BaseOf(&cache, "f0", &reader);
  BaseOf(&cache, "f1", &reader);
  BaseOf(&cache, "f0", &reader);  // f1 is now the least recently named
  BaseOf(&cache, "f2", &reader);  // lets f1 go
  // Both fixtures change, but only f1 is out of the cache, so f0 must still give its old base and
  // f1 its new one.
  reader.files["f1"] = FixtureWithBase(0x77000000);
  reader.files["f0"] = FixtureWithBase(0x66000000);
  EXPECT_EQ(BaseOf(&cache, "f0", &reader), 0x1000000u) << "f0 is held: not read again";
  EXPECT_EQ(BaseOf(&cache, "f1", &reader), 0x77000000u) << "f1 was let go: read again, as it is now";
  EXPECT_EQ(reader.reads["f0"], 1);
  EXPECT_EQ(reader.reads["f1"], 2);
  // Round robin over one file more than the cache holds: every name is a read, every answer right.
  for (int round = 0; round < 3; ++round) {
    for (int i : {2, 0, 1}) {
      // The base depends on the round, so an answer kept from an earlier one would show: f2 has
      // 0x3000000 in round 0 and 0xD000000 in round 1.
      reader.files["f" + std::to_string(i)] = FixtureWithBase(0x1000000u * (10 * round + i + 1));
      EXPECT_EQ(BaseOf(&cache, "f" + std::to_string(i), &reader), 0x1000000u * (10 * round + i + 1));
    }
  }
  // One read before the rounds and one in each of the three.
  EXPECT_EQ(reader.reads["f2"], 4);
  FreeFileCache(&cache);
}

TEST(FileCache, KeepsItsTablesWithinItsBudgetOfBytes) {
  CountingReader reader;
  const size_t entries = 1000;  // 40000 bytes of table each
  for (int i = 0; i < 4; ++i) {
    reader.files["big" + std::to_string(i)] = FixtureWithBase(0x400000, entries);
  }
  // What one file holds, measured in a cache of its own: at least its table and its path (and the
  // table's indexes).
  FileCache alone;
  // A limit of 100 files is far above the four used, here and below, so the budget of bytes alone
  // decides what is let go.
  ASSERT_TRUE(StartFileCache(&alone, 100, kCachedFileBytes));
  BaseOf(&alone, "big0", &reader);
  const uint64_t oneFile = alone.bytes;
  FreeFileCache(&alone);
  // The measuring read of big0 must not count towards the reads checked below.
  reader.reads.clear();
  EXPECT_GE(oneFile, 40 * entries + 5);
  FileCache cache;
  // The names are equally long and the tables equally large, so each file takes the same bytes and
  // exactly three fit. The equality checked after the rounds rests on this.
  ASSERT_TRUE(StartFileCache(&cache, 100, 3 * oneFile));
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 4; ++i) {
      BaseOf(&cache, "big" + std::to_string(i), &reader);
      // Checked after every lookup, since the bound must hold while files come and go and not just
      // at the end.
      EXPECT_LE(cache.bytes, 3 * oneFile);
    }
  }
  EXPECT_EQ(cache.bytes, 3 * oneFile);
  EXPECT_EQ(reader.reads["big0"], 2) << "four files in room for three: each is let go before its turn";
  // big3 was named last in the second round, so this lookup must find it and leave its count at 2.
  BaseOf(&cache, "big3", &reader);
  EXPECT_EQ(reader.reads["big3"], 2) << "the newest is held";
  FreeFileCache(&cache);
}

// --- A run: each line's answer against its file, or its file's error.

std::string RunFiles(const std::string& input, const FileLoader& reader, bool json,
                     const char* base = nullptr, bool decimal = false) {
  // Connects the parts as a run does: the filter turns the input into events, the run finds each
  // line's file through the cache and the given loader, and the writer puts the answers into out.
  // Each call has a fresh cache, so files are read anew from one call to the next. A null base
  // means that no --base was given.
  std::string out;
  FileCache cache;
  EXPECT_TRUE(StartFileCache(&cache, kCachedFileCount, kCachedFileBytes));
  const Printer& printer = PrinterFor(json);
  LineWriter writer(printer, {nullptr, nullptr}, {&out, RecordText});
  // The run keeps pointers to the cache and the writer, so both must live until the last event has
  // been handled.
  FilesRun run = {
      Direction::OffsetToAddress, decimal, base, {false, false, false}, printer, &cache, reader, &writer, 0};
  std::vector<FileLineFilter> filter(1);
  const FileLineEvents events = FilesRunEvents(&run);
  FilterFileLines(&filter[0], input.data(), static_cast<uint32_t>(input.size()), events);
  EndFileLines(&filter[0], events);
  FreeFileCache(&cache);
  // Done before the "failed" line is added, because that line is not JSON.
  if (json) {
    for (const std::string& line : SplitLines(out)) {
      RecordJsonLine(line);
    }
  }
  // The count of failed lines joins the output, so one comparison checks both.
  return out + "failed " + std::to_string(run.failed) + "\n";
}

TEST(FilesRun, AnswersEachLineAgainstItsFileOrGivesTheFilesError) {
  CountingReader reader;
  reader.files["a b.exe"] = FixtureWithBase(0x400000);
  reader.files["plus.dll"] = BuildPe(Pe32PlusLayout());
  reader.files["text.txt"] = {'h', 'i'};
  // The first 0x100 bytes still hold both signatures but not the whole section table, which gives
  // the cut-short error and not the one for a file that is no PE image.
  std::vector<uint8_t> cut = FixtureWithBase(0x400000);
  cut.resize(0x100);
  reader.files["cut.exe"] = cut;
  // Four lines fail: those of missing.dll, text.txt and cut.exe, and the value of 70 digits. "zz"
  // is no value, so its line is passed on and not counted. For plus.dll, 401 lies 1 past the raw
  // start of .a at 400, hence 140000000 + 1000 + 1.
  const std::string input =
      "a b.exe:400:x\nr missing.dll\n0x1:$t: y\ntext.txt:    1 z\ncut.exe:1:w\nplain\nplus.dll:401:v\n"
      "a b.exe:zz:no\na b.exe:" +
      std::string(70, '4') + ":long\n";
  EXPECT_EQ(RunFiles(input, {&reader, ReadCounted}, false),
            "a\\x20b.exe 400 00401000 .a\tx\n"
            "r missing.dll\n"
            "missing.dll 0x1: cannot open: No such file or directory\t$t: y\n"
            "text.txt 1: not a PE file (no MZ signature at its start)\tz\n"
            "cut.exe 1: header cut short (the file ends before the end of its section table)\tw\n"
            "plain\n"
            "plus.dll 401 0000000140001001 .a\tv\n"
            "a b.exe:zz:no\n"
            "a\\x20b.exe " +
                std::string(64, '4') +
                "...: more than 8 hexadecimal digits\tlong\n"
                "failed 4\n");
  // Checked before the next run, whose new cache reads the file again and raises the count.
  EXPECT_EQ(reader.reads["a b.exe"], 1);
  // The base has 12 digits, too many for the PE32 image but fine for the PE32+ one, where 1025 is
  // 0x401 and gives 7FF612300000 + 1001. The last line has both a missing file and an overlong
  // value: the file's error is the one reported, with the value marked as cut.
  EXPECT_EQ(
      RunFiles("a b.exe:1024:x\nplus.dll:1025:v\nmissing.dll:" + std::string(70, '1') + ":y\n",
               {&reader, ReadCounted}, true, "0x7FF612300000", true),
      "{\"file\":\"a b.exe\",\"value\":\"1024\",\"error\":\"--base '0x7FF612300000': more than 8 hexadecimal "
      "digits (the addresses of a PE32 image)\",\"code\":\"base-too-long\",\"rest\":\"x\"}\n"
      "{\"file\":\"plus.dll\",\"value\":\"1025\",\"result\":\"00007FF612301001\",\"section\":0,\"name\":\"."
      "a\","
      "\"rest\":\"v\"}\n"
      "{\"file\":\"missing.dll\",\"value\":\"" +
          std::string(64, '1') +
          "\",\"cut\":true,\"error\":\"cannot "
          "open: No such file or directory\",\"code\":\"cannot-open\",\"rest\":\"y\"}\n"
          "failed 2\n");
}

// Every file error's code and reason, as JSON, through the run: what the reader says, and a path too long.
struct ErrorCase {
  // False with EISDIR still gives "cannot-read", so this flag alone does not choose between the
  // two codes; the errno value counts too.
  bool opened;
  HeaderReadResult read;
  int error;
  const char* code;
  const char* reason;
};

// Gives the scripted outcome for whatever path is asked. The case is only read here, which is why
// the caller may cast away its const to pass it as the context.
void ReadScripted(void* context, CachedFile* file) {
  const ErrorCase& c = *static_cast<const ErrorCase*>(context);
  JudgeFileRead(file, c.opened, c.read, c.error);
}

TEST(FilesRun, GivesEachFileErrorItsCode) {
  const ErrorCase cases[] = {
      {false, HeaderReadResult::ReadError, ENOENT, "cannot-open", "cannot open: No such file or directory"},
      {false, HeaderReadResult::ReadError, EISDIR, "cannot-read", "cannot read: Is a directory"},
      {true, HeaderReadResult::ReadError, EIO, "cannot-read", "cannot read: Input/output error"},
      {true, HeaderReadResult::NoMzSignature, 0, "not-pe", "not a PE file (no MZ signature at its start)"},
      {true, HeaderReadResult::NoPeSignature, 0, "not-pe", "not a PE file (no PE signature at e_lfanew)"},
      {true, HeaderReadResult::CutShort, 0, "cut-short",
       "header cut short (the file ends before the end of its section table)"},
      {true, HeaderReadResult::TablePast4GiB, 0, "table-past-4-gib",
       "section table past 4 GiB (e_lfanew + 24 + SizeOfOptionalHeader reaches 2^32)"},
      {true, HeaderReadResult::OutOfMemory, 0, "out-of-memory", "not enough memory for its headers"},
  };
  // Two lines name the same file, so the error must be given for each of them and both must count
  // as failed.
  for (const ErrorCase& c : cases) {
    const std::string out =
        RunFiles("f.exe:1:x\nf.exe:2:y\n", {const_cast<ErrorCase*>(&c), ReadScripted}, true);
    const std::vector<std::string> lines = SplitLines(out);
    // Two answers and the "failed" line; it has to stop the test on a mismatch because the lines
    // are indexed below.
    ASSERT_EQ(lines.size(), 3u) << out;
    for (int i = 0; i < 2; ++i) {
      std::map<std::string, JsonMember> object;
      ASSERT_TRUE(ParseJsonLine(lines[i], &object)) << lines[i];
      EXPECT_EQ(object["file"].text, "f.exe");
      EXPECT_EQ(object["code"].text, c.code);
#ifndef _WIN32
      EXPECT_EQ(object["error"].text, c.reason);  // the C library's words for errno differ on Windows
#endif
    }
    EXPECT_EQ(lines[2], "failed 2");
  }
  // A rule line too long to hold: its block's lines name no file that could be opened.
  CountingReader reader;
  const std::string rule = "r " + std::string(kLineStartCapacity, 'p');
  const std::string out = RunFiles(rule + "\n0x5:$t: x\n", {&reader, ReadCounted}, true);
  // Searched for and not compared whole, as the long path stands in the output before it.
  EXPECT_NE(out.find("\"code\":\"path-too-long\",\"rest\":\"$t: x\"}\nfailed 1\n"), std::string::npos) << out;
  EXPECT_TRUE(reader.reads.empty()) << "a cut path is never opened";
}

// --files takes DIRECTION alone: the files and values come from standard input.
TEST(FilesArguments, TakeDirectionAloneAndRefuseWhatTheyCannotUse) {
  struct ArgumentCase {
    std::vector<const char*> argv;
    const char* error;  // nullptr: accepted
  };
  // A second word is refused before the first is judged as a direction: "x.dll o2a" complains of
  // 'o2a', while 'x2y' alone is an unknown direction. Options may stand before or after DIRECTION.
  const ArgumentCase cases[] = {
      {{"p", "--files", "--json", "--decimal", "--base", "10000000", "a2o"}, nullptr},
      {{"p", "r2o", "--files"}, nullptr},
      {{"p", "--files"}, "--files: missing DIRECTION (o2a, a2o, o2r, r2o, a2r or r2a)"},
      {{"p", "--files", "x.dll", "o2a"},
       "--files takes no FILE or VALUE, but got 'o2a' (each input line names its file)"},
      {{"p", "--files", "o2a", "400"},
       "--files takes no FILE or VALUE, but got '400' (each input line names its file)"},
      {{"p", "--files", "sections"}, "--files answers values; sections lists the table of one FILE"},
      {{"p", "--files", "--lines", "o2a"},
       "--files reads standard input line by line itself; --lines is for one FILE"},
      {{"p", "--files", "x2y"}, "--files: unknown direction 'x2y' (o2a, a2o, o2r, r2o, a2r or r2a)"},
  };
  for (const ArgumentCase& c : cases) {
    // ParseArguments is not told how large this array is, so it gets one slot more than there are
    // arguments.
    std::vector<const char*> values(c.argv.size() + 1);
    const Arguments arguments = ParseArguments(static_cast<int>(c.argv.size()), c.argv.data(), values.data());
    if (c.error == nullptr) {
      EXPECT_EQ(arguments.action, Action::Convert) << arguments.error;
      EXPECT_TRUE(arguments.files);
      // The single word must be taken as DIRECTION and not as the FILE that comes first without
      // --files.
      EXPECT_EQ(arguments.file, nullptr);
    } else {
      EXPECT_EQ(arguments.action, Action::UsageError);
      EXPECT_STREQ(arguments.error, c.error);
    }
  }
}

}  // namespace
