// Zarvo_GetVersion: 1 in each 16-bit half.
#include "zarvo.h"

extern "C" int32_t ZARVO_CALL Zarvo_GetVersion(void) { return 0x00010001; }
