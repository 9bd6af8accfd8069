#include <cstdio>

#include "driver.h"
#include "pc.h"
#include "selfexe.h"
#include "show.h"

// Placeholder until the dispatch lands: file mode only.
int vgashowMain(int argc, char** argv) {
    std::printf("vgashow\n");
    if (argc < 2) return 0;
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) return -1;
    return runSlideshow(f, false, 0, 0);
}
