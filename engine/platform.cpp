/*
 * Holds the pointer through which the engine reaches its platform.
 */
#include "engine/platform.h"

Platform* g_platform = nullptr;
