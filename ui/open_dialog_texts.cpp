// This file is UTF-8; the build stores its narrow literals as GBK (cmake/gbk-texts.cmake).
#include "ui/open_dialog_texts.h"

const char kTextOpenDialogFailed[] = "打开文件对话框出错，请再试一次或将文件拖曳到窗口上！";

// The literal's own terminating zero is the one that ends the list.
const char kOpenDialogFilter[] = "EXE 文件\0*.exe\0DLL 文件\0*.dll\0所有PE类型文件\0*.*\0";
const unsigned kOpenDialogFilterSize = sizeof kOpenDialogFilter;
