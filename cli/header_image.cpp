/*
 * Gives the English message for a header verdict, and builds a view over header bytes that the
 * caller owns, so the buffer must outlive the view.
 */
#include "header_image.h"

const char* HeaderVerdictText(HeaderVerdict verdict) {
  switch (verdict) {
    case HeaderVerdict::Whole:
      break;
    case HeaderVerdict::NoMzSignature:
      return "not a PE file (no MZ signature at its start)";
    case HeaderVerdict::NoPeSignature:
      return "not a PE file (no PE signature at e_lfanew)";
    case HeaderVerdict::CutShort:
      return "header cut short (the file ends before the end of its section table)";
  }
  // Whole breaks out to here, so it gives an empty string and not a null pointer.
  return "";
}

HeaderImage HeaderImageOver(uint8_t* bytes, uint32_t length) {
  HeaderImage header = {};
  header.image = {bytes, length, ReadImageBase(bytes, length)};
  header.pe32Plus = IsPe32PlusImage(bytes, length);
  // Uses pe32Plus and image.imageBase, so both must be set before this line.
  header.imageBase = header.pe32Plus ? ReadPe32PlusImageBase(bytes, length) : header.image.imageBase;
  LocateSectionTable(bytes, length, &header.table);
  return header;
}
