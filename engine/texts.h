// Every text the engine shows, as GBK (code page 936) bytes whatever the system's own code page.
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
