/*
 * Reads art files from the folder that the build names in PEOFFSET_ART_FOLDER, and words a
 * ButtonArt for test messages.
 */
#include "tests/support/windows/committed_art.h"

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "tests/support/windows/test_files.h"

#ifndef PEOFFSET_ART_FOLDER
#error "PEOFFSET_ART_FOLDER must name the folder of the committed art"
#endif

std::vector<uint8_t> ArtFile(const char* name) {
  const std::string path = std::string(PEOFFSET_ART_FOLDER) + "/" + name;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path);
  // An empty file does not throw: the optional then holds an empty vector.
  if (!bytes) {
    throw std::runtime_error("cannot read " + path);
  }
  return *bytes;
}

void PrintTo(const ButtonArt& art, std::ostream* os) {
  *os << art.artFile << " on control " << art.controlId;
}
