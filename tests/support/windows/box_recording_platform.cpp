/*
 * Stores each message box, then hands the stored record to whileBoxUp, so the callback already
 * finds it in boxes.
 */
#include "tests/support/windows/box_recording_platform.h"

#include <optional>
#include <string>

void BoxRecordingWindowsPlatform::ShowMessage(WindowRef window, const char* text, const char* caption,
                                              MessageLook look) {
  boxes.push_back(
      {text, caption != nullptr ? std::optional<std::string>(caption) : std::nullopt, look, window});
  if (whileBoxUp) {
    whileBoxUp(boxes.back());
  }
}
