// Runs a fuzz target, without a fuzzer, on every file of the corpus directories (or on the single files)
// named on the command line, so that the ordinary test command keeps every fixture and every input that
// ever crashed passing. A target reports a failure by aborting; an empty or missing directory fails too,
// so that a wrong path cannot pass unnoticed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

bool ReadWholeFile(const fs::path& path, std::vector<char>* contents) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  contents->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Hands the target a buffer of exactly the input's length, as libFuzzer does, so that the sanitizers
// see a read past the end.
bool Replay(const fs::path& path) {
  std::vector<char> contents;
  if (!ReadWholeFile(path, &contents)) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.string().c_str());
    return false;
  }
  std::unique_ptr<uint8_t[]> input(new uint8_t[contents.size()]);
  std::copy(contents.begin(), contents.end(), input.get());
  // Named before it runs: a failing input aborts the process, and the last name shown is its own.
  std::printf("%s\n", path.string().c_str());
  std::fflush(stdout);
  LLVMFuzzerTestOneInput(input.get(), contents.size());
  return true;
}

// The regular files of a directory, in name order so that every run replays them alike.
std::vector<fs::path> FilesOf(const fs::path& directory, std::error_code* error) {
  std::vector<fs::path> files;
  for (fs::directory_iterator it(directory, *error), end; !*error && it != end; it.increment(*error)) {
    if (it->is_regular_file()) {
      files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIRECTORY_OR_FILE...\n", argv[0]);
    return 2;
  }
  size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const fs::path argument(argv[i]);
    std::error_code error;
    std::vector<fs::path> files;
    if (fs::is_directory(argument, error)) {
      files = FilesOf(argument, &error);
    } else if (fs::is_regular_file(argument, error)) {
      files.push_back(argument);
    }
    if (error || files.empty()) {
      std::fprintf(stderr, "replay: %s: no input to replay%s%s\n", argv[i], error ? ": " : "",
                   error ? error.message().c_str() : "");
      return 1;
    }
    for (const fs::path& file : files) {
      if (!Replay(file)) {
        return 1;
      }
    }
    std::printf("replayed %zu inputs from %s\n", files.size(), argv[i]);
    replayed += files.size();
  }
  std::printf("replayed %zu inputs in all, every check held\n", replayed);
  return 0;
}
