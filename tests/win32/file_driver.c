/*
 * The file exports of Zarvo.dll called with Windows names, for same_file.sh,
 * which makes the names (drive letters, hard links, bind mounts) on the
 * Linux side.
 *
 *   zarvo_file_driver DLL encrypt|decrypt SOURCE DESTINATION
 *       calls Zarvo_EncryptFile or Zarvo_DecryptFile under a fixed key and
 *       exits with the code it stored (0 success, 2 a file refused or
 *       failed, ...);
 *   zarvo_file_driver hold PATH
 *       opens PATH for writing, sharing reads and writes as an editor or a
 *       log writer does, prints "held" and keeps it open until its
 *       standard input ends.
 *
 * Exit status 125: the driver itself could not do what it was asked.
 */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "zarvo.h"

typedef __typeof__(&Zarvo_EncryptFile) FileFn;
_Static_assert(__builtin_types_compatible_p(__typeof__(&Zarvo_DecryptFile), FileFn),
               "the two file exports share one signature");

/* 16 bytes of key, as Base64 key text. */
static const char kKey[] = "AAECAwQFBgcICQoLDA0ODw==";

static int hold(const char* path) {
  HANDLE h = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (h == INVALID_HANDLE_VALUE) {
    fprintf(stderr, "cannot open %s for writing: error %lu\n", path, GetLastError());
    return 125;
  }
  printf("held\n");
  fflush(stdout);
  while (getchar() != EOF) {
  }
  CloseHandle(h);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "hold") == 0) return hold(argv[2]);
  if (argc != 5 || (strcmp(argv[2], "encrypt") != 0 && strcmp(argv[2], "decrypt") != 0)) {
    fprintf(stderr, "usage: %s DLL encrypt|decrypt SOURCE DESTINATION | hold PATH\n", argv[0]);
    return 125;
  }
  HMODULE dll = LoadLibraryA(argv[1]);
  if (dll == NULL) {
    fprintf(stderr, "cannot load %s: error %lu\n", argv[1], GetLastError());
    return 125;
  }
  const char* name = strcmp(argv[2], "encrypt") == 0 ? "Zarvo_EncryptFile" : "Zarvo_DecryptFile";
  FileFn call = (FileFn)(void (*)(void))GetProcAddress(dll, name);
  if (call == NULL) {
    fprintf(stderr, "%s: not exported\n", name);
    return 125;
  }
  int error = -1;
  call(argv[3], argv[4], kKey, 0, &error);
  FreeLibrary(dll);
  return error >= 0 && error < 125 ? error : 125;
}
