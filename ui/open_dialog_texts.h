// The window's own texts, those of the Open dialog, as GBK (code page 936) bytes whatever the system's
// own code page; the engine's texts are in engine/texts.h.
#pragma once

// What the box says when the Open dialog fails, as opposed to being cancelled.
extern const char kTextOpenDialogFailed[];

// The Open dialog's filter: description and pattern pairs, each zero-terminated, the list ended by
// one more zero.
extern const char kOpenDialogFilter[];
extern const unsigned kOpenDialogFilterSize;  // bytes, the final zero included
