// Why a file's headers cannot be used, as the error message says it. Pure.
#pragma once

#include "pe/pe_headers.h"

// The reason for a result other than Whole and ReadError (whose reason is the system's), in English.
const char* HeaderReadText(HeaderReadResult result);
