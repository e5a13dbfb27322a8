// The application manifest as the built program carries it: the program's own identity, and the
// dependency on version 6 of the common controls that gives the controls the system's visual style; and
// nothing more.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/windows/built_program.h"

namespace {

using Attributes = std::map<std::string, std::string>;

// The attributes of the tag that starts at start (just after its name) and closes at close, written for the
// plain attribute="value" form a manifest uses; false when one is in another form.
bool ReadAttributes(const std::string& xml, size_t at, size_t close, Attributes* attributes) {
  attributes->clear();
  for (;;) {
    const size_t equals = xml.find('=', at);
    if (equals == std::string::npos || equals > close) {
      return true;
    }
    const size_t name_start = xml.find_first_not_of(" \t\r\n", at);
    const size_t open_quote = equals + 1;
    if (open_quote >= close || (xml[open_quote] != '"' && xml[open_quote] != '\'')) {
      return false;
    }
    const size_t close_quote = xml.find(xml[open_quote], open_quote + 1);
    if (close_quote == std::string::npos || close_quote > close) {
      return false;
    }
    (*attributes)[xml.substr(name_start, equals - name_start)] =
        xml.substr(open_quote + 1, close_quote - open_quote - 1);
    at = close_quote + 1;
  }
}

// The attributes of the first element with this name at or after from, and where it ends.
bool FindElement(const std::string& xml, const std::string& name, size_t from, Attributes* attributes,
                 size_t* end) {
  size_t start = xml.find("<" + name, from);
  // Not a longer name that starts the same way: <assembly is not <assemblyIdentity.
  while (start != std::string::npos && start + 1 + name.size() < xml.size() &&
         std::string(" \t\r\n/>").find(xml[start + 1 + name.size()]) == std::string::npos) {
    start = xml.find("<" + name, start + 1);
  }
  if (start == std::string::npos) {
    return false;
  }
  const size_t close = xml.find('>', start);
  if (close == std::string::npos || !ReadAttributes(xml, start + 1 + name.size(), close, attributes)) {
    return false;
  }
  *end = close + 1;
  return true;
}

// An element as the tree of the document places it: the names from the root down to it, and the names of
// its attributes.
struct Element {
  std::string path;  // "assembly/dependency/..."
  std::set<std::string> attributes;

  bool operator==(const Element& other) const { return path == other.path && attributes == other.attributes; }
};

void PrintTo(const Element& element, std::ostream* os) {
  *os << element.path << " {";
  for (const std::string& attribute : element.attributes) {
    *os << " " << attribute;
  }
  *os << " }";
}

// Every element of the document in order, whatever its name; the declaration and comments are no elements.
// Fails the test when a tag is not closed or the elements do not nest.
void ReadElements(const std::string& xml, std::vector<Element>* elements) {
  std::vector<std::string> open;
  for (size_t start = xml.find('<'); start != std::string::npos; start = xml.find('<', start + 1)) {
    if (xml.compare(start, 4, "<!--") == 0) {
      start = xml.find("-->", start);
      ASSERT_NE(start, std::string::npos) << "a comment is not closed";
      continue;
    }
    const size_t close = xml.find('>', start);
    ASSERT_NE(close, std::string::npos) << "a tag at " << start << " is not closed";
    if (xml[start + 1] == '?') {
      continue;
    }
    if (xml[start + 1] == '/') {
      const std::string name = xml.substr(start + 2, xml.find_first_of(" \t\r\n>", start + 2) - start - 2);
      ASSERT_FALSE(open.empty()) << "</" << name << "> closes nothing";
      ASSERT_EQ(open.back(), name) << "the elements do not nest";
      open.pop_back();
      continue;
    }
    const size_t name_end = xml.find_first_of(" \t\r\n/>", start + 1);
    open.push_back(xml.substr(start + 1, name_end - start - 1));
    Attributes attributes;
    ASSERT_TRUE(ReadAttributes(xml, name_end, close, &attributes)) << "the attributes of <" << open.back();
    Element element;
    for (const std::string& name : open) {
      element.path += (element.path.empty() ? "" : "/") + name;
    }
    for (const auto& attribute : attributes) {
      element.attributes.insert(attribute.first);
    }
    elements->push_back(element);
    if (xml[close - 1] == '/') {
      open.pop_back();
    }
  }
  EXPECT_TRUE(open.empty()) << "<" << open.back() << "> is not closed";
}

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    if (length == 0 || i + length > text.size()) {
      return false;
    }
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        return false;
      }
    }
    i += length;
  }
  return true;
}

class Manifest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<uint8_t> bytes;
    ASSERT_NO_FATAL_FAILURE(ProgramResource(RT_MANIFEST, 1, &bytes));
    xml_.assign(bytes.begin(), bytes.end());
  }

  std::string xml_;
};

TEST_F(Manifest, IsUtf8Xml) {
  EXPECT_TRUE(IsUtf8(xml_));
  EXPECT_EQ(xml_.rfind("<?xml", 0), 0u) << "no XML declaration at the start (or a byte order mark before it)";
  Attributes declaration;
  size_t end = 0;
  ASSERT_TRUE(FindElement(xml_, "?xml", 0, &declaration, &end));
  EXPECT_EQ(declaration["encoding"], "UTF-8");
  EXPECT_EQ(xml_.find('\0'), std::string::npos) << "a zero byte in the manifest";
  EXPECT_NE(xml_.find("</assembly>"), std::string::npos);
}

TEST_F(Manifest, NamesTheProgramAsA32BitWin32Assembly) {
  Attributes assembly;
  size_t end = 0;
  ASSERT_TRUE(FindElement(xml_, "assembly", 0, &assembly, &end));
  EXPECT_EQ(assembly["xmlns"], "urn:schemas-microsoft-com:asm.v1");
  EXPECT_EQ(assembly["manifestVersion"], "1.0");

  Attributes identity;
  ASSERT_TRUE(FindElement(xml_, "assemblyIdentity", end, &identity, &end));
  EXPECT_LT(end, xml_.find("<dependency")) << "the program's own identity comes before its dependencies";
  EXPECT_EQ(identity["type"], "win32");
  EXPECT_EQ(identity["processorArchitecture"], "x86");
  EXPECT_EQ(identity["version"], "1.0.0.0");
  EXPECT_FALSE(identity["name"].empty());
}

TEST_F(Manifest, DependsOnCommonControls6) {
  Attributes dependent, identity;
  size_t end = 0;
  ASSERT_TRUE(FindElement(xml_, "dependentAssembly", 0, &dependent, &end));
  ASSERT_TRUE(FindElement(xml_, "assemblyIdentity", end, &identity, &end));
  EXPECT_LT(end, xml_.find("</dependentAssembly>"));
  EXPECT_EQ(identity, (Attributes{{"type", "win32"},
                                  {"name", "Microsoft.Windows.Common-Controls"},
                                  {"version", "6.0.0.0"},
                                  {"processorArchitecture", "x86"},
                                  {"publicKeyToken", "6595b64144ccf1df"},
                                  {"language", "*"}}));
}

// Exactly the designed elements and attributes, and nothing more: no requested execution level (an
// elevation prompt at every start with requireAdministrator), no DPI setting, nothing else that Windows would
// act on and Wine ignores.
TEST_F(Manifest, HoldsExactlyTheDesignedElements) {
  const std::set<std::string> kIdentity = {"type", "name", "version", "processorArchitecture"};
  const std::vector<Element> kDesigned = {
      {"assembly", {"xmlns", "manifestVersion"}},
      {"assembly/assemblyIdentity", kIdentity},
      {"assembly/description", {}},
      {"assembly/dependency", {}},
      {"assembly/dependency/dependentAssembly", {}},
      {"assembly/dependency/dependentAssembly/assemblyIdentity",
       {"type", "name", "version", "processorArchitecture", "publicKeyToken", "language"}},
  };
  std::vector<Element> elements;
  ASSERT_NO_FATAL_FAILURE(ReadElements(xml_, &elements));
  EXPECT_EQ(elements, kDesigned);
}

TEST_F(Manifest, GivesAnActivationContext) {
  // The loader parses the manifest and resolves its dependency here, as it does when the program starts.
  const std::string path = ProgramPath();
  ACTCTXA context{};
  context.cbSize = sizeof context;
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = path.c_str();
  context.lpResourceName = MAKEINTRESOURCEA(1);
  const HANDLE handle = CreateActCtxA(&context);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  ReleaseActCtx(handle);
}

}  // namespace
