// The companion's words (cli/words.h) against its documents, as a reader finds them: each word is a bold
// .TP item in its section of the manual page (cli/peoffset-cli.1), in the summary of --help where that
// lists its kind, and in the usage of the READMEs' companion section; and nothing is described there that
// the program does not take or print. The --lines rule's sentences of the manual page are held as well,
// each beside input lines that the real program answers as the sentence says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/header_messages.h"
#include "cli/words.h"
#include "pe/structure_place.h"
#include "tests/support/pe_builder.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_folder.h"

namespace {

using Words = std::vector<std::string>;

const std::string kManPage = "cli/peoffset-cli.1";
const std::string kReadmes[] = {"README.md", "README.zh-CN.md"};

std::string ReadSource(const std::string& relative) {
  std::ifstream file(std::string(PEOFFSET_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_TRUE(file.good() || file.eof()) << "cannot read " << relative;
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// Runs of white space as one space, none at either end.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!out.empty() && out.back() != ' ') {
        out += ' ';
      }
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') {
    out.pop_back();
  }
  return out;
}

std::string Joined(const Words& words) {
  std::string out;
  for (const std::string& word : words) {
    out += (out.empty() ? "" : ", ") + word;
  }
  return out;
}

// The words found where expected ones are described: each missing one and each one the program does not
// have is named; with neither, the order must be the table's.
void ExpectSameWords(const std::string& where, const std::string& kind, const Words& expected,
                     const Words& found, bool ordered = true) {
  for (const std::string& word : expected) {
    if (std::find(found.begin(), found.end(), word) == found.end()) {
      ADD_FAILURE() << where << " does not describe the " << kind << " '" << word << "'";
    }
  }
  for (const std::string& word : found) {
    if (std::find(expected.begin(), expected.end(), word) == expected.end()) {
      ADD_FAILURE() << where << " describes '" << word << "', which is no " << kind << " of the program";
    }
  }
  if (ordered && std::set<std::string>(expected.begin(), expected.end()) ==
                     std::set<std::string>(found.begin(), found.end())) {
    EXPECT_EQ(Joined(found), Joined(expected))
        << where << " lists the words (" << kind << ") in another order than the program's table";
  }
}

// --- The words of the tables, as the documents write them.

Words OptionNames() {
  Words names;
  for (const OptionWord& option : kOptionWords) {
    names.push_back(option.name);
    if (option.shortName != nullptr) {
      names.push_back(option.shortName);
    }
  }
  return names;
}

// Each option's forms as the manual page tags it: "--base ADDR", "--base=ADDR"; "--help", "-h".
Words ManOptionForms(const OptionWord& option) {
  if (option.argument != nullptr) {
    return {std::string(option.name) + " " + option.argument,
            std::string(option.name) + "=" + option.argument};
  }
  return option.shortName != nullptr ? Words{option.name, option.shortName} : Words{option.name};
}

// The same as --help tags it: "--base ADDR"; "-h, --help".
Words HelpOptionForms(const OptionWord& option) {
  if (option.argument != nullptr) {
    return {std::string(option.name) + " " + option.argument};
  }
  return option.shortName != nullptr ? Words{option.shortName, option.name} : Words{option.name};
}

Words DirectionsAndActions() {
  Words words;
  for (const DirectionWord& direction : kDirectionWords) {
    words.push_back(direction.word);
  }
  words.push_back(kSectionsAction);
  return words;
}

template <size_t N>
Words WordsOf(const char* const (&texts)[N]) {
  return Words(texts, texts + N);
}

Words PlaceWords() {
  Words words;
  for (const PlaceWord& place : kPlaceWords) {
    words.push_back(place.word);
  }
  return words;
}

Words ErrorCodes() {
  Words words;
  for (const ErrorCodeWord& code : kErrorCodeWords) {
    words.push_back(code.code);
  }
  return words;
}

Words ExitStatuses() {
  Words words;
  for (const int status : kExitStatuses) {
    words.push_back(std::to_string(status));
  }
  return words;
}

Words Letters() {
  Words words;
  for (const CharacteristicsLetter& letter : kCharacteristicsLetters) {
    words.push_back(std::string(1, letter.letter));
  }
  return words;
}

// The reasons a file's headers cannot be used, as the program prints them.
Words HeaderReasons() {
  Words words;
  for (const HeaderReadResult result :
       {HeaderReadResult::NoMzSignature, HeaderReadResult::NoPeSignature, HeaderReadResult::CutShort,
        HeaderReadResult::TablePast4GiB, HeaderReadResult::OutOfMemory}) {
    words.push_back(HeaderReadText(result));
  }
  return words;
}

bool IsWordByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
}

// Option-like tokens of a text: "--json", "-h", "--" (before a blank or punctuation), not a lone "-" nor
// the hyphens inside a word ("peoffset-cli").
// The options of the tools whose output --files reads, where the text names them after the tool
// ("grep -b", "strings -f -t x"): they are not the program's.
std::string WithoutToolOptions(const std::string& text) {
  static const std::regex kToolOptions(R"(\b(grep|yara|strings)((\s+-[A-Za-z]+)(\s+[a-z]\b)?)+)");
  return std::regex_replace(text, kToolOptions, "$1");
}

Words OptionTokens(const std::string& input) {
  const std::string text = WithoutToolOptions(input);
  Words tokens;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '-' || (i > 0 && (IsWordByte(text[i - 1]) || text[i - 1] == '\\'))) {
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] == '-') {
      ++end;
    }
    const size_t dashes = end - i;
    while (end < text.size() && IsWordByte(text[end])) {
      ++end;
    }
    if (dashes <= 2 && end - i > 1) {
      tokens.push_back(text.substr(i, end - i));
    }
    i = end;
  }
  return tokens;
}

bool HasWord(const std::string& text, const std::string& word) {
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool startsWord = at == 0 || !IsWordByte(text[at - 1]);
    const bool endsWord = at + word.size() == text.size() || !IsWordByte(text[at + word.size()]);
    if (startsWord && endsWord) {
      return true;
    }
  }
  return false;
}

// --- The manual page, read as groff shows it: its sections, their .TP lists and their text.

// A roff text's characters: escapes as they print, font changes dropped; joinNext when it ends in \c.
std::string Unescape(const std::string& roff, bool* joinNext = nullptr) {
  std::string out;
  bool join = false;
  for (size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] != '\\' || i + 1 == roff.size()) {
      out += roff[i];
      continue;
    }
    const char e = roff[++i];
    if (e == '"') {
      break;  // a comment to the line's end
    } else if (e == 'f' && i + 1 < roff.size()) {
      ++i;
    } else if (e == '(' && i + 2 < roff.size()) {
      const std::string name = roff.substr(i + 1, 2);
      i += 2;
      out += name == "aq" ? "'" : name == "bu" ? "*" : name == "mu" ? "x" : name == "dq" ? "\"" : "?";
    } else if (e == 'e' || e == '\\') {
      out += '\\';
    } else if (e == 'c') {
      join = true;
    } else if (e != '&') {
      out += e;  // "\-" and "\ " among them
    }
  }
  if (joinNext != nullptr) {
    *joinNext = join;
  }
  return out;
}

// A request's arguments, split at blanks outside double quotes.
Words RequestArguments(const std::string& rest) {
  Words arguments;
  std::string argument;
  bool quoted = false;
  bool any = false;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '\\' && i + 1 < rest.size()) {
      argument += rest.substr(i++, 2);
      any = true;
    } else if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) {
        arguments.push_back(argument);
      }
      argument.clear();
      any = false;
    } else {
      argument += c;
      any = true;
    }
  }
  if (any) {
    arguments.push_back(argument);
  }
  return arguments;
}

struct ManItem {
  Words tags;
  bool bold = true;  // every tag is set in bold (.B, .BI, .BR)
  std::string body;
};

struct ManSection {
  std::string name;
  std::vector<std::vector<ManItem>> lists;  // each run of .TP items between paragraphs
  std::string text;                         // all of it as groff prints it, white space squeezed
};

std::vector<ManSection> ReadManPage(const std::string& page) {
  std::vector<ManSection> sections;
  bool inList = false;
  bool awaitingTag = false;
  bool join = false;
  const auto add = [&](const std::string& text, bool bold) {
    if (sections.empty()) {
      return;
    }
    ManSection& section = sections.back();
    if (awaitingTag) {
      ManItem& item = section.lists.back().back();
      item.tags.push_back(Squeezed(text));
      item.bold = item.bold && bold;
      awaitingTag = false;
    } else if (inList) {
      section.lists.back().back().body += (join ? "" : " ") + text;
    }
    section.text += (join ? "" : " ") + text;
  };
  for (const std::string& line : Lines(page)) {
    if (line.rfind(".\\\"", 0) == 0) {
      continue;
    }
    bool joinNext = false;
    if (line.empty() || (line[0] != '.' && line[0] != '\'')) {
      add(Unescape(line, &joinNext), false);
      join = joinNext;
      continue;
    }
    const size_t space = line.find(' ');
    const std::string request = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
    const Words arguments = RequestArguments(space == std::string::npos ? "" : line.substr(space + 1));
    if (request == "SH") {
      std::string name;
      for (const std::string& argument : arguments) {
        name += (name.empty() ? "" : " ") + Unescape(argument);
      }
      sections.push_back({name, {}, ""});
      inList = awaitingTag = join = false;
    } else if (request == "TP" && !sections.empty()) {
      if (!inList) {
        sections.back().lists.emplace_back();
      }
      sections.back().lists.back().emplace_back();
      inList = awaitingTag = true;
      join = false;
    } else if (request == "TQ" && inList) {
      awaitingTag = true;
      join = false;
    } else if (request == "B" || request == "I" || request == "SM") {
      std::string text;
      for (const std::string& argument : arguments) {
        text += (text.empty() ? "" : " ") + Unescape(argument, &joinNext);
      }
      add(text, request == "B");
      join = joinNext;
    } else if (request.size() == 2 && std::string("BIR").find(request[0]) != std::string::npos &&
               std::string("BIR").find(request[1]) != std::string::npos) {
      std::string text;
      for (const std::string& argument : arguments) {
        text += Unescape(argument, &joinNext);
      }
      add(text, request[0] == 'B');
      join = joinNext;
    } else if (request == "PP" || request == "P" || request == "LP" || request == "IP" || request == "SS" ||
               request == "RS" || request == "EX") {
      inList = awaitingTag = join = false;
      if (!sections.empty()) {
        sections.back().text += "\n";
      }
    }
  }
  for (ManSection& section : sections) {
    section.text = Squeezed(section.text);
  }
  return sections;
}

const ManSection* FindSection(const std::vector<ManSection>& sections, const std::string& name) {
  for (const ManSection& section : sections) {
    if (section.name == name) {
      return &section;
    }
  }
  ADD_FAILURE() << kManPage << " has no section " << name;
  return nullptr;
}

Words TagsOf(const std::vector<ManItem>& list) {
  Words tags;
  for (const ManItem& item : list) {
    tags.insert(tags.end(), item.tags.begin(), item.tags.end());
  }
  return tags;
}

// The tags of a section's lists, the lists by number (from 1); a missing list is no tags.
Words ListTags(const ManSection& section, size_t list) {
  if (list > section.lists.size()) {
    ADD_FAILURE() << kManPage << ": " << section.name << " has no list " << list << " of .TP items";
    return {};
  }
  return TagsOf(section.lists[list - 1]);
}

// Each word of tags, a tag that names several at once ("export-directory, import-directory") split.
Words EachWord(const Words& tags) {
  Words words;
  for (const std::string& tag : tags) {
    size_t start = 0;
    for (size_t comma; (comma = tag.find(", ", start)) != std::string::npos; start = comma + 2) {
      words.push_back(tag.substr(start, comma - start));
    }
    words.push_back(tag.substr(start));
  }
  return words;
}

// The words of --structure, as the PE reader gives each kind of structure.
Words StructureWords() {
  Words words;
  for (uint32_t kind = 0; kind < kStructureKindCount; ++kind) {
    words.push_back(StructureWord(static_cast<StructureKind>(kind)));
  }
  return words;
}

Words Distinct(const Words& words) {
  const std::set<std::string> distinct(words.begin(), words.end());
  return Words(distinct.begin(), distinct.end());
}

Words Without(Words words, const Words& left) {
  words.erase(std::remove_if(
                  words.begin(), words.end(),
                  [&](const std::string& w) { return std::find(left.begin(), left.end(), w) != left.end(); }),
              words.end());
  return words;
}

class Documents : public ::testing::Test {
 protected:
  void SetUp() override {
    man = ReadManPage(ReadSource(kManPage));
    const ProgramRun run = RunProgram(PEOFFSET_CLI_PATH, {"--help"});
    ASSERT_TRUE(run.started);
    help = run.out;
  }
  std::string Where(const std::string& section, size_t list = 0) const {
    return kManPage + " (" + section + (list > 0 ? ", list " + std::to_string(list) : "") + ")";
  }
  std::vector<ManSection> man;
  std::string help;
};

// Every option of the table is one .TP item of OPTIONS with each of its forms as a bold tag, every
// direction and the action one of DIRECTIONS; the synopsis names each.
TEST_F(Documents, TheManualPageDescribesEveryOptionAndDirectionAndNoOther) {
  const ManSection* options = FindSection(man, "OPTIONS");
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(options->lists.size(), 1u) << Where("OPTIONS") << " has not one list of .TP items";
  std::vector<Words> expectedItems;
  Words expectedTags;
  for (const OptionWord& option : kOptionWords) {
    expectedItems.push_back(ManOptionForms(option));
    const Words forms = ManOptionForms(option);
    expectedTags.insert(expectedTags.end(), forms.begin(), forms.end());
  }
  ExpectSameWords(Where("OPTIONS"), "option", expectedTags, TagsOf(options->lists[0]));
  for (const ManItem& item : options->lists[0]) {
    EXPECT_TRUE(std::find(expectedItems.begin(), expectedItems.end(), item.tags) != expectedItems.end())
        << Where("OPTIONS") << ": the item " << Joined(item.tags) << " is not one option's forms";
  }
  const ManSection* directions = FindSection(man, "DIRECTIONS");
  ASSERT_NE(directions, nullptr);
  ExpectSameWords(Where("DIRECTIONS"), "direction", DirectionsAndActions(), ListTags(*directions, 1));

  const ManSection* synopsis = FindSection(man, "SYNOPSIS");
  ASSERT_NE(synopsis, nullptr);
  ExpectSameWords(Where("SYNOPSIS"), "option", OptionNames(), Distinct(OptionTokens(synopsis->text)), false);
  EXPECT_TRUE(HasWord(synopsis->text, kSectionsAction))
      << Where("SYNOPSIS") << " does not name " << kSectionsAction;
}

// The places, the codes, the keys of each object kind and the exit statuses, each a bold item of its
// section, in the order of the table (the order in which places are tested and keys are written).
TEST_F(Documents, TheManualPageDescribesEveryWordTheProgramPrintsAndNoOther) {
  struct SectionWords {
    const char* section;
    size_t list;
    const char* kind;
    Words words;
  };
  Words answerKeys = WordsOf(kAnswerKeys);
  const Words lineKeys = WordsOf(kLineKeys);
  answerKeys.insert(answerKeys.end(), lineKeys.begin(), lineKeys.end());
  const SectionWords expected[] = {
      {"WHERE A VALUE LIES", 1, "place word", PlaceWords()},
      {"ERROR CODES", 1, "error code", ErrorCodes()},
      {"ERROR CODES", 2, "code of a --files line whose file cannot be used", WordsOf(kFileCodeWords)},
      {"JSON", 1, "key of an answer or a line", answerKeys},
      {"JSON", 2, "key of the image's object", WordsOf(kImageKeys)},
      {"JSON", 3, "key of an entry's object", WordsOf(kEntryKeys)},
      {"EXIT STATUS", 1, "exit status", ExitStatuses()},
      {"THE SECTION LISTING", 1, "column", WordsOf(kListingColumnHeadings)},
      {"THE SECTION LISTING", 2, "characteristics letter", Letters()},
      {"THE SECTION LISTING", 3, "note", WordsOf(kListingNoteWords)},
      {"DIAGNOSTICS", 1, "reason a file cannot be used", HeaderReasons()},
  };
  const ManSection* structures = FindSection(man, "STRUCTURES");
  ASSERT_NE(structures, nullptr) << kManPage << " has no section STRUCTURES";
  // The page lists them as a reader meets them; the reader's table is in the order of its kinds.
  ExpectSameWords(Where("STRUCTURES", 1), "structure word", StructureWords(),
                  EachWord(ListTags(*structures, 1)), false);
  for (const SectionWords& words : expected) {
    const ManSection* section = FindSection(man, words.section);
    if (section != nullptr) {
      ExpectSameWords(Where(words.section, words.list), words.kind, words.words,
                      ListTags(*section, words.list));
    }
  }
  // Each letter's item names its flag and bit.
  const ManSection* listing = FindSection(man, "THE SECTION LISTING");
  ASSERT_NE(listing, nullptr);
  ASSERT_GE(listing->lists.size(), 2u);
  for (const CharacteristicsLetter& letter : kCharacteristicsLetters) {
    char meaning[64];
    std::snprintf(meaning, sizeof meaning, "%s, 0x%08" PRIX32, letter.flag, letter.bit);
    bool found = false;
    for (const ManItem& item : listing->lists[1]) {
      if (item.tags == Words{std::string(1, letter.letter)}) {
        found = true;
        EXPECT_EQ(Squeezed(item.body), meaning)
            << Where("THE SECTION LISTING", 2) << ": the letter " << letter.letter;
      }
    }
    EXPECT_TRUE(found) << Where("THE SECTION LISTING", 2) << " has no item for the letter " << letter.letter;
  }
}

// Every item of a word list is set in bold and says something, and no section but those checked above
// holds a list of bold words, so that a new kind of word cannot go unchecked.
TEST_F(Documents, TheManualPageListsWordsOnlyInTheSectionsChecked) {
  const std::set<std::string> checked = {
      "OPTIONS",     "DIRECTIONS", "WHERE A VALUE LIES",  "ERROR CODES", "JSON",
      "EXIT STATUS", "STRUCTURES", "THE SECTION LISTING", "DIAGNOSTICS"};
  for (const ManSection& section : man) {
    for (const std::vector<ManItem>& list : section.lists) {
      for (const ManItem& item : list) {
        if (checked.count(section.name) > 0) {
          EXPECT_TRUE(item.bold) << Where(section.name) << ": the item " << Joined(item.tags)
                                 << " is not in bold";
        } else {
          EXPECT_FALSE(item.bold) << Where(section.name) << " lists the word " << Joined(item.tags)
                                  << ", which no table of the program holds";
        }
      }
    }
  }
}

// --help, the summary: its Options and DIRECTION lists are the table's, every option it names anywhere
// is one, and it names every place word, answer key, letter and exit status.
TEST_F(Documents, HelpSummarisesEveryOptionAndDirectionAndNoOther) {
  const auto listItems = [&](const std::string& heading) {
    std::vector<Words> items;
    bool in = false;
    for (const std::string& line : Lines(help)) {
      if (line == heading) {
        in = true;
      } else if (in && line.empty()) {
        break;
      } else if (in && line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' ') {
        const size_t gap = line.find("  ", 2);
        std::string tag = line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2);
        Words tags;
        for (size_t comma; (comma = tag.find(", ")) != std::string::npos; tag.erase(0, comma + 2)) {
          tags.push_back(tag.substr(0, comma));
        }
        tags.push_back(tag);
        items.push_back(tags);
      }
    }
    EXPECT_FALSE(items.empty()) << "--help has no list under '" << heading << "'";
    return items;
  };
  Words expectedTags;
  Words helpTags;
  for (const OptionWord& option : kOptionWords) {
    const Words forms = HelpOptionForms(option);
    expectedTags.insert(expectedTags.end(), forms.begin(), forms.end());
  }
  for (const Words& item : listItems("Options:")) {
    helpTags.insert(helpTags.end(), item.begin(), item.end());
  }
  ExpectSameWords("--help (Options:)", "option", expectedTags, helpTags, false);
  Words directions;
  for (const Words& item : listItems("DIRECTION:")) {
    directions.insert(directions.end(), item.begin(), item.end());
  }
  ExpectSameWords("--help (DIRECTION:)", "direction", DirectionsAndActions(), directions);

  ExpectSameWords("--help", "option", OptionNames(), Distinct(OptionTokens(help)), false);
  const std::string text = Squeezed(help);
  for (const OptionWord& option : kOptionWords) {
    for (const std::string& form : ManOptionForms(option)) {
      EXPECT_TRUE(HasWord(text, form)) << "--help does not name " << form;
    }
  }
  Words summarised = PlaceWords();
  for (const Words& words : {WordsOf(kAnswerKeys), WordsOf(kLineKeys), Letters()}) {
    summarised.insert(summarised.end(), words.begin(), words.end());
  }
  for (const std::string& word : summarised) {
    EXPECT_TRUE(HasWord(text, word)) << "--help does not name '" << word << "'";
  }
  const size_t exitStatus = text.find("Exit status:");
  ASSERT_NE(exitStatus, std::string::npos) << "--help says nothing of the exit status";
  for (const std::string& status : ExitStatuses()) {
    EXPECT_TRUE(HasWord(text.substr(exitStatus), status)) << "--help's exit status does not name " << status;
  }
}

// The READMEs' companion section, an introduction: its usage names every option and direction and no
// other, and it points to the manual page.
TEST_F(Documents, EachReadmeNamesEveryOptionAndDirectionAndPointsToTheManualPage) {
  for (const std::string& readme : kReadmes) {
    const std::string text = ReadSource(readme);
    // The section whose heading ends with the program's name.
    size_t start = std::string::npos;
    for (size_t at = text.find("\n## "); at != std::string::npos && start == std::string::npos;
         at = text.find("\n## ", at + 1)) {
      const std::string heading = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
      const std::string name = "`peoffset-cli`";
      if (heading.size() > name.size() &&
          heading.compare(heading.size() - name.size(), name.size(), name) == 0) {
        start = at + 1;
      }
    }
    const size_t end = text.find("\n## ", start);
    const std::string section =
        text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string where = readme + " (the companion's section)";
    const size_t usageStart = section.find("```text\n");
    ASSERT_NE(usageStart, std::string::npos) << where << " has no usage (```text)";
    const size_t usageEnd = section.find("```", usageStart + 8);
    const std::string usage = section.substr(usageStart + 8, usageEnd - usageStart - 8);

    ExpectSameWords(where + "'s usage", "option", OptionNames(), Distinct(OptionTokens(usage)), false);
    Words directions;
    Words actions;
    for (const std::string& line : Lines(usage)) {
      const size_t list = line.find("DIRECTION: ");
      if (list != std::string::npos) {
        std::string words = line.substr(list + 11);
        for (size_t cut; (cut = std::min(words.find(", "), words.find(" or "))) != std::string::npos;) {
          directions.push_back(words.substr(0, cut));
          words.erase(0, cut + (words.compare(cut, 2, ", ") == 0 ? 2 : 4));
        }
        directions.push_back(words);
      }
      // What stands after FILE: DIRECTION, or an action.
      const size_t file = line.find(" FILE ");
      if (file != std::string::npos) {
        const std::string next = line.substr(file + 6, line.find(' ', file + 6) - file - 6);
        if (next != "DIRECTION") {
          actions.push_back(next);
        }
      }
    }
    Words expectedDirections;
    for (const DirectionWord& direction : kDirectionWords) {
      expectedDirections.push_back(direction.word);
    }
    ExpectSameWords(where + "'s usage (DIRECTION:)", "direction", expectedDirections, directions);
    ExpectSameWords(where + "'s usage (after FILE)", "action", {kSectionsAction}, Distinct(actions));
    for (const OptionWord& option : kOptionWords) {
      for (const std::string& form : ManOptionForms(option)) {
        EXPECT_TRUE(section.find("`" + form + "`") != std::string::npos || HasWord(usage, form))
            << where << " does not name " << form;
      }
    }
    for (const std::string& pointer : Words{"`man peoffset-cli`", "`" + kManPage + "`"}) {
      EXPECT_NE(section.find(pointer), std::string::npos)
          << where << " does not point to the manual page: " << pointer;
    }
  }
}

// --- The --lines rule: each sentence of the manual page, and input lines that the program answers as
// it says, on a fixture whose .text holds raw offsets 400-17FF at RVA 1000.

struct RuleCase {
  const char* sentence;  // as the manual page's THE --lines RULE says it, in print
  Words options;         // before FILE
  std::string input;
  std::string output;
  int exitStatus;
};

const std::string kBlanks256(256, ' ');
const std::string kZeros(61, '0');

const RuleCase kRuleCases[] = {
    {"A line ends at LF or at the end of the input, and a CR just before the LF belongs to the line end; the "
     "output's own line end replaces both.",
     {},
     "400\r\n500\rx\n600",
     "400 00401000 .text\t\n500\rx\n600 00401200 .text\t\n",
     0},
    {"A line's value is its first field: after any leading blanks (spaces and tabs), up to the first blank "
     "or :, "
     "or to the line's end.",
     {},
     " \t400 a b\n400:c d\n400\tx\n400",
     "400 00401000 .text\ta b\n400 00401000 .text\tc d\n400 00401000 .text\tx\n400 00401000 .text\t\n",
     0},
    {"The first field is a number when it is hexadecimal digits, with or without 0x in front (with "
     "--decimal: "
     "decimal digits), and at most 64 bytes long.",
     {"--decimal"},
     "1024 a\n0x400 b\n400h c\n",
     "1024 00401000 .text\ta\n0x400 b\n400h c\n",
     0},
    {"A field of hexadecimal digits is a number even when it is a word such as cafe; a first field longer "
     "than 64 "
     "bytes, or after more than 256 leading blanks, is no number, and neither is 0x alone.",
     {},
     "cafe x\n" + kZeros + "400 64\n0" + kZeros + "400 65\n" + kBlanks256 + "400\n " + kBlanks256 +
         "400\n0x x\n0X400 y\n",
     "cafe: no section holds this raw offset (past-end-of-file)\tx\n" + kZeros +
         "400: more than 8 hexadecimal digits\t64\n0" + kZeros + "400 65\n400 00401000 .text\t\n " +
         kBlanks256 + "400\n0x x\n0X400 00401000 .text\ty\n",
     1},
    {"A line whose first field is a number gets its answer (as its value would get it on the command line, "
     "with "
     "the same reasons when it does not convert), a tab and the rest of the line: what follows that one "
     "blank "
     "or : (a second blank stays in the rest).",
     {},
     "400  two\n400::x\nzz 1\n3ff y\n",
     "400 00401000 .text\t two\n400 00401000 .text\t:x\nzz 1\n3ff: no section holds this raw offset "
     "(headers)\ty\n",
     1},
    {"The tab is there even when the rest is empty, so that cut -f2 always finds it.",
     {},
     "400\n400 \n",
     "400 00401000 .text\t\n400 00401000 .text\t\n",
     0},
    {"Any other line is written unchanged, as c++filt(1) passes on what it does not recognise, and is no "
     "failure "
     "for the exit status.",
     {},
     "hello world\n\n  \t\n",
     "hello world\n\n  \t\n",
     0},
    {"There is one output line for each input line, in order.",
     {},
     "x\n400\n\ny",
     "x\n400 00401000 .text\t\n\ny\n",
     0},
    {"With --json, a line with a number gives its answer's object with the rest under the key rest, and any "
     "other line the object {\"line\":LINE}; a rest or line that is not UTF-8 is followed by its exact "
     "bytes, "
     "rest_bytes or line_bytes (see JSON).",
     {"--json"},
     "400 a\nhi there\n400 \xFF\n\xFE\n",
     "{\"value\":\"400\",\"result\":\"00401000\",\"section\":0,\"name\":\".text\",\"rest\":\"a\"}\n"
     "{\"line\":\"hi there\"}\n"
     "{\"value\":\"400\",\"result\":\"00401000\",\"section\":0,\"name\":\".text\",\"rest\":\"\\uFFFD\","
     "\"rest_bytes\":\"/w==\"}\n"
     "{\"line\":\"\\uFFFD\",\"line_bytes\":\"/g==\"}\n",
     0},
};

TEST_F(Documents, TheManualPageStatesTheLinesRuleAsTheProgramFollowsIt) {
  const ManSection* rule = FindSection(man, "THE --lines RULE");
  ASSERT_NE(rule, nullptr);
  TempFolder folder;
  ASSERT_TRUE(folder.Made());
  const PeLayout layout = SampleLayout();
  std::vector<uint8_t> bytes = BuildPe(layout);
  PutSectionName(&bytes, layout, 0, ".text");
  const std::string file = folder.Write("sample.exe", bytes);
  ASSERT_FALSE(file.empty());
  for (const RuleCase& c : kRuleCases) {
    EXPECT_NE(rule->text.find(c.sentence), std::string::npos)
        << Where("THE --lines RULE") << " does not state: " << c.sentence;
    Words args = c.options;
    args.insert(args.end(), {"--lines", file, "o2a"});
    const ProgramRun run = RunProgram(PEOFFSET_CLI_PATH, args, c.input);
    EXPECT_EQ(run.out, c.output) << "the program does not follow: " << c.sentence;
    EXPECT_EQ(run.exitStatus, c.exitStatus) << c.sentence;
  }
}

// The keys of a JSON line in the order written, those of its top level only.
Words KeysInOrder(const std::string& line) {
  Words keys;
  bool keyNext = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '{' || line[i] == ',') {
      keyNext = true;
    } else if (line[i] == '"') {
      std::string text;
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        text += line[i] == '\\' ? line[++i] : line[i];
      }
      if (keyNext) {
        keys.push_back(text);
      }
      keyNext = false;
    }
  }
  return keys;
}

// The program writes each object's keys in the order of its table, which the manual page promises.
TEST_F(Documents, TheProgramWritesTheKeysInTheOrderOfTheTable) {
  TempFolder folder;
  ASSERT_TRUE(folder.Made());
  const std::string file = folder.Write("sample.exe", BuildPe(SampleLayout()));
  struct Run {
    Words args;
    std::string input;
    Words table;
  };
  Words answerKeys = WordsOf(kAnswerKeys);
  const Run runs[] = {
      {{"--json", file, "o2a", "400", "0", "zz", "2000"}, "", answerKeys},
      {{"--json", "--lines", file, "o2a"}, "400 x\n1 y\n", answerKeys},
      {{"--json", "--lines", file, "o2a"}, "hello\n", WordsOf(kLineKeys)},
  };
  for (const Run& run : runs) {
    const ProgramRun done = RunProgram(PEOFFSET_CLI_PATH, run.args, run.input);
    for (const std::string& line : SplitLines(done.out)) {
      const Words keys = KeysInOrder(line);
      ASSERT_FALSE(keys.empty()) << line;
      EXPECT_EQ(Joined(keys), Joined(Without(run.table, Without(run.table, keys))))
          << line << ": its keys are not in the order of the table";
    }
  }
  const ProgramRun listing = RunProgram(PEOFFSET_CLI_PATH, {"--json", "--base", "500000", file, "sections"});
  const std::vector<std::string> lines = SplitLines(listing.out);
  ASSERT_EQ(lines.size(), 4u) << listing.out;
  EXPECT_EQ(Joined(KeysInOrder(lines[0])), Joined(WordsOf(kImageKeys)));
  EXPECT_EQ(Joined(KeysInOrder(lines[1])), Joined(Without(WordsOf(kEntryKeys), {Key(EntryKey::NameCut)})));
}

}  // namespace
