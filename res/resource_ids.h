// Resource and control ids, shared by the resource script and the code.
#pragma once

#define IDD_MAIN 101
#define IDI_MAIN 102
#define IDB_EDIT_PATTERN 104
#define IDB_TO_ADDRESS 107
#define IDB_TO_OFFSET 108
#define IDB_SELECT 109
#define IDB_CLOSE 111
#define IDB_MINIMIZE 112
#define IDB_BANNER 113

#define IDC_FILE_PATH 1000
#define IDC_SELECT 1001
#define IDC_RAW_OFFSET 1002
#define IDC_MEMORY_ADDRESS 1003
#define IDC_TO_ADDRESS 1004
#define IDC_TO_OFFSET 1005
#define IDC_CLOSE 1006
#define IDC_MINIMIZE 1007
#define IDC_HOME_PAGE 1009
