/*
 * Zarvo.dll loaded as a plug-in and unloaded while threads that used it
 * still run, the way an application that loads and unloads plug-ins does.
 *
 *   zarvo_unload_driver PATH-OF-Zarvo.dll
 *
 * One cycle: LoadLibraryA; one thread draws random bytes and ends while
 * the DLL is loaded; four more draw and then wait; FreeLibrary while the
 * four still run; then they are let go.  Every thread must end within ten
 * seconds of being let go (a thread-exit hook left behind by the unloaded
 * DLL would hold them forever).  The cycle runs 101 times, and the process
 * must then exit by itself.  Exit status 0 when every check passed.
 */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "zarvo.h"

typedef __typeof__(&Zarvo_GetRandomBlock) GetRandomBlockFn;

enum { kWaiting = 4, kCycles = 101, kWaitMs = 10000 };

struct Worker {
  GetRandomBlockFn draw;
  HANDLE used;   /* set once the thread has drawn */
  HANDLE let_go; /* the thread waits on it after drawing; null: it ends at once */
  int error;
  unsigned char bytes[32];
};

static DWORD WINAPI work(LPVOID p) {
  struct Worker* w = (struct Worker*)p;
  w->error = -1;
  w->draw(w->bytes, sizeof w->bytes, &w->error);
  SetEvent(w->used);
  if (w->let_go != NULL) WaitForSingleObject(w->let_go, INFINITE);
  return w->error == ZARVO_OK ? 0 : 1;
}

/* Waits for a thread and checks that it ended well; closes its handle. */
static int joined(HANDLE thread, int cycle, const char* which) {
  DWORD code = 1;
  const DWORD waited = WaitForSingleObject(thread, kWaitMs);
  if (waited != WAIT_OBJECT_0) {
    printf("FAIL cycle %d: the %s thread did not end (wait result %lu)\n", cycle, which,
           (unsigned long)waited);
    return 0;
  }
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  if (code != 0) printf("FAIL cycle %d: the %s thread's draw failed\n", cycle, which);
  return code == 0;
}

static int cycle(const char* path, int n) {
  HMODULE dll = LoadLibraryA(path);
  if (dll == NULL) {
    printf("FAIL cycle %d: LoadLibraryA failed (%lu)\n", n, (unsigned long)GetLastError());
    return 0;
  }
  GetRandomBlockFn draw =
      (GetRandomBlockFn)(void (*)(void))GetProcAddress(dll, "Zarvo_GetRandomBlock");
  if (draw == NULL) {
    printf("FAIL cycle %d: Zarvo_GetRandomBlock not exported\n", n);
    FreeLibrary(dll);
    return 0;
  }
  int ok = 1;

  /* A thread that ends while the DLL is still loaded. */
  struct Worker early = {draw, CreateEventA(NULL, TRUE, FALSE, NULL), NULL, -1, {0}};
  HANDLE early_thread = CreateThread(NULL, 0, work, &early, 0, NULL);
  ok &= early_thread != NULL && joined(early_thread, n, "early");
  CloseHandle(early.used);

  /* Four that still run when the DLL goes. */
  HANDLE let_go = CreateEventA(NULL, TRUE, FALSE, NULL);
  struct Worker workers[kWaiting];
  HANDLE threads[kWaiting];
  HANDLE used[kWaiting];
  int started = 0;
  for (int i = 0; i < kWaiting; ++i) {
    workers[i] = (struct Worker){draw, CreateEventA(NULL, TRUE, FALSE, NULL), let_go, -1, {0}};
    used[i] = workers[i].used;
    threads[i] = CreateThread(NULL, 0, work, &workers[i], 0, NULL);
    if (threads[i] == NULL) break;
    ++started;
  }
  ok &= started == kWaiting;
  if (started > 0 && WaitForMultipleObjects((DWORD)started, used, TRUE, kWaitMs) != WAIT_OBJECT_0) {
    printf("FAIL cycle %d: the threads did not draw\n", n);
    ok = 0;
  }
  if (!FreeLibrary(dll)) {
    printf("FAIL cycle %d: FreeLibrary failed\n", n);
    ok = 0;
  }
  SetEvent(let_go);
  for (int i = 0; i < started; ++i) ok &= joined(threads[i], n, "waiting");
  for (int i = 0; i < kWaiting; ++i) CloseHandle(used[i]);
  CloseHandle(let_go);

  /* Different threads draw different bytes. */
  if (started == kWaiting && memcmp(workers[0].bytes, workers[1].bytes, 32) == 0) {
    printf("FAIL cycle %d: two threads drew the same bytes\n", n);
    ok = 0;
  }
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    printf("usage: %s PATH-OF-Zarvo.dll\n", argv[0]);
    return 2;
  }
  int failed = 0;
  for (int n = 1; n <= kCycles && failed < 3; ++n)
    if (!cycle(argv[1], n)) ++failed;
  printf("%s %d load, use and unload cycles with %d threads running at each unload\n",
         failed ? "FAIL" : "ok  ", kCycles, kWaiting);
  return failed ? 1 : 0;
}
