/*
 * Counts the process's open handles and finds the file views mapped into it. The HandleCounter
 * constructor tries each source with one trial event: it sets source_ first, because Count reads
 * from whatever source_ names, and keeps the first source whose count rises by exactly one. If
 * neither does, source_ ends as None, Count gives nullopt and whyNot_ holds both answers.
 */
#include "tests/support/windows/process_resources.h"

#include <winternl.h>

#include <cstdint>
#include <vector>

#include "tests/support/windows/owned_handle.h"

namespace {

constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);
constexpr size_t kFirstTableBuffer = size_t{1} << 16;
constexpr size_t kLargestTableBuffer = size_t{1} << 26;

std::optional<DWORD> CountInSystemTable() {
  std::vector<uint8_t> buffer(kFirstTableBuffer);
  // The table's size is not known beforehand, so the buffer doubles from 64 KiB until the table
  // fits. At 64 MiB it grows no more, and a mismatch then falls through to the status check and
  // gives nullopt.
  for (;;) {
    ULONG needed = 0;
    const NTSTATUS status = NtQuerySystemInformation(SystemHandleInformation, buffer.data(),
                                                     static_cast<ULONG>(buffer.size()), &needed);
    if (status == kInfoLengthMismatch && buffer.size() < kLargestTableBuffer) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status != 0) {
      return std::nullopt;
    }
    break;
  }
  const auto* table = reinterpret_cast<const SYSTEM_HANDLE_INFORMATION*>(buffer.data());
  DWORD count = 0;
  for (ULONG i = 0; i < table->Count; ++i) {
    // The table lists the handles of all processes, so only the entries with this process's id
    // count.
    count += table->Handle[i].OwnerPid == GetCurrentProcessId() ? 1 : 0;
  }
  return count;
}

std::string Shown(const std::optional<DWORD>& count) {
  return count ? std::to_string(*count) : std::string("no count");
}

// Whether a source followed one new handle; if not, what it said, for the reason a check is skipped.
std::string Misses(const char* source, const std::optional<DWORD>& before,
                   const std::optional<DWORD>& during) {
  // A source that says 0 both times fails here, since 0 is not 0 + 1.
  if (before && during && *during == *before + 1) {
    return std::string();
  }
  return std::string(source) + " gave " + Shown(before) + " before one more handle was opened and " +
         Shown(during) + " while it was open";
}

}  // namespace

HandleCounter::HandleCounter() {
  for (Source source : {Source::ProcessHandleCount, Source::SystemHandleTable}) {
    source_ = source;
    const std::optional<DWORD> before = Count();
    // The event belongs to this pass of the loop and is closed at its end, before the next source
    // takes its first count.
    UniqueHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const std::optional<DWORD> during = Count();
    const std::string missed =
        Misses(source == Source::ProcessHandleCount ? "GetProcessHandleCount" : "the system handle table",
               before, during);
    if (missed.empty()) {
      // Drops what an earlier source was blamed for, so that the reason is empty whenever a source
      // counts.
      whyNot_.clear();
      return;
    }
    whyNot_ += (whyNot_.empty() ? "" : "; ") + missed;
  }
  source_ = Source::None;
}

std::optional<DWORD> HandleCounter::Count() const {
  switch (source_) {
    case Source::ProcessHandleCount: {
      DWORD count = 0;
      return GetProcessHandleCount(GetCurrentProcess(), &count) ? std::optional<DWORD>(count) : std::nullopt;
    }
    case Source::SystemHandleTable:
      return CountInSystemTable();
    case Source::None:
      break;
  }
  return std::nullopt;
}

std::set<const void*> MappedViews() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  std::set<const void*> views;
  auto* address = static_cast<const uint8_t*>(system.lpMinimumApplicationAddress);
  MEMORY_BASIC_INFORMATION region;
  while (address < system.lpMaximumApplicationAddress &&
         VirtualQuery(address, &region, sizeof region) == sizeof region) {
    if (region.Type == MEM_MAPPED) {
      // One view can span several regions with different protection. They share an AllocationBase,
      // so the set keeps a single entry for them.
      views.insert(region.AllocationBase);
    }
    address = static_cast<const uint8_t*>(region.BaseAddress) + region.RegionSize;
  }
  return views;
}
