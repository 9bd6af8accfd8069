#include "selfexe.h"

// Placeholder until the core length lands.
int32_t exeCoreLength(const char*) { return 1; }
