/*
 * zarvo_file: one whole-file operation through the exports, for timing the
 * whole command beside coreutils and the openssl command line.
 *
 *   zarvo_file [-m] hash sha1|md5 FILE      prints the Base64 digest
 *   zarvo_file [-m] encrypt KEY FROM TO     Zarvo_EncryptFile, KEY the Base64 key text
 *   zarvo_file [-m] decrypt KEY FROM TO     Zarvo_DecryptFile
 *
 * -m prints the process's peak resident set size (KiB) on stderr after the
 * operation.  The exit status is the export's error code (or 2 for usage).
 */
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>

#include "zarvo.h"

static int usage(void) {
  fprintf(stderr,
          "usage: zarvo_file [-m] hash sha1|md5 FILE\n"
          "       zarvo_file [-m] encrypt|decrypt KEY FROM TO\n");
  return 2;
}

static int hash(const char* algorithm, const char* path) {
  int32_t id;
  if (strcmp(algorithm, "sha1") == 0)
    id = ZARVO_HASH_SHA1;
  else if (strcmp(algorithm, "md5") == 0)
    id = ZARVO_HASH_MD5;
  else
    return usage();
  char text[64];
  int error = 0;
  Zarvo_GetHashFromFile(path, id, text, sizeof text, &error);
  if (error == ZARVO_OK) printf("%s  %s\n", text, path);
  return error;
}

static int crypt(int encrypt, const char* key, const char* from, const char* to) {
  int error = 0;
  if (encrypt)
    Zarvo_EncryptFile(from, to, key, 0, &error);
  else
    Zarvo_DecryptFile(from, to, key, 0, &error);
  if (error != ZARVO_OK) fprintf(stderr, "zarvo_file: code %d\n", error);
  return error;
}

int main(int argc, char** argv) {
  int peak = 0;
  int a = 1;
  if (a < argc && strcmp(argv[a], "-m") == 0) {
    peak = 1;
    ++a;
  }
  int status;
  if (argc - a == 3 && strcmp(argv[a], "hash") == 0)
    status = hash(argv[a + 1], argv[a + 2]);
  else if (argc - a == 4 && strcmp(argv[a], "encrypt") == 0)
    status = crypt(1, argv[a + 1], argv[a + 2], argv[a + 3]);
  else if (argc - a == 4 && strcmp(argv[a], "decrypt") == 0)
    status = crypt(0, argv[a + 1], argv[a + 2], argv[a + 3]);
  else
    return usage();
  if (peak) {
    struct rusage usage_now;
    getrusage(RUSAGE_SELF, &usage_now);
    fprintf(stderr, "peak-rss-kib %ld\n", usage_now.ru_maxrss);
  }
  return status;
}
