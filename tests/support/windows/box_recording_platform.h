// The real Windows platform but for its message boxes, which are recorded instead of shown: files,
// mappings and memory go to the kernel, and no window is needed. While a box would be up (a failed load
// still has its file open then), whileBoxUp, when set, is called with it.
#pragma once

#include <functional>
#include <vector>

#include "tests/support/recording_platform.h"
#include "ui/windows_platform.h"

class BoxRecordingWindowsPlatform : public WindowsPlatform {
 public:
  std::vector<RecordedBox> boxes;
  std::function<void(const RecordedBox&)> whileBoxUp;

  void ShowMessage(WindowRef window, const char* text, const char* caption, MessageLook look) override;
};
