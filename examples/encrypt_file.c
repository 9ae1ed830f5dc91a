/*
 * encrypt_file: encrypts a file, decrypts the result and checks that the
 * round trip gives back the original bytes, all through the public API.
 *
 *   zarvo_example FILE
 *
 * Writes FILE.zarvo and FILE.zarvo.out next to FILE.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zarvo.h"

/* Encrypts a file under a fresh random key, decrypts the result to a third file and compares that
   with the source byte by byte. Each step needs the one before it, so the shared error variable is
   checked after every step that sets it. The exit code is 0 for a match, 2 for wrong usage and 1
   for other failures. */
static int same_contents(const char* a, const char* b) {
  FILE* fa = fopen(a, "rb");
  FILE* fb = fopen(b, "rb");
  int same = fa != NULL && fb != NULL;
  while (same) {
    int ca = fgetc(fa);
    int cb = fgetc(fb);
    /* EOF differs from every byte value, so a file that ends early counts as different; two files
       ending together leave same at 1. */
    if (ca != cb) same = 0;
    if (ca == EOF || cb == EOF) break;
  }
  if (fa) fclose(fa);
  if (fb) fclose(fb);
  return same;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const char* plain = argv[1];
  size_t n = strlen(plain);
  /* ".zarvo" takes 6 characters and ".zarvo.out" 10, each plus a NUL. */
  char* sealed = malloc(n + 7);
  char* opened = malloc(n + 11);
  if (sealed == NULL || opened == NULL) return 1;
  snprintf(sealed, n + 7, "%s.zarvo", plain);
  snprintf(opened, n + 11, "%s.zarvo.out", plain);

  int error = 0;
  /* 256 bits are 32 bytes, or 44 Base64 characters and a NUL, which 64 holds. */
  char key[64];
  int32_t length = Zarvo_GetRandomKey(key, sizeof key, 256, &error);
  if (error != ZARVO_OK) {
    fprintf(stderr, "Zarvo_GetRandomKey failed with code %d\n", error);
    return 1;
  }
  printf("library version 0x%08x\n", (unsigned)Zarvo_GetVersion());
  printf("random 256-bit key (%d Base64 characters): %s\n", (int)length, key);

  Zarvo_EncryptFile(plain, sealed, key, 0, &error);
  if (error != ZARVO_OK) {
    fprintf(stderr, "Zarvo_EncryptFile failed with code %d\n", error);
    return 1;
  }
  printf("encrypted %s -> %s\n", plain, sealed);

  Zarvo_DecryptFile(sealed, opened, key, 0, &error);
  if (error != ZARVO_OK) {
    fprintf(stderr, "Zarvo_DecryptFile failed with code %d\n", error);
    return 1;
  }
  printf("decrypted %s -> %s\n", sealed, opened);

  if (!same_contents(plain, opened)) {
    fprintf(stderr, "round trip differs from %s\n", plain);
    return 1;
  }
  printf("round trip matches the original\n");
  free(sealed);
  free(opened);
  return 0;
}
