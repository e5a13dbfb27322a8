// A test with a temporary folder of its own, made before the test runs, and the writer of its fixture
// files, for the tests that start the real programs on files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.Made()) << "no temporary folder"; }

  // Writes bytes into the folder at name and gives the file's path; a file that cannot be written fails
  // the test.
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = folder.Write(name, bytes);
    EXPECT_FALSE(path.empty()) << name;
    return path;
  }

  TempFolder folder;
};
