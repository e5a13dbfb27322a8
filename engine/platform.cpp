#include "platform.h"

Platform* g_platform = nullptr;
