// A bounds-checked little-endian reader over a block of bytes. Every read that would go past the end
// throws std::out_of_range, so a malformed resource fails the test that reads it instead of reading
// stray memory. Nothing here casts a structure over the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class ResourceReader {
 public:
  ResourceReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  explicit ResourceReader(const std::vector<uint8_t>& bytes) : ResourceReader(bytes.data(), bytes.size()) {}

  size_t Offset() const { return offset_; }
  size_t Size() const { return size_; }
  size_t Remaining() const { return size_ - offset_; }

  void Seek(size_t offset) {
    if (offset > size_) {
      Fail(offset, 0);
    }
    offset_ = offset;
  }
  void Skip(size_t count) {
    Require(count);
    offset_ += count;
  }
  // Moves to the next multiple of four counted from the start of the block.
  void AlignTo4() { Seek((offset_ + 3) & ~static_cast<size_t>(3)); }

  uint8_t U8() {
    Require(1);
    return data_[offset_++];
  }
  // A read either succeeds whole or throws and leaves the offset where it was.
  uint16_t U16() {
    Require(2);
    const uint16_t low = U8();
    return static_cast<uint16_t>(low | (U8() << 8));
  }
  uint32_t U32() {
    Require(4);
    const uint32_t low = U16();
    return low | (static_cast<uint32_t>(U16()) << 16);
  }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  int32_t I32() { return static_cast<int32_t>(U32()); }

  // A reader over count bytes from offset, whose own offsets and alignment start there.
  ResourceReader Slice(size_t offset, size_t count) const {
    if (offset > size_ || count > size_ - offset) {
      Fail(offset, count);
    }
    return ResourceReader(data_ + offset, count);
  }

  // Reads at an absolute offset without moving.
  uint16_t U16At(size_t offset) const { return ResourceReader(*this).SeekAnd(offset).U16(); }
  uint32_t U32At(size_t offset) const { return ResourceReader(*this).SeekAnd(offset).U32(); }

  // A UTF-16 string up to and including its terminating zero, which is not part of the result.
  std::wstring Utf16z() {
    std::wstring text;
    for (uint16_t unit = U16(); unit != 0; unit = U16()) {
      text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
  }
  // An 8-bit string up to and including its terminating zero.
  std::string Asciiz() {
    std::string text;
    for (uint8_t byte = U8(); byte != 0; byte = U8()) {
      text.push_back(static_cast<char>(byte));
    }
    return text;
  }
  std::vector<uint8_t> Bytes(size_t count) {
    Require(count);
    std::vector<uint8_t> bytes(data_ + offset_, data_ + offset_ + count);
    offset_ += count;
    return bytes;
  }

 private:
  ResourceReader& SeekAnd(size_t offset) {
    Seek(offset);
    return *this;
  }
  void Require(size_t count) const {
    if (count > size_ - offset_) {
      Fail(offset_, count);
    }
  }
  [[noreturn]] void Fail(size_t offset, size_t count) const {
    throw std::out_of_range("read of " + std::to_string(count) + " byte(s) at offset " +
                            std::to_string(offset) + " in a block of " + std::to_string(size_));
  }

  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};
