#include "pc.h"
#include "selfexe.h"

// Placeholder until strip mode lands.
void stripMode(const char*, int32_t) { exitProgram(0); }
