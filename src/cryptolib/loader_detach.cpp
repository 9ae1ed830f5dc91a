/*
 * Passes the Windows loader's detach notices on to the per-thread random generators; on other
 * platforms it compiles to nothing.
 */
#include "cryptolib/loader_detach.h"

#if defined(_WIN32)
#include "cryptolib/random/thread_random.h"

namespace zarvo {

void library_thread_detach() noexcept { thread_random::thread_detach(); }

void library_process_detach(bool process_ending) noexcept {
  thread_random::process_detach(process_ending);
}

}  // namespace zarvo
#endif
