// One owner for each kind of Win32 handle a test opens: it is given back exactly once, when its owner
// goes out of scope, on every path out of the test, failed assertions included.
#pragma once

#include <windows.h>

template <typename Handle, auto Release>
class Owned {
 public:
  Owned() = default;
  explicit Owned(Handle handle) : handle_(handle) {}
  ~Owned() { Reset(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;

  // Null and INVALID_HANDLE_VALUE are what the opening calls return on failure: they own nothing.
  bool Valid() const {
    return handle_ != nullptr && handle_ != reinterpret_cast<Handle>(INVALID_HANDLE_VALUE);
  }
  Handle Get() const { return handle_; }
  void Reset() {
    if (Valid()) {
      Release(handle_);
    }
    handle_ = nullptr;
  }

 private:
  Handle handle_ = nullptr;
};

using UniqueHandle = Owned<HANDLE, CloseHandle>;  // files, mappings, events, processes
using UniqueModule = Owned<HMODULE, FreeLibrary>;
using UniqueBitmap = Owned<HBITMAP, DeleteObject>;
using UniqueIcon = Owned<HICON, DestroyIcon>;
using UniqueMemoryDc = Owned<HDC, DeleteDC>;  // from CreateCompatibleDC
