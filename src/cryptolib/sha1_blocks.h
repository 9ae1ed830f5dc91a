// SHA-1 for THashSHA: nettle's sha1_ctx and its padding, with whole blocks
// run through the CPU's SHA instructions where it has them.
//
// nettle's own SHA instruction path compresses one block per call and
// loads and stores the state around each one; here a run of blocks keeps
// the state in registers.  The choice is made at run time, once: other
// CPUs (and the 32-bit DLL on a CPU without them) use nettle's code.
#pragma once

#include <nettle/nettle-meta.h>

namespace zarvo {

// nettle_sha1 with the faster update.
extern const nettle_hash sha1_description;

}  // namespace zarvo
