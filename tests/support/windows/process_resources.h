// What the process holds, for tests that check a step leaves nothing behind: its open handles and the
// file views mapped into it.
#pragma once

#include <windows.h>

#include <optional>
#include <set>
#include <string>

// The number of handles the process has open. GetProcessHandleCount where it counts; Wine's always says
// 0, so there the system handle table is counted instead. A source is used only once it has been seen to
// follow one new handle.
class HandleCounter {
 public:
  HandleCounter();

  bool Counts() const { return source_ != Source::None; }
  // nullopt when no source counts, or the count could not be taken.
  std::optional<DWORD> Count() const;
  // Why handles cannot be counted here: what each source answered. Empty when one counts.
  const std::string& WhyNotCounting() const { return whyNot_; }

 private:
  enum class Source { None, ProcessHandleCount, SystemHandleTable };

  Source source_ = Source::None;
  std::string whyNot_;
};

// Where file views are mapped in the process, one entry per view.
std::set<const void*> MappedViews();
