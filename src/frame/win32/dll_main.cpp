// The loader entry.  Nothing is set up on attach; on detach the class
// library wipes and frees the per-thread random generators: a thread's own
// when it ends, all that are left when the DLL is unloaded, so that an
// application may unload the DLL while threads that used it still run.
// lpReserved is non-null on DLL_PROCESS_DETACH when the process is ending.
#include <windows.h>

#include "cryptolib/loader_detach.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_THREAD_DETACH) zarvo::library_thread_detach();
  if (reason == DLL_PROCESS_DETACH) zarvo::library_process_detach(reserved != nullptr);
  return TRUE;
}
