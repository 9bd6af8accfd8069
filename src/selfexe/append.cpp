#include "pc.h"
#include "selfexe.h"

// Placeholder until append mode lands.
void appendMode(const char*, int32_t, int, char**) { exitProgram(0); }
