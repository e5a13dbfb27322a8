// Where a value lies in a PE image, read from its headers and the file's size: for a value that the
// mapping does not convert, the part of the file or of the loaded image that holds it; for one that it
// converts, whether a later entry owns those bytes. The mapping's answer itself is FindSectionInHeaders's and
// never changes here. Pure functions of a parsed header view.
#pragma once

#include <cstdint>

#include "pe/pe_headers.h"

// Where a value that no section holds lies. The tests are made in this order, and the first that holds
// decides; "the ranges" are the mapping's [start, start + SizeOfRawData), modulo 2^32, so an entry whose
// range is empty or reaches 2^32 holds no raw data here either.
enum class Place {
  MapsToZero,       // the first entry whose range holds it maps it to 0, which reads as no match
  PastEndOfFile,    // raw offset: at or past the file's size
  PastSizeOfImage,  // RVA: at or past SizeOfImage
  Uninitialised,    // RVA: inside an entry's VirtualSize (SizeOfRawData when 0), past its raw data
  Headers,          // below the headers' end: SizeOfHeaders, or the end of the section table when later
  Overlay,          // raw offset: at or after the end of the last raw data, inside the file
  Gap,              // none of the above: between sections, or below the first one past the headers
};

struct ValuePlace {
  Place place;
  uint32_t entry;  // MapsToZero: the entry that maps it to 0; Uninitialised: the first whose tail holds it
};

// For a raw offset (from RawOffset) or an RVA (from Rva; 64 bits, as an address minus a 64-bit base can
// lie 4 GiB or more above it) that FindSectionInHeaders does not convert.
ValuePlace PlaceValue(const PeHeaders& headers, uint64_t value, MapFrom from);

// The headers' end as the places read it: the bytes up to the end of the section table are headers
// whatever SizeOfHeaders says, and the loader maps SizeOfHeaders bytes at RVA = offset.
uint64_t HeadersEnd(const PeHeaders& headers);

// The size the loader maps for an entry: its VirtualSize, read as SizeOfRawData when 0.
uint32_t LoadedSize(const SectionHeader& entry);

// The end of the last raw data in the file: where the overlay starts (0 when no entry has raw data). A
// range that holds nothing (empty, or reaching 2^32) ends no raw data, wherever it starts.
uint64_t RawDataEnd(const PeHeaders& headers);

// When the entry that decided value holds it only past its own VirtualSize (padding of its raw data, or
// for a raw offset, bytes the loader does not map for it) while a later entry holds it inside its
// VirtualSize: true, and *owner is the first such later entry. Inside means [VirtualAddress,
// VirtualAddress + VirtualSize) for an RVA and [PointerToRawData, PointerToRawData + min(VirtualSize,
// SizeOfRawData)) for a raw offset, with a VirtualSize of 0 read as SizeOfRawData, as the loader reads it.
bool FindShadowedOwner(const PeHeaders& headers, uint32_t decider, uint32_t value, MapFrom from,
                       uint32_t* owner);

// Whether no entry's range (of raw offsets, and of RVAs) meets a later entry's extent inside its
// VirtualSize, so that FindShadowedOwner is false for every value: ReadPeHeaders keeps it in
// PeHeaders::noEntryShadowed. A table of more than kShadowCheckedEntries entries gives false: the pairs
// are not all tried.
constexpr uint32_t kShadowCheckedEntries = 96;
bool NoEntryShadowed(const SectionHeader* sections, uint32_t count);
