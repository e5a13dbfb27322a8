// The PE reader's two section walks on tables of 1 to 65535 entries, for a value held by the last
// section and for one that no section holds (both read the whole table), and the engine's conversion
// command's pure steps. Every benchmark also reports how many heap allocations one call makes, and before
// any benchmark runs the walks are checked to make none at all.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "engine/conversion.h"
#include "pe/pe_headers.h"
#include "pe/pe_image.h"
#include "pe/section_index.h"
#include "tests/support/pe_builder.h"

// Counting allocations: every malloc, calloc and realloc of the process (operator new included) passes
// through these, which hand the work to the C library's own allocator. A sanitizer build has its own
// allocator in their place, so there nothing is counted.
#ifndef PEOFFSET_BENCH_NO_ALLOCATION_COUNT
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace {
// Plain, not atomic: the benchmarks run on one thread, and an allocation there is what is looked for.
volatile uint64_t g_allocations = 0;
}  // namespace

extern "C" void* malloc(size_t size) noexcept {
  g_allocations = g_allocations + 1;
  return __libc_malloc(size);
}

extern "C" void* calloc(size_t count, size_t size) noexcept {
  g_allocations = g_allocations + 1;
  return __libc_calloc(count, size);
}

extern "C" void* realloc(void* block, size_t size) noexcept {
  g_allocations = g_allocations + 1;
  return __libc_realloc(block, size);
}

constexpr bool kCountsAllocations = true;
uint64_t Allocations() {
  return g_allocations;
}
#else
constexpr bool kCountsAllocations = false;
uint64_t Allocations() {
  return 0;
}
#endif

namespace {

// Section i: raw data at 0x400 + 0x200 i, mapped at RVA 0x1000 + 0x1000 i, 0x200 bytes of each.
constexpr uint32_t kFirstRaw = 0x400;
constexpr uint32_t kRawStep = 0x200;
constexpr uint32_t kFirstRva = 0x1000;
constexpr uint32_t kRvaStep = 0x1000;
constexpr uint32_t kSectionSize = 0x200;
constexpr uint32_t kIntoSection = 0x10;
constexpr uint32_t kHeldByNone = 0xFFFFFFF0;

// Heap allocations per call since before, where they are counted.
void ReportAllocations(benchmark::State& state, uint64_t before) {
  if (kCountsAllocations) {
    state.counters["allocs/call"] =
        static_cast<double>(Allocations() - before) / static_cast<double>(state.iterations());
  }
}

// Which value a walk is asked for.
enum Target { kLastSection = 0, kNoSection = 1 };

struct Held {
  std::vector<uint8_t> bytes;
  PeImage image;
};

// One image per table size, built on first use and kept: the 65535-entry one is 2.6 MB.
const Held& ImageWithSections(uint32_t count) {
  static std::map<uint32_t, Held> images;
  auto found = images.find(count);
  if (found != images.end()) {
    return found->second;
  }
  PeLayout layout = SampleLayout();
  layout.fileLength = 0;
  layout.sections.clear();
  for (uint32_t i = 0; i < count; ++i) {
    layout.sections.push_back(
        {kFirstRva + kRvaStep * i, kSectionSize, kSectionSize, kFirstRaw + kRawStep * i});
  }
  Held& held = images[count];
  held.bytes = BuildPe(layout);
  held.image = ImageOver(held.bytes);
  return held;
}

uint32_t LastRaw(uint32_t count) {
  return kFirstRaw + kRawStep * (count - 1) + kIntoSection;
}

uint32_t LastRva(uint32_t count) {
  return kFirstRva + kRvaStep * (count - 1) + kIntoSection;
}

// Runs the walk on value once per iteration, and checks its answer once.
template <typename Walk>
void RunWalk(benchmark::State& state, Walk walk, uint32_t value, uint32_t expected) {
  const uint32_t count = static_cast<uint32_t>(state.range(0));
  const PeImage& image = ImageWithSections(count).image;
  if (walk(image, value) != expected) {
    state.SkipWithError("the walk gives a wrong answer");
    return;
  }
  const uint64_t before = Allocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(walk(image, value));
  }
  ReportAllocations(state, before);
  state.counters["entries/s"] =
      benchmark::Counter(static_cast<double>(count) * state.iterations(), benchmark::Counter::kIsRate);
  state.SetLabel(state.range(1) == kLastSection ? "last section" : "no section");
}

void BM_RawOffsetToRva(benchmark::State& state) {
  const uint32_t count = static_cast<uint32_t>(state.range(0));
  const bool hit = state.range(1) == kLastSection;
  RunWalk(state, RawOffsetToRva, hit ? LastRaw(count) : kHeldByNone, hit ? LastRva(count) : 0);
}

void BM_RvaToRawOffset(benchmark::State& state) {
  const uint32_t count = static_cast<uint32_t>(state.range(0));
  const bool hit = state.range(1) == kLastSection;
  RunWalk(state, RvaToRawOffset, hit ? LastRva(count) : kHeldByNone, hit ? LastRaw(count) : 0);
}

void TableSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"sections", "miss"});
  for (int64_t count : {1, 16, 96, 65535}) {
    for (int64_t target : {kLastSection, kNoSection}) {
      b->Args({count, target});
    }
  }
}

BENCHMARK(BM_RawOffsetToRva)->Apply(TableSizes);
BENCHMARK(BM_RvaToRawOffset)->Apply(TableSizes);

const char* const kHexTexts[] = {"1", "1000", "00401000", "FFFFFFFFF"};

void BM_ParseHexText(benchmark::State& state) {
  const char* text = kHexTexts[state.range(0)];
  const uint32_t length = static_cast<uint32_t>(std::strlen(text));
  const uint64_t before = Allocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(ParseHexText(text, length));
  }
  ReportAllocations(state, before);
  state.SetLabel(text);
}
BENCHMARK(BM_ParseHexText)->DenseRange(0, 3);

struct ConversionCase {
  const char* name;
  ConversionDirection direction;
  const char* text;
};

// On the sample image (ImageBase 0x400000, three sections): each kind of outcome once.
const ConversionCase kConversionCases[] = {
    {"offset to address", OffsetToAddress, "1800"},    // maps through the second section
    {"address to offset", AddressToOffset, "403000"},  // the same byte back
    {"offset held by none", OffsetToAddress, "3FF"},   // a failure box
    {"address below ImageBase", AddressToOffset, "1000"},
    {"not a hex number", OffsetToAddress, "12G4"},
    {"empty field", AddressToOffset, ""},
};

void BM_ConvertFieldText(benchmark::State& state) {
  static std::vector<uint8_t> sample = BuildPe(SampleLayout());
  const PeImage image = ImageOver(sample);
  const ConversionCase& c = kConversionCases[state.range(0)];
  const uint32_t length = static_cast<uint32_t>(std::strlen(c.text));
  const uint64_t before = Allocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ConvertFieldText(c.direction, c.text, length, image));
  }
  ReportAllocations(state, before);
  state.SetLabel(c.name);
}
BENCHMARK(BM_ConvertFieldText)->DenseRange(0, 5);

// The companion's lookup on its header view: the walk against the index (pe/section_index.h), on the
// same tables, for raw offsets each in a section drawn at random, as a list of hits gives them (a fixed
// value would let the branch predictor learn the walk). Where the index overtakes the walk is where
// tables start to get one (kIndexedTableSize).
constexpr uint32_t kLookupValues = 4096;  // a power of two, cycled through

void BM_FindSection(benchmark::State& state) {
  const uint32_t count = static_cast<uint32_t>(state.range(0));
  const bool indexed = state.range(1) != 0;
  std::vector<SectionHeader> sections(count);
  for (uint32_t i = 0; i < count; ++i) {
    sections[i] = {};
    sections[i].virtualAddress = kFirstRva + kRvaStep * i;
    sections[i].sizeOfRawData = kSectionSize;
    sections[i].pointerToRawData = kFirstRaw + kRawStep * i;
  }
  SectionIndex index = {};
  if (indexed && !BuildSectionIndex(sections.data(), count, MapFrom::RawOffset, &index)) {
    state.SkipWithError("no memory for the index");
    return;
  }
  std::vector<uint32_t> values(kLookupValues);
  uint32_t seed = 12345;
  for (uint32_t& value : values) {
    seed = seed * 1103515245u + 12345u;
    value = kFirstRaw + kRawStep * ((seed >> 8) % count) + (seed >> 20) % kSectionSize;
    const SectionMatch match = FindSectionIndexed(index, sections.data(), count, value, MapFrom::RawOffset);
    if (!match.found || match.result != kFirstRva + (value - kFirstRaw) / kRawStep * kRvaStep +
                                            (value - kFirstRaw) % kRawStep) {
      state.SkipWithError("the lookup gives a wrong answer");
      FreeSectionIndex(&index);
      return;
    }
  }
  const uint64_t before = Allocations();
  uint32_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindSectionIndexed(index, sections.data(), count, values[next++ % kLookupValues],
                                                MapFrom::RawOffset));
  }
  ReportAllocations(state, before);
  FreeSectionIndex(&index);
  state.SetLabel(indexed ? "index" : "walk");
}

void LookupTableSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"sections", "indexed"});
  for (int64_t count : {1, 4, 8, 10, 12, 14, 16, 24, 32, 64, 96, 1024, 65535}) {
    for (int64_t indexed : {0, 1}) {
      b->Args({count, indexed});
    }
  }
}
BENCHMARK(BM_FindSection)->Apply(LookupTableSizes);

// Before anything is measured: a thousand walks of each kind on each table make no allocation.
bool WalksAllocateNothing() {
  constexpr int kCalls = 1000;
  for (uint32_t count : {1u, 16u, 96u, 65535u}) {
    const PeImage& image = ImageWithSections(count).image;  // built before counting
    const uint64_t before = Allocations();
    uint32_t sink = 0;
    for (int i = 0; i < kCalls; ++i) {
      sink += RawOffsetToRva(image, LastRaw(count)) + RawOffsetToRva(image, kHeldByNone);
      sink += RvaToRawOffset(image, LastRva(count)) + RvaToRawOffset(image, kHeldByNone);
    }
    benchmark::DoNotOptimize(sink);
    const uint64_t made = Allocations() - before;
    if (made != 0) {
      std::fprintf(stderr, "engine_bench: the walks on %u sections made %llu allocations\n", count,
                   static_cast<unsigned long long>(made));
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (kCountsAllocations) {
    // The counter itself must see what it is meant to see.
    const uint64_t before = Allocations();
    void* probe = std::malloc(16);
    benchmark::DoNotOptimize(probe);
    std::free(probe);
    if (Allocations() == before) {
      std::fprintf(stderr, "engine_bench: the allocation counter does not count\n");
      return 1;
    }
    if (!WalksAllocateNothing()) {
      return 1;
    }
    std::printf("engine_bench: the section walks made no allocation (4000 walks on each table)\n");
  } else {
    std::printf("engine_bench: allocations are not counted in this build (a sanitizer owns malloc)\n");
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
