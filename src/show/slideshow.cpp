#include "show.h"
#include "pc.h"

uint8_t loadedPalette[768];
uint8_t shownPalette[768];
uint16_t loopsPerMs;

// Placeholder until the show lands.
int runSlideshow(FILE* stream, bool, int32_t, int32_t) { return fclose(stream) == 0 ? 0 : -1; }
