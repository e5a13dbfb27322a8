// Fuzz target: any bytes as a file loaded through LoadImageFile over the recording platform, then a few
// conversions through RunConversion, then ReleaseImage. Checks the load's whole sequence of platform
// calls, that everything opened is given back in reverse order, that nothing stays allocated after the
// release, that the held copy is the file, and what each conversion shows and writes.
//
// Input layout:
//   byte 0          which platform steps fail (kFail* bits), and kConvertBeforeLoad
//   kSlotCount slots of kSlotSize bytes: one conversion each (see RunSlot)
//   the rest        the file
// A shorter input reads as if padded with zeros, and the file is then empty.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/conversion.h"
#include "engine/image_loading.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/load_input_layout.h"
#include "fuzz/pe_reference.h"
#include "pe/pe_image.h"
#include "tests/support/gbk_texts.h"
#include "tests/support/recording_platform.h"

namespace {

using Events = std::vector<std::string>;

constexpr char kServedPath[] = "f";
constexpr char kMissingPath[] = "missing";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The 32-bit lengths of the platform cannot describe a larger file.
constexpr size_t kMaxInputLength = 0xFFFFFFFF;

const WindowRef kWindow = reinterpret_cast<WindowRef>(0x5678);

struct Expectation {
  Events events;
  const char* boxText;  // nullptr when the load succeeds
  const char* boxCaption;
};

// The load's whole sequence of calls, from the reference reading of the file and the chosen failures.
Expectation ExpectedLoad(uint8_t control, const std::vector<uint8_t>& file) {
  Expectation e = {{}, nullptr, nullptr};
  const char* path = (control & kOpenMissingFile) != 0 ? kMissingPath : kServedPath;
  e.events.push_back(std::string("open ") + path);
  bool fileOpen = false;
  bool mappingOpen = false;
  bool viewOpen = false;
  if ((control & kOpenMissingFile) != 0) {
    e.boxText = kGbkOpenFailed;
  } else {
    fileOpen = true;
    e.events.push_back("size");
    if ((control & kFailSizeQuery) != 0) {
      e.boxText = kGbkSizeQueryFailed;
    } else {
      e.events.push_back("mapping");
      if ((control & kFailMapping) != 0 || file.empty()) {
        e.boxText = kGbkMappingFailed;
      } else {
        mappingOpen = true;
        e.events.push_back("view");
        if ((control & kFailView) != 0) {
          e.boxText = kGbkViewFailed;
        } else {
          viewOpen = true;
          const uint8_t* bytes = file.data();
          if (!reference::IsPeFile(bytes, file.size()) || !reference::HoldsImageBase(bytes, file.size())) {
            e.boxText = kGbkNotPeFile;
            e.boxCaption = kGbkCaptionOpenFailed;
          } else if (reference::IsPe32Plus(bytes, file.size())) {
            e.boxText = kGbkPe32PlusUnsupported;
            e.boxCaption = kGbkCaptionOpenFailed;
          } else {
            e.events.push_back("allocate " + std::to_string(file.size()));
            if ((control & kFailAllocation) != 0) {
              e.boxText = kGbkOutOfMemory;
            }
          }
        }
      }
    }
  }
  // The box comes first; then what was opened is given back, the last opened first.
  if (e.boxText != nullptr) {
    e.events.push_back("box");
  }
  if (viewOpen) {
    e.events.push_back("unmap");
  }
  if (mappingOpen) {
    e.events.push_back("close mapping");
  }
  if (fileOpen) {
    e.events.push_back("close file");
  }
  return e;
}

void RequireNothingOpen(const RecordingPlatform& platform) {
  Require(platform.openFiles == 0, "the file is closed");
  Require(platform.openMappings == 0, "the mapping is closed");
  Require(platform.openViews == 0, "the view is unmapped");
  Require(platform.misuses.empty(), "no misuse of the platform");
}

std::string FieldText(const uint8_t* slotText, uint32_t length, bool hexDigits) {
  std::string text;
  for (uint32_t i = 0; i < length; ++i) {
    text.push_back(hexDigits ? kHexDigits[slotText[i] & 0xF] : static_cast<char>(slotText[i]));
  }
  return text;
}

// One conversion through the command, and the calls it must make: with nothing held one box and
// nothing read; otherwise it reads the source field, then shows the box, then writes the field.
void RunAndCheckConversion(RecordingPlatform& platform, ConversionDirection direction,
                           const std::string& fieldText, const std::vector<reference::Section>& sections) {
  const NumberField sourceField =
      direction == OffsetToAddress ? NumberField::RawOffset : NumberField::MemoryAddress;
  platform.fields[sourceField] = fieldText;
  const size_t eventsBefore = platform.events.size();
  const size_t boxesBefore = platform.boxes.size();
  const bool held = g_heldImage.bytes != nullptr;
  ConversionOutcome expected = {};
  if (held) {
    // The command reads at most 9 characters of the field.
    const uint32_t length = static_cast<uint32_t>(std::min<size_t>(fieldText.size(), kMaxSourceTextLength));
    expected = ExpectedConversion(direction, fieldText.data(), length, g_heldImage, sections);
  }

  RunConversion(direction, kWindow);

  Events expectedEvents;
  if (!held) {
    expectedEvents.push_back("box");
  } else {
    expectedEvents.push_back("read " + FieldName(sourceField));
    if (expected.hasMessage) {
      expectedEvents.push_back("box");
    }
    if (expected.hasFieldWrite) {
      expectedEvents.push_back("write " + FieldName(expected.field) + " " + expected.fieldText);
    }
  }
  const Events actualEvents(platform.events.begin() + eventsBefore, platform.events.end());
  Require(actualEvents == expectedEvents, "a conversion makes exactly the expected calls");
  if (platform.boxes.size() > boxesBefore) {
    const RecordedBox& box = platform.boxes.back();
    const char* text = held ? expected.messageText : kGbkNoImageHeld;
    const MessageLook look = held ? expected.messageLook : MessageLook::Plain;
    Require(box.text == text, "a conversion's box shows the expected text");
    Require(!box.caption.has_value(), "a conversion's box has the default caption");
    Require(box.look == look, "a conversion's box has the expected look");
    Require(box.window == kWindow, "a conversion's box is owned by the window");
  }
  if (expected.hasFieldWrite) {
    Require(IsFieldText(platform.fields[expected.field].c_str(), kFieldTextCapacity),
            "the field written holds 8 upper-case hex digits");
  }
}

// Byte at position, or 0 past the end of the input.
uint8_t InputByte(const uint8_t* data, size_t size, size_t position) {
  return position < size ? data[position] : 0;
}

void RunSlot(RecordingPlatform& platform, const uint8_t* data, size_t size, size_t slot,
             const std::vector<reference::Section>& sections) {
  const size_t at = 1 + slot * kSlotSize;
  const uint8_t control = InputByte(data, size, at);
  uint8_t text[kSlotTextSize];
  for (size_t i = 0; i < kSlotTextSize; ++i) {
    text[i] = InputByte(data, size, at + 1 + i);
  }
  const uint32_t length = (control & 0xF) % (kSlotTextSize + 1);
  const ConversionDirection direction =
      (control & kSlotAddressToOffset) != 0 ? AddressToOffset : OffsetToAddress;
  RunAndCheckConversion(platform, direction, FieldText(text, length, (control & kSlotHexDigits) != 0),
                        sections);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInputLength) {
    return 0;
  }
  const uint8_t control = InputByte(data, size, 0);
  std::vector<uint8_t> file;
  if (size > kFileStart) {
    file.assign(data + kFileStart, data + size);
  }

  RecordingPlatform platform;
  ScopedPlatform scope(&platform);
  platform.files[kServedPath] = file;
  platform.failSizeQuery = (control & kFailSizeQuery) != 0;
  platform.failMapping = (control & kFailMapping) != 0;
  platform.failView = (control & kFailView) != 0;
  platform.failAllocation = (control & kFailAllocation) != 0;
  const std::vector<reference::Section> sections = reference::ReadSections(file.data(), file.size());

  if ((control & kConvertBeforeLoad) != 0) {
    RunAndCheckConversion(platform, OffsetToAddress, "400", sections);
  }

  const Expectation expected = ExpectedLoad(control, file);
  const size_t eventsBefore = platform.events.size();
  const int loaded = LoadImageFile((control & kOpenMissingFile) != 0 ? kMissingPath : kServedPath, kWindow);
  const Events loadEvents(platform.events.begin() + eventsBefore, platform.events.end());
  Require(loadEvents == expected.events, "the load makes exactly the expected calls, in order");
  RequireNothingOpen(platform);

  if (expected.boxText == nullptr) {
    Require(loaded == 1, "the load succeeds");
    Require(platform.LiveBlocks() == 1, "one block is held");
    Require(g_heldImage.bytes != nullptr, "the image is held");
    Require(g_heldImage.size == file.size(), "the held size is the file's");
    Require(std::memcmp(g_heldImage.bytes, file.data(), file.size()) == 0, "the held copy is the file");
    Require(g_heldImage.imageBase == reference::ImageBase(file.data(), file.size()),
            "the held ImageBase is the file's");
  } else {
    Require(loaded == 0, "the load fails");
    Require(platform.LiveBlocks() == 0, "a failed load holds no block");
    Require(g_heldImage.bytes == nullptr, "a failed load holds nothing");
    const RecordedBox& box = platform.boxes.back();
    Require(box.text == expected.boxText, "the load's box shows the reason");
    Require(expected.boxCaption == nullptr ? !box.caption.has_value()
                                           : box.caption.has_value() && *box.caption == expected.boxCaption,
            "the load's box has the expected caption");
    Require(box.look == MessageLook::Error, "the load's box is an error");
    Require(box.window == kWindow, "the load's box is owned by the window");
  }

  for (size_t slot = 0; slot < kSlotCount; ++slot) {
    RunSlot(platform, data, size, slot, sections);
  }

  const size_t eventsBeforeRelease = platform.events.size();
  ReleaseImage();
  const Events releaseEvents(platform.events.begin() + eventsBeforeRelease, platform.events.end());
  Require(releaseEvents == (loaded == 1 ? Events{"free"} : Events{}), "the release frees the held block");
  Require(platform.LiveBlocks() == 0, "no block is live after the release");
  Require(g_heldImage.bytes == nullptr, "nothing is held after the release");
  RequireNothingOpen(platform);
  return 0;
}
