#include "iff.h"

// Placeholder until the reader lands.
int readPicture(FILE*, uint8_t*, int16_t, int16_t, uint8_t*, int) { return 7; }
