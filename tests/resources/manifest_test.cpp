// The application manifest as the built program carries it: the program's own identity, and the
// dependency on version 6 of the common controls that gives the controls the system's visual style.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "built_program.h"

namespace {

using Attributes = std::map<std::string, std::string>;

// The attributes of the first element with this name at or after from, and where it ends; written for
// the plain attribute="value" form a manifest uses.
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
  if (close == std::string::npos) {
    return false;
  }
  attributes->clear();
  size_t at = start + 1 + name.size();
  for (;;) {
    const size_t equals = xml.find('=', at);
    if (equals == std::string::npos || equals > close) {
      break;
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
  *end = close + 1;
  return true;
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
