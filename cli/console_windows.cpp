// The companion's console on Windows: the command line arrives as UTF-16 (wmain) and files are opened
// through the wide entry points, in the long form past MAX_PATH, so that any file name opens whatever
// the ANSI code page, as in the window.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "cli/console.h"
#include "win/wide_path.h"

FILE* OpenForReading(const char* name) {
  wchar_t* path = CreateFilePathOf(name);
  if (path == nullptr) {
    // A name from the command line came from UTF-16 as UTF-8 and converts back unless memory runs out; one
    // from a --files line may be no UTF-8 at all.
    const bool utf8 = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0) != 0;
    errno = utf8 ? ENOMEM : EILSEQ;
    return nullptr;
  }
  // Binary: a text-mode read would turn CR LF into LF and end at the first 0x1A, and a DOS stub holds both.
  FILE* file = _wfopen(path, L"rb");
  const DWORD attributes = file == nullptr ? GetFileAttributesW(path) : INVALID_FILE_ATTRIBUTES;
  std::free(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    errno = EISDIR;
  }
  return file;
}

bool KnownFileLength(FILE* file, uint64_t* length) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  LARGE_INTEGER size = {};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
    return false;
  }
  *length = static_cast<uint64_t>(size.QuadPart);
  return true;
}

bool SeekFile(FILE* file, uint64_t offset) {
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

long ReadStandardInput(char* buffer, unsigned capacity) {
  return _read(0, buffer, capacity);
}

// A pipe keeps the capacity its maker gave it.
uint32_t GrowOutputPipe(uint32_t) {
  return 0;
}

// Through the C runtime's _write, which in text mode writes each LF as CR LF, the bytes fwrite wrote.
bool WriteStandardOutput(const char* bytes, uint32_t length) {
  while (length != 0) {
    const int written = _write(1, bytes, length);
    if (written <= 0) {
      return false;
    }
    bytes += written;
    length -= static_cast<uint32_t>(written);
  }
  return true;
}

bool ReaderHasGone(int error) {
  // The C runtime turns WriteFile's ERROR_NO_DATA (a pipe closed by its reader) into EINVAL; the
  // system's own code stays in _doserrno.
  return error == EPIPE || _doserrno == ERROR_NO_DATA || _doserrno == ERROR_BROKEN_PIPE;
}

int wmain(int argc, wchar_t** wideArgv) {
  // Standard input in binary, as FILE is: in text mode a 0x1A byte would end the input and CR LF would
  // lose its CR, and --lines passes lines on unchanged. Standard output stays in text mode: its line
  // ends are CR LF, as Windows programs write them.
  _setmode(_fileno(stdin), _O_BINARY);
  char** argv = static_cast<char**>(std::calloc(static_cast<size_t>(argc) + 1, sizeof(char*)));
  bool converted = argv != nullptr;
  for (int i = 0; converted && i < argc; ++i) {
    argv[i] = Utf8FromWide(wideArgv[i]);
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
