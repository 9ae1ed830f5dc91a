// What the class library does when Zarvo.dll's loader entry is told that a
// thread ends or that the DLL is unloaded: the per-thread random
// generators are wiped and freed there (Windows only; on POSIX a thread's
// generator goes with the thread).
#pragma once

namespace zarvo {

#if defined(_WIN32)
// DLL_THREAD_DETACH: the calling thread's generator.
void library_thread_detach() noexcept;
// DLL_PROCESS_DETACH: every generator left.  process_ending is true when
// the process is ending rather than the DLL being unloaded.
void library_process_detach(bool process_ending) noexcept;
#endif

}  // namespace zarvo
