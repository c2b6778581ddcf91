// FPGA NAND controller driver.
#include "nandapi/NANDHardwareAPI.h"

// On the 32-bit target the object takes 188 bytes of the static buffer.
static_assert(sizeof(void*) != 4 || sizeof(NANDHardwareAPI) == 188, "driver object size");
