// The listing of the section table that `sections` prints. Pure.
#pragma once

#include <cstdint>

#include "output_line.h"

// ImageBase, where the table lies, a column heading, then one line per entry.
uint32_t SectionListingLineCount(const PeHeaders& header);
OutputLine FormatSectionListingLine(const PeHeaders& header, uint32_t line);
