/*
 * Converts test texts between encodings and reads and writes whole files, opening them by UTF-16
 * path. UniqueHandle closes the file on every return, and failures come back as false or nullopt.
 */
#include "tests/support/windows/test_files.h"

#include "tests/support/temp_folder.h"

std::wstring Widen(const std::string& ansi) {
  std::wstring wide(ansi.size(), L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                                         static_cast<int>(wide.size()));
  wide.resize(length);
  return wide;
}

std::string AnsiOf(const std::string& utf8) {
  return InCodePage(Utf16Of(utf8), CP_ACP);
}

UniqueHandle OpenExisting(const std::string& path, DWORD access, DWORD share) {
  return UniqueHandle(CreateFileW(Utf16Of(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes) {
  DWORD written = 0;
  // No bytes to write counts as success without a call; otherwise a short write is a failure even
  // when WriteFile reports success.
  return bytes.empty() ||
         (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
          written == bytes.size());
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Share mode 0 keeps others from opening the file while it is being written.
  UniqueHandle file(CreateFileW(Utf16Of(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.Valid() && WriteAll(file.Get(), bytes);
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
  UniqueHandle file = OpenExisting(path, GENERIC_READ, FILE_SHARE_READ);
  if (!file.Valid()) {
    return std::nullopt;
  }
  const DWORD size = GetFileSize(file.Get(), nullptr);
  if (size == INVALID_FILE_SIZE) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(size);
  DWORD done = 0;
  // ReadFile may give less than was asked, so reading goes on from done. A read of 0 bytes means
  // the file ended before its reported size, and without that check the loop would not end. An
  // empty file skips the loop.
  while (done < size) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), bytes.data() + done, size - done, &got, nullptr) || got == 0) {
      return std::nullopt;
    }
    done += got;
  }
  return bytes;
}
