// The companion's console on Windows: the command line arrives as UTF-16 (wmain) and names are opened
// through the wide entry points, so that any file name opens whatever the ANSI code page.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "console.h"
#include "values.h"

namespace {

char* ToUtf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  char* utf8 = static_cast<char*>(std::malloc(size > 0 ? size : 1));
  if (utf8 != nullptr) {
    utf8[0] = '\0';
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, size, nullptr, nullptr);
  }
  return utf8;
}

}  // namespace

FILE* OpenForReading(const char* name) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
  wchar_t* wide = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * (size > 0 ? size : 1)));
  if (wide == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  wide[0] = L'\0';
  MultiByteToWideChar(CP_UTF8, 0, name, -1, wide, size);
  FILE* file = _wfopen(wide, L"rb");
  std::free(wide);
  return file;
}

long ReadStandardInput(char* buffer, unsigned capacity) {
  return _read(0, buffer, capacity);
}

void WriteStandardOutput(const char* bytes, uint32_t length) {
  std::fwrite(bytes, 1, length, stdout);
}

int wmain(int argc, wchar_t** wideArgv) {
  char** argv = static_cast<char**>(std::calloc(static_cast<size_t>(argc) + 1, sizeof(char*)));
  bool converted = argv != nullptr;
  for (int i = 0; converted && i < argc; ++i) {
    argv[i] = ToUtf8(wideArgv[i]);
    converted = argv[i] != nullptr;
  }
  const int status = converted ? RunCompanion(argc, argv) : kExitUsageOrFileError;
  if (!converted) {
    std::fprintf(stderr, "%s: not enough memory for the command line\n", kProgramName);
  }
  for (int i = 0; argv != nullptr && i < argc; ++i) {
    std::free(argv[i]);
  }
  std::free(argv);
  return status;
}
