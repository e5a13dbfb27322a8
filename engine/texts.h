// Every text the program shows, as GBK (code page 936) bytes whatever the system's own code page.
#pragma once

// Conversion command.
extern const char kTextNoImageHeld[];
extern const char kTextEmptyField[];
extern const char kTextNotHexDigit[];
extern const char kTextConversionFailed[];
extern const char kTextAddressTooSmallFormat[];  // takes ImageBase for its one %08X

// Image loading.
extern const char kTextOpenFailed[];
extern const char kTextSizeQueryFailed[];
extern const char kTextMappingFailed[];
extern const char kTextViewFailed[];
extern const char kTextNotPeFile[];
extern const char kTextPe32PlusUnsupported[];
extern const char kTextOutOfMemory[];
extern const char kCaptionOpenFailed[];

// The Open dialog's intake.
extern const char kTextOpenDialogFailed[];

// The Open dialog's filter: description and pattern pairs, each zero-terminated, the list ended by
// one more zero.
extern const char kOpenDialogFilter[];
extern const unsigned kOpenDialogFilterSize;  // bytes, the final zero included
