#include "driver.h"
#include "pc.h"

int main(int argc, char** argv) {
    startPlatform();
    exitProgram(vgashowMain(argc, argv));
}
