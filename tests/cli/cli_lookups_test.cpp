// The real peoffset-cli with --structure, --exports and --mapped: on a fixture that holds every structure
// (a signed-looking file with its certificate table in the overlay, an import table and IAT, an export
// table with a forwarder and an ordinal-only export, COFF symbol and string tables), on its memory dump,
// and on Wine's builtins where they are installed; natively, and as the Windows exe under Wine.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "pe/exports.h"
#include "pe/pe_headers.h"
#include "pe/structure_place.h"
#include "tests/support/folder_test.h"
#include "tests/support/json_line.h"
#include "tests/support/pe_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_folder.h"
#include "tests/support/windows_path.h"

namespace {

const std::string kProgram = PEOFFSET_CLI_PATH;
const char kWineModules[] = "/usr/lib/i386-linux-gnu/wine/i386-windows/";

// A PE32 image whose SizeOfOptionalHeader (240) runs 16 bytes past its 16 data directories, so that
// those bytes are the optional header's alone; the section table at 188. .a [1000,2000) raw at 400
// (VirtualSize C10, so that only SectionAlignment rounds its loaded extent up to 2000),
// .b [2000,3000) raw at 1400 with a directory of each kind, .c [3000,5000) with 0x200 bytes of
// raw data at 2400; the certificate table in the overlay at 2600, the COFF symbols at 2700 and the
// string table after them at 2724.
constexpr uint32_t kCertificateAt = 0x2600;
constexpr uint32_t kExportRva = 0x2800;
PeLayout LookupsLayout() {
  PeLayout layout;
  layout.optionalHeaderSize = 240;
  layout.fileLength = 0x2700;
  layout.sizeOfHeaders = 0x400;
  layout.sizeOfImage = 0x5000;
  layout.sectionAlignment = 0x1000;
  layout.fileAlignment = 0x200;
  layout.sections = {
      {0x1000, 0xC10, 0x1000, 0x400},
      {0x2000, 0x1000, 0x1000, 0x1400},
      {0x3000, 0x2000, 0x200, 0x2400},
  };
  // Export (written below), import, resource, exception, certificate, base relocation, debug,
  // architecture, global pointer, TLS, load config, bound import, IAT, delay import, CLR.
  layout.directories = {
      {0, 0},         {0x2000, 0x28}, {0x2040, 0x10}, {0x2060, 0x10}, {kCertificateAt, 0x100}, {0x2080, 0x10},
      {0x20A0, 0x1C}, {0x20C0, 0x10}, {0x20E0, 0x10}, {0x2100, 0x18}, {0x2120, 0x40},          {0x2180, 0x10},
      {0x2200, 0x10}, {0x2220, 0x20}, {0x2240, 0x48}, {0, 0}};
  return layout;
}

// Ordinals from 1: #1 Alpha at 1000, #2 by ordinal only at 1100, #3 a forwarder named Beta, #4 Gamma at
// 1200, #5 a name of odd bytes at 1800.
const char kOddName[] = "Caf\xC3\xA9\\x";
ExportSpec LookupsExports() {
  ExportSpec spec;
  spec.functions = {{0x1000, ""}, {0x1100, ""}, {0, "OTHER.Beta"}, {0x1200, ""}, {0x1800, ""}};
  spec.names = {{"Alpha", 0}, {"Beta", 2}, {kOddName, 4}, {"Gamma", 3}};
  return spec;
}

std::vector<uint8_t> LookupsFile() {
  const PeLayout layout = LookupsLayout();
  std::vector<uint8_t> bytes = BuildPe(layout);
  const ExportDirectoryPlace place = PutExportDirectory(&bytes, layout, kExportRva, LookupsExports());
  PutLe32(&bytes, DataDirectoryOffset(layout, 0), place.rva);
  PutLe32(&bytes, DataDirectoryOffset(layout, 0) + 4, place.size);
  AddStringTable(&bytes, layout, 2, {"abc"});
  return bytes;
}

std::vector<uint8_t> LookupsDump() {
  const PeLayout layout = LookupsLayout();
  return LaidOutAsLoaded(LookupsFile(), layout.sizeOfHeaders, layout.sizeOfImage, layout.sections);
}

// The path of an installed file as the program under test opens it.
std::string ProgramPath(const std::string& path) {
#ifdef _WIN32
  return ToWindowsPath(path);
#else
  return path;
#endif
}

class Lookups : public FolderTest {};

// The last field of a plain line, after its last space.
std::string LastField(const std::string& line) {
  return line.substr(line.rfind(' ') + 1);
}

struct FieldCase {
  const char* value;
  const char* field;
};

// The plain field that a JSON answer's members stand for: the innermost structure as
// WORD[INDEX]+0xOFF (a directory by its name), or the export as NAME+0xOFF; or the word for none.
std::string FieldOfJson(std::map<std::string, JsonMember>& object, bool exports) {
  const std::string word = exports ? "export" : "structure";
  if (object.count(word) == 0) {
    return exports ? "no-export" : "no-structure";
  }
  std::string field = object[word].text;
  if (object.count("structure_index") != 0 && !exports) {
    const uint32_t index = static_cast<uint32_t>(object["structure_index"].number);
    field += "[" +
             (field == "data-directory" ? std::string(DataDirectoryName(index)) : std::to_string(index)) +
             "]";
  }
  const std::string offset = object[word + "_offset"].text;
  const size_t digits = offset.find_first_not_of('0');
  return field + "+0x" + (digits == std::string::npos ? "0" : offset.substr(digits));
}

// Runs one direction on values and expects each line's last field, one line per value; and the same
// with --json, whose members must say what the plain field says.
void ExpectLastFields(const std::vector<std::string>& options, const std::string& path, const char* direction,
                      const std::vector<FieldCase>& cases, const std::string& err = "") {
  std::vector<std::string> args = options;
  args.push_back(path);
  args.push_back(direction);
  for (const FieldCase& c : cases) {
    args.push_back(c.value);
  }
  const ProgramRun run = RunProgram(kProgram, args);
  ASSERT_TRUE(run.started) << kProgram;
  const std::vector<std::string> lines = SplitLines(run.out);
  ASSERT_EQ(lines.size(), cases.size()) << run.out;
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(LastField(lines[i]), cases[i].field) << direction << " " << lines[i];
  }
  EXPECT_EQ(run.err, err) << direction;

  const bool exports = options.back() == "--exports";
  args.insert(args.begin(), "--json");
  const std::vector<std::string> json = SplitLines(RunProgram(kProgram, args).out);
  ASSERT_EQ(json.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    std::map<std::string, JsonMember> object;
    ASSERT_TRUE(ParseJsonLine(json[i], &object)) << json[i];
    EXPECT_EQ(FieldOfJson(object, exports), cases[i].field) << json[i];
  }
}

// Every structure word that can be the innermost, each by the value that lies 4 bytes (or so) into it:
// the header parts by raw offset and by RVA, the directories by RVA and, through the rule, by raw
// offset, the certificate table and the COFF tables by raw offset alone.
TEST_F(Lookups, NamesTheInnermostStructureOfEveryKind) {
  const std::string path = Write("lookups.dll", LookupsFile());
  ExpectLastFields({"--structure"}, path, "o2r",
                   {
                       {"10", "dos-header+0x10"},
                       {"50", "dos-stub+0x10"},
                       {"82", "pe-signature+0x2"},
                       {"86", "file-header+0x2"},
                       {"9c", "optional-header-standard-fields+0x4"},
                       {"b8", "optional-header-windows-fields+0x4"},
                       {"104", "data-directory[import]+0x4"},
                       {"11C", "data-directory[certificate]+0x4"},
                       {"17c", "optional-header+0xE4"},
                       {"1e0", "section-header[2]+0x8"},
                       {"300", "no-structure"},
                       {"1404", "import-directory+0x4"},
                       {"1380", "no-structure"},
                       {"2610", "certificate-table+0x10"},
                       {"2705", "coff-symbol-table+0x5"},
                       {"2726", "coff-string-table+0x2"},
                       {"272c", "no-structure"},
                   });
  ExpectLastFields({"--structure"}, path, "r2o",
                   {
                       {"1e0", "section-header[2]+0x8"},
                       {"2804", "export-directory+0x4"},
                       {"2004", "import-directory+0x4"},
                       {"2044", "resource-directory+0x4"},
                       {"2064", "exception-directory+0x4"},
                       {"2084", "base-relocation-directory+0x4"},
                       {"20a4", "debug-directory+0x4"},
                       {"20c4", "architecture-directory+0x4"},
                       {"20e4", "global-pointer-directory+0x4"},
                       {"2104", "tls-directory+0x4"},
                       {"2124", "load-config-directory+0x4"},
                       {"2184", "bound-import-directory+0x4"},
                       {"2204", "import-address-table+0x4"},
                       {"2224", "delay-import-directory+0x4"},
                       {"2244", "clr-header+0x4"},
                       {"2610", "no-structure"},
                       {"zz", "no-structure"},
                   });
  // An address is its RVA; one below ImageBase lies in nothing.
  ExpectLastFields({"--structure"}, path, "a2o",
                   {{"402204", "import-address-table+0x4"}, {"3ff000", "no-structure"}});
}

// Where the rule helps no reading: a last entry whose raw data start at 0 and run over the whole file
// converts the header parts, the certificate table and the COFF tables, which still name themselves,
// and the directories lie in .c's uninitialised tail, where no RVA converts and each still names its
// directory.
TEST_F(Lookups, NamesStructuresWhereTheRuleDoesNotHelp) {
  PeLayout layout = LookupsLayout();
  layout.sections.push_back({0x10000, 0x3000, 0x3000, 0});
  layout.sizeOfImage = 0x13000;
  for (uint32_t i = 1; i < 15; ++i) {
    if (i != 4) {
      layout.directories[i].virtualAddress += 0x1200;
    }
  }
  std::vector<uint8_t> bytes = BuildPe(layout);
  AddStringTable(&bytes, layout, 2, {"abc"});
  const std::string path = Write("hostile.dll", bytes);
  ExpectLastFields({"--structure"}, path, "o2r",
                   {
                       {"50", "dos-stub+0x10"},
                       {"82", "pe-signature+0x2"},
                       {"86", "file-header+0x2"},
                       {"9c", "optional-header-standard-fields+0x4"},
                       {"104", "data-directory[import]+0x4"},
                       {"17c", "optional-header+0xE4"},
                       {"2610", "certificate-table+0x10"},
                       {"2705", "coff-symbol-table+0x5"},
                       {"2726", "coff-string-table+0x2"},
                   });
  ExpectLastFields({"--structure"}, path, "r2o",
                   {
                       {"3204", "import-directory+0x4"},
                       {"3244", "resource-directory+0x4"},
                       {"3284", "base-relocation-directory+0x4"},
                       {"32a4", "debug-directory+0x4"},
                       {"32c4", "architecture-directory+0x4"},
                       {"32e4", "global-pointer-directory+0x4"},
                       {"3304", "tls-directory+0x4"},
                       {"3324", "load-config-directory+0x4"},
                       {"3384", "bound-import-directory+0x4"},
                       {"3404", "import-address-table+0x4"},
                       {"3444", "clr-header+0x4"},
                   });
  const ProgramRun converted = RunProgram(kProgram, {"--structure", path, "o2r", "82"});
  EXPECT_EQ(converted.out, "82 00010082 .d pe-signature+0x2\n");
}

// JSON: the innermost structure's word, index and offset, then every structure that holds the value,
// innermost first; a value in none has an empty list.
TEST_F(Lookups, GivesEveryHoldingStructureInJson) {
  const std::string path = Write("lookups.dll", LookupsFile());
  const ProgramRun run =
      RunProgram(kProgram, {"--json", "--structure", path, "r2o", "1e0", "104", "2014", "1500"});
  const std::vector<std::string> lines = SplitLines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  EXPECT_EQ(lines[0],
            "{\"value\":\"1e0\",\"error\":\"no section holds this "
            "RVA\",\"code\":\"no-section\",\"where\":\"headers\","
            "\"structure\":\"section-header\",\"structure_index\":2,\"structure_offset\":\"00000008\","
            "\"structures\":[{\"structure\":\"section-header\",\"index\":2,\"offset\":\"00000008\"},"
            "{\"structure\":\"section-table\",\"offset\":\"00000058\"}]}");
  std::map<std::string, JsonMember> object;
  ASSERT_TRUE(ParseJsonLine(lines[1], &object)) << lines[1];
  EXPECT_EQ(object["structure"].text, "data-directory");
  EXPECT_EQ(object["structure_index"].number, 1);
  EXPECT_EQ(object["structures"].text,
            "[{\"structure\":\"data-directory\",\"index\":1,\"offset\":\"00000004\"},"
            "{\"structure\":\"optional-header\",\"offset\":\"0000006C\"}]");
  ASSERT_TRUE(ParseJsonLine(lines[2], &object)) << lines[2];
  EXPECT_EQ(object["result"].text, "00001414");
  EXPECT_EQ(object["structure"].text, "import-directory");
  EXPECT_EQ(object["structure_offset"].text, "00000014");
  EXPECT_EQ(object.count("structure_index"), 0u);
  EXPECT_EQ(lines[3],
            "{\"value\":\"1500\",\"result\":\"00000900\",\"section\":0,\"name\":\".a\",\"structures\":[]}");
}

// The export at or before an answer's RVA: never the forwarder, an ordinal-only one as #ORDINAL, a name of
// odd bytes escaped; none before the first export, past SizeOfImage, or for a raw offset that does not
// convert.
TEST_F(Lookups, NamesTheExportBeforeAnRva) {
  const std::string path = Write("lookups.dll", LookupsFile());
  ExpectLastFields({"--exports"}, path, "r2o",
                   {
                       {"fff", "no-export"},
                       {"1000", "Alpha+0x0"},
                       {"10ff", "Alpha+0xFF"},
                       {"1150", "#2+0x50"},
                       {"1300", "Gamma+0x100"},
                       {"1800", "Caf\\xC3\\xA9\\\\x+0x0"},
                       {"2840", "Caf\\xC3\\xA9\\\\x+0x1040"},
                       {"4fff", "Caf\\xC3\\xA9\\\\x+0x37FF"},
                       {"5000", "no-export"},
                       {"zz", "no-export"},
                   });
  ExpectLastFields({"--exports"}, path, "o2a", {{"400", "Alpha+0x0"}, {"2610", "no-export"}});
  // With both, the structure comes first.
  const ProgramRun both = RunProgram(kProgram, {"--structure", "--exports", path, "a2o", "402804"});
  EXPECT_EQ(both.out, "402804 00001C04 .b export-directory+0x4 Caf\\xC3\\xA9\\\\x+0x1004\n");
  const ProgramRun json = RunProgram(kProgram, {"--json", "--exports", path, "r2o", "1150", "1801", "fff"});
  EXPECT_EQ(json.out,
            "{\"value\":\"1150\",\"result\":\"00000550\",\"section\":0,\"name\":\".a\",\"export\":\"#2\","
            "\"export_ordinal\":2,\"export_offset\":\"00000050\"}\n"
            "{\"value\":\"1801\",\"result\":\"00000C01\",\"section\":0,\"name\":\".a\","
            "\"export\":\"Caf\\\\xC3\\\\xA9\\\\\\\\x\",\"export_ordinal\":5,\"export_offset\":\"00000001\"}\n"
            "{\"value\":\"fff\",\"error\":\"no section holds this "
            "RVA\",\"code\":\"no-section\",\"where\":\"gap\"}\n");
}

// A name past the 256 bytes read is shown cut, with "...", and JSON says so.
TEST_F(Lookups, ShowsANameLongerThanTheLimitCut) {
  PeLayout layout = LookupsLayout();
  std::vector<uint8_t> bytes = BuildPe(layout);
  ExportSpec spec;
  spec.functions = {{0x1000, ""}};
  spec.names = {{std::string(300, 'n'), 0}};
  const ExportDirectoryPlace place = PutExportDirectory(&bytes, layout, kExportRva, spec);
  PutLe32(&bytes, DataDirectoryOffset(layout, 0), place.rva);
  PutLe32(&bytes, DataDirectoryOffset(layout, 0) + 4, place.size);
  const std::string path = Write("long.dll", bytes);
  const std::string cut = std::string(256, 'n') + "...";
  EXPECT_EQ(RunProgram(kProgram, {"--exports", path, "r2o", "1010"}).out,
            "1010 00000410 .a " + cut + "+0x10\n");
  const ProgramRun failed = RunProgram(kProgram, {"--json", "--exports", path, "r2o", "3300"});
  EXPECT_EQ(failed.out.substr(failed.out.find("\"export\"")),
            "\"export\":\"" + cut +
                "\",\"export_cut\":true,\"export_ordinal\":1,\"export_offset\":\"00002300\"}\n");
  EXPECT_EQ(RunProgram(kProgram, {"--json", "--exports", path, "r2o", "1010"}).out,
            "{\"value\":\"1010\",\"result\":\"00000410\",\"section\":0,\"name\":\".a\",\"export\":\"" + cut +
                "\",\"export_cut\":true,\"export_ordinal\":1,\"export_offset\":\"00000010\"}\n");
}

// A directory that cannot be read gives one note with its word, and no answer names an export.
TEST_F(Lookups, SaysOnceWhyNoAnswerNamesAnExport) {
  std::vector<uint8_t> broken = LookupsFile();
  const uint32_t directory = 0x1400 + (kExportRva - 0x2000);
  PutLe32(&broken, directory + 20, 0x7FFFFFFF);  // NumberOfFunctions
  const std::vector<uint8_t> sample = BuildPe(SampleLayout());
  struct {
    std::string path;
    std::string note;
  } cases[] = {
      {Write("broken.dll", broken), "the export directory is broken (too-many-functions)"},
      {Write("none.dll", sample), "the image has no export directory (no-export-directory)"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunProgram(kProgram, {"--exports", c.path, "o2a", "400", "401"});
    const std::vector<std::string> lines = SplitLines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(LastField(lines[0]), "no-export");
    EXPECT_EQ(LastField(lines[1]), "no-export");
    EXPECT_EQ(run.err,
              "peoffset-cli: " + c.path + ": --exports: " + c.note + "; no answer names an export\n");
    EXPECT_EQ(run.exitStatus, 0);
  }
}

#ifndef _WIN32
// From a FILE that cannot seek, the export directory, which lies behind the headers' end, cannot be read.
TEST_F(Lookups, ReadsNoExportFromAPipe) {
  const std::string path = Write("lookups.dll", LookupsFile());
  const ProgramRun run = RunProgram(
      "/bin/sh",
      {"-c", "cat \"$1\" | \"$2\" --exports --structure /dev/stdin r2o 1000 2004", "sh", path, kProgram});
  EXPECT_EQ(run.out,
            "1000 00000400 .a no-structure no-export\n2004 00001404 .b import-directory+0x4 no-export\n");
  EXPECT_EQ(
      run.err,
      "peoffset-cli: /dev/stdin: --exports: the export directory cannot be read from a file that cannot seek "
      "(cannot-seek); no answer names an export\n");
}
#endif

// A memory dump: read as on disk, one warning names --mapped and the answers stay the rule's; with
// --mapped an offset is its RVA, each section spans its loaded extent, and the export table and the
// structures are read there. The file itself gives no warning.
TEST_F(Lookups, ReadsAMemoryDumpAtItsRvas) {
  const std::string dump = Write("dump.bin", LookupsDump());
  const std::string file = Write("lookups.dll", LookupsFile());
  const ProgramRun asFile = RunProgram(kProgram, {dump, "o2r", "400", "2014"});
  EXPECT_EQ(asFile.out, "400 00001000 .a\n2014 00002C14 .b\n");
  EXPECT_EQ(asFile.err,
            "peoffset-cli: " + dump +
                ": warning: laid out as the loader maps it (a memory dump?): the file is SizeOfImage "
                "long and the raw data end before it; the answers read it as on disk, --mapped reads "
                "it as mapped\n");
  EXPECT_EQ(RunProgram(kProgram, {file, "o2r", "400"}).err, "");
  EXPECT_EQ(RunProgram(kProgram, {"--mapped", dump, "o2r", "400"}).err, "");

  const std::vector<std::string> mapped = {"--mapped", "--structure", "--exports"};
  auto lines = [&](const char* direction, const std::vector<std::string>& values) {
    std::vector<std::string> args = mapped;
    args.push_back(dump);
    args.push_back(direction);
    args.insert(args.end(), values.begin(), values.end());
    const ProgramRun run = RunProgram(kProgram, args);
    EXPECT_EQ(run.err, "");
    return SplitLines(run.out);
  };
  EXPECT_EQ(lines("o2r", {"0", "1e0", "400", "1000", "1f00", "2014", "3100", "4fff", "5000"}),
            (std::vector<std::string>{
                "0: no section holds this raw offset (headers) dos-header+0x0 no-export",
                "1e0: no section holds this raw offset (headers) section-header[2]+0x8 no-export",
                "400: no section holds this raw offset (headers) no-structure no-export",
                "1000 00001000 .a no-structure Alpha+0x0",
                "1f00 00001F00 .a no-structure Caf\\xC3\\xA9\\\\x+0x700",
                "2014 00002014 .b import-directory+0x14 Caf\\xC3\\xA9\\\\x+0x814",
                "3100 00003100 .c no-structure Caf\\xC3\\xA9\\\\x+0x1900",
                "4fff 00004FFF .c no-structure Caf\\xC3\\xA9\\\\x+0x37FF",
                "5000: no section holds this raw offset (past-end-of-file) no-structure no-export",
            }));
  EXPECT_EQ(lines("o2a", {"1150"}), (std::vector<std::string>{"1150 00401150 .a no-structure #2+0x50"}));
  EXPECT_EQ(lines("r2o", {"1000", "3100", "2610"}),
            (std::vector<std::string>{"1000 00001000 .a no-structure Alpha+0x0",
                                      "3100 00003100 .c no-structure Caf\\xC3\\xA9\\\\x+0x1900",
                                      "2610 00002610 .b no-structure Caf\\xC3\\xA9\\\\x+0xE10"}));
  EXPECT_EQ(lines("a2o", {"401200"}),
            (std::vector<std::string>{"401200 00001200 .a no-structure Gamma+0x0"}));
}

// Wine's builtins: every export that the PE reader reads is named at its own RVA, the export directory at
// its start, and neither the warning nor a note shows.
TEST_F(Lookups, NamesTheExportsOfWineBuiltins) {
  for (const char* module : {"kernel32.dll", "user32.dll"}) {
    const std::string native = std::string(kWineModules) + module;
    const std::string path = ProgramPath(native);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
      GTEST_SKIP() << native << " is not installed (Debian's wine32)";
    }
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(file)) != EOF;) {
      bytes.push_back(static_cast<uint8_t>(c));
    }
    std::fclose(file);
    const ByteSource source = MemoryByteSource(bytes.data(), bytes.size());
    PeHeaders headers;
    ASSERT_EQ(ReadPeHeaders(source, &headers), HeaderReadResult::Whole);
    ExportTable table;
    ASSERT_EQ(ReadExportTable(source, headers, FileLayout::OnDisk, headers.directories[0].virtualAddress,
                              headers.directories[0].size, &table),
              ExportReadResult::Read)
        << module;
    std::vector<std::string> args = {"--structure", "--exports", path, "r2o"};
    std::vector<std::string> fields;
    char value[16];
    std::snprintf(value, sizeof value, "%X", headers.directories[0].virtualAddress);
    args.push_back(value);
    fields.push_back("export-directory+0x0");
    for (uint32_t i = 0; i < table.count; ++i) {
      const ExportEntry& entry = table.entries[i];
      std::snprintf(value, sizeof value, "%X", entry.rva);
      args.push_back(value);
      // Wine's names are plain identifiers, shown as they are.
      fields.push_back(entry.nameLength == 0
                           ? "#" + std::to_string(entry.ordinal) + "+0x0"
                           : std::string(table.directory + entry.nameAt,
                                         table.directory + entry.nameAt + entry.nameLength) +
                                 "+0x0");
    }
    FreeExportTable(&table);
    FreePeHeaders(&headers);
    const ProgramRun run = RunProgram(kProgram, args);
    const std::vector<std::string> lines = SplitLines(run.out);
    ASSERT_EQ(lines.size(), fields.size()) << module;
    EXPECT_EQ(lines[0].substr(lines[0].rfind(' ', lines[0].rfind(' ') - 1) + 1, 20), fields[0]) << lines[0];
    for (size_t i = 1; i < lines.size(); ++i) {
      EXPECT_EQ(LastField(lines[i]), fields[i]) << module << " " << lines[i];
    }
    EXPECT_GT(fields.size(), 100u) << module;
    EXPECT_EQ(run.err, "") << module;
  }
}

}  // namespace
