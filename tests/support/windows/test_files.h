// Files as the Windows-side tests make and read them: whole-file reads and writes through the kernel, at
// paths in UTF-8 as the tests hold them (their temporary folder is temp_folder.h's, as for every test).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/windows/owned_handle.h"

// A text in the ANSI code page as UTF-16.
std::wstring Widen(const std::string& ansi);
// A path in UTF-8 in the ANSI code page, as the ANSI entry points take it (a drop of ANSI names, a name
// typed through SetDlgItemTextA); a character the code page lacks becomes its default character.
std::string AnsiOf(const std::string& utf8);

UniqueHandle OpenExisting(const std::string& path, DWORD access, DWORD share);

// Writes all of bytes at the file's position; true when every byte went.
bool WriteAll(HANDLE file, const std::vector<uint8_t>& bytes);

// Creates or truncates the file and writes bytes into it.
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The file's bytes through ReadFile, independently of any mapping; nullopt when it cannot be read whole.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path);
