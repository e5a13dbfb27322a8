#include "engine/image_loading.h"

#include <cstring>

#include "engine/texts.h"

PeImage g_heldImage = {nullptr, 0, 0};

namespace {

// What a load has open at a time, acquired in this order and given back in the reverse one.
struct OpenedFile {
  PlatformHandle file;
  PlatformHandle mapping;
  const uint8_t* view;
};

struct LoadFailure {
  const char* text;  // nullptr when the load succeeded
  const char* caption;
};

constexpr LoadFailure kLoaded = {nullptr, nullptr};

// Opens, maps, tests and copies the file into the held image. Whatever it opened stays recorded in
// opened, so that the caller can close it after the failure's box has been dismissed.
LoadFailure OpenAndCopy(Platform& platform, const char* path, OpenedFile* opened) {
  opened->file = platform.OpenFileForReading(path);
  if (opened->file == nullptr) {
    return {kTextOpenFailed, nullptr};
  }
  // The size is asked once: it is the length of the view, of the block and of the copy.
  g_heldImage.size = platform.QueryFileSize(opened->file);
  if (g_heldImage.size == kInvalidFileSize) {
    return {kTextSizeQueryFailed, nullptr};
  }
  opened->mapping = platform.CreateReadOnlyMapping(opened->file);
  if (opened->mapping == nullptr) {
    return {kTextMappingFailed, nullptr};
  }
  opened->view = platform.MapReadView(opened->mapping);
  if (opened->view == nullptr) {
    return {kTextViewFailed, nullptr};
  }
  const uint32_t size = g_heldImage.size;
  // Everything that can turn the file away is tested on the view, so a rejected file never costs a copy.
  if (!IsPeFile(opened->view, size) || !HoldsImageBase(opened->view, size)) {
    return {kTextNotPeFile, kCaptionOpenFailed};
  }
  // A PE32+ image has a 64-bit ImageBase and its section table elsewhere: every number shown would be wrong.
  if (IsPe32PlusImage(opened->view, size)) {
    return {kTextPe32PlusUnsupported, kCaptionOpenFailed};
  }
  uint8_t* block = platform.AllocatePrivateBlock(size);
  if (block == nullptr) {
    return {kTextOutOfMemory, nullptr};
  }
  std::memcpy(block, opened->view, size);
  // Read from the copy, not the view: the held values must agree with the held bytes.
  g_heldImage.imageBase = ReadImageBase(block, size);
  g_heldImage.bytes = block;
  return kLoaded;
}

void CloseOpened(Platform& platform, const OpenedFile& opened) {
  if (opened.view != nullptr) {
    platform.UnmapView(opened.view);
  }
  if (opened.mapping != nullptr) {
    platform.CloseMapping(opened.mapping);
  }
  if (opened.file != nullptr) {
    platform.CloseFile(opened.file);
  }
}

}  // namespace

int LoadImageFile(const char* path, WindowRef window) {
  Platform& platform = *g_platform;
  OpenedFile opened = {nullptr, nullptr, nullptr};
  const LoadFailure failure = OpenAndCopy(platform, path, &opened);
  // The box comes first: while it is up the file stays open, so no one can write it meanwhile.
  if (failure.text != nullptr) {
    platform.ShowMessage(window, failure.text, failure.caption, MessageLook::Error);
  }
  CloseOpened(platform, opened);
  return failure.text == nullptr ? 1 : 0;
}

void ReleaseImage() {
  if (g_heldImage.bytes == nullptr) {
    return;
  }
  g_platform->FreePrivateBlock(g_heldImage.bytes);
  g_heldImage = {nullptr, 0, 0};
}
