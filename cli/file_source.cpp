#include "cli/file_source.h"

#include <cerrno>

#include "cli/console.h"

namespace {

constexpr uint32_t kSkipPieceSize = 64 * 1024;

// Reads and drops count bytes of a file that cannot be positioned.
bool Skip(FileSource* state, uint64_t count) {
  uint8_t piece[kSkipPieceSize];
  while (count > 0) {
    const size_t wanted = count < kSkipPieceSize ? static_cast<size_t>(count) : kSkipPieceSize;
    const size_t got = std::fread(piece, 1, wanted, state->file);
    state->position += got;
    count -= got;
    if (got < wanted) {
      return !std::ferror(state->file);  // at its end: the read that follows gets nothing
    }
  }
  return true;
}

bool ReadFileAt(void* context, uint64_t offset, uint8_t* buffer, uint32_t length, uint32_t* got) {
  FileSource* state = static_cast<FileSource*>(context);
  *got = 0;
  if (offset != state->position) {
    if (state->seekable) {
      if (!SeekFile(state->file, offset)) {
        return false;
      }
      state->position = offset;
    } else if (offset < state->position) {
      errno = ESPIPE;  // the reader never asks for a byte twice, so this is a fault of its own
      return false;
    } else if (!Skip(state, offset - state->position)) {
      return false;
    }
  }
  if (offset != state->position) {
    return true;  // the file ended before offset
  }
  const size_t read = std::fread(buffer, 1, length, state->file);
  state->position += read;
  *got = static_cast<uint32_t>(read);
  return read == length || !std::ferror(state->file);
}

}  // namespace

ByteSource FileByteSource(FILE* file, FileSource* state) {
  uint64_t length = 0;
  state->file = file;
  state->position = 0;
  state->seekable = KnownFileLength(file, &length);
  return {state, state->seekable ? length : kUnknownSourceSize, ReadFileAt};
}
