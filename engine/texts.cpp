// This file is UTF-8; the build stores its narrow literals as GBK (cmake/gbk-texts.cmake).
#include "engine/texts.h"

// RunConversion shows this before it reads any field.
const char kTextNoImageHeld[] = "先打开文件才能进行偏移量的转换！";
const char kTextEmptyField[] = "请先输入偏移量！";
const char kTextNotHexDigit[] = "请输入0-9和A-Z之间的有效16进制数！";
const char kTextConversionFailed[] = "转换出错，请调整输入数据！";
// Used as a format string, so it must keep exactly one conversion, for an unsigned value, and its
// result must fit messageText.
const char kTextAddressTooSmallFormat[] = "输入的内存地址太小，应至少大于ImageBase=%08X";

const char kTextOpenFailed[] = "打开文件错误，请关闭不必要程序再试一次！";
const char kTextSizeQueryFailed[] = "获取文件大小错误！";
const char kTextMappingFailed[] = "创建文件映像错误！";
const char kTextViewFailed[] = "将文件映射到内存时出错！";
const char kTextNotPeFile[] = "不是有效的PE文件！";
const char kTextPe32PlusUnsupported[] = "不支持64位PE文件(PE32+)！";
const char kTextOutOfMemory[] = "内存不足，无法载入文件！";
// Goes with the two rejections by content; other load failures pass no caption.
const char kCaptionOpenFailed[] = "打开文件错误";
