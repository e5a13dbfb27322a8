// Raw file offsets from standard input to addresses with LIEF, as a user's program would do it: the
// file parsed once, then each offset through the section that LIEF finds for it, one line per offset
// on standard output ("OFFSET ADDRESS", or "OFFSET: none"). Built and run by run-cli-bench.sh.
//   lief_o2a FILE < offsets
#include <LIEF/PE.hpp>

#include <cinttypes>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lief_o2a FILE < offsets\n");
    return 2;
  }
  std::unique_ptr<LIEF::PE::Binary> pe;
  try {
    pe = LIEF::PE::Parser::parse(argv[1]);
  } catch (const LIEF::exception& error) {
    std::fprintf(stderr, "lief_o2a: %s: %s\n", argv[1], error.what());
    return 2;
  }
  const uint64_t base = pe->optional_header().imagebase();
  std::ios::sync_with_stdio(false);
  std::string text;
  while (std::cin >> text) {
    const uint64_t offset = std::stoull(text, nullptr, 16);
    try {
      const LIEF::PE::Section& section = pe->section_from_offset(offset);
      std::printf("%s %08" PRIX64 "\n", text.c_str(),
                  base + section.virtual_address() + offset - section.pointerto_raw_data());
    } catch (const LIEF::exception&) {
      std::printf("%s: none\n", text.c_str());
    }
  }
  return 0;
}
