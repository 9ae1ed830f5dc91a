/* Calls the library's exports as commands read from stdin, one a line,
 * and prints one line for each: "OK" and the results, or "ERR" and the
 * error code.  Built by every build (Linux, 32- and 64-bit Windows), so
 * that cross_check.py can hand the same work to each and compare.
 *
 *   hash ALG HEX                  digest text of the bytes
 *   hashfile ALG PATH             digest text of the file
 *   encbuf|decbuf KEY HEX         the bytes through Zarvo_EncryptBuffer / DecryptBuffer
 *   encplain|decplain HEXKEY HEX  the same with a plain key (its bytes in hex)
 *   encfile|decfile SRC DST KEY   Zarvo_EncryptFile / Zarvo_DecryptFile
 *   makekeys BITS                 a new key pair: public text, private text
 *   encpub PUB BITS TEXT          Zarvo_EncryptWithPublic of a Base64 text
 *   decpriv PRIV TEXT             Zarvo_DecryptWithPrivate
 *   sign PRIV BITS TEXT           Zarvo_EncryptHash of a Base64 digest text
 *   recover PUB TEXT              Zarvo_DecryptHash
 *
 * No token holds a space (the texts are Base64, the paths are the test's
 * own).  */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zarvo.h"

enum { kLine = 1 << 20, kText = 1 << 16 };

static char line[kLine];
static unsigned char bytes[kLine / 2];
static char out_a[kText];
static char out_b[kText];

static size_t from_hex(const char* hex, unsigned char* dst) {
  size_t n = strlen(hex) / 2;
  for (size_t i = 0; i < n; ++i) {
    unsigned v = 0;
    sscanf(hex + 2 * i, "%2x", &v);
    dst[i] = (unsigned char)v;
  }
  return n;
}

static void print_hex(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i) printf("%02x", p[i]);
}

/* The next space-separated token of the line, or "" at its end. */
static char* next(char** at) {
  char* s = *at;
  while (*s == ' ') ++s;
  char* start = s;
  while (*s != '\0' && *s != ' ') ++s;
  if (*s != '\0') *s++ = '\0';
  *at = s;
  return start;
}

static void in_place(char** at, int plain, int decrypt, int* error) {
  char* key = next(at);
  size_t n = from_hex(next(at), bytes);
  if (plain) {
    static unsigned char raw_key[kText];
    size_t k = from_hex(key, raw_key);
    raw_key[k] = '\0';
    key = (char*)raw_key;
  }
  void(ZARVO_CALL * f)(unsigned char*, uint32_t, const char*, int32_t, int*) =
      plain ? (decrypt ? Zarvo_DecryptBufferPlain : Zarvo_EncryptBufferPlain)
            : (decrypt ? Zarvo_DecryptBuffer : Zarvo_EncryptBuffer);
  f(bytes, (uint32_t)n, key, 0, error);
  if (*error == ZARVO_OK) {
    printf("OK ");
    print_hex(bytes, n);
  }
}

static void run(char* at) {
  const char* command = next(&at);
  int error = ZARVO_E_INTERNAL;
  out_a[0] = '\0';
  if (strcmp(command, "hash") == 0) {
    int32_t algorithm = atoi(next(&at));
    size_t n = from_hex(next(&at), bytes);
    Zarvo_GetHash(bytes, (uint32_t)n, algorithm, out_a, kText, &error);
    if (error == ZARVO_OK) printf("OK %s", out_a);
  } else if (strcmp(command, "hashfile") == 0) {
    int32_t algorithm = atoi(next(&at));
    Zarvo_GetHashFromFile(next(&at), algorithm, out_a, kText, &error);
    if (error == ZARVO_OK) printf("OK %s", out_a);
  } else if (strcmp(command, "encbuf") == 0 || strcmp(command, "decbuf") == 0) {
    in_place(&at, 0, command[0] == 'd', &error);
  } else if (strcmp(command, "encplain") == 0 || strcmp(command, "decplain") == 0) {
    in_place(&at, 1, command[0] == 'd', &error);
  } else if (strcmp(command, "encfile") == 0 || strcmp(command, "decfile") == 0) {
    char* src = next(&at);
    char* dst = next(&at);
    char* key = next(&at);
    (command[0] == 'd' ? Zarvo_DecryptFile : Zarvo_EncryptFile)(src, dst, key, 0, &error);
    if (error == ZARVO_OK) printf("OK");
  } else if (strcmp(command, "makekeys") == 0) {
    uint32_t bits = (uint32_t)strtoul(next(&at), NULL, 10);
    Zarvo_MakeKeys(out_a, kText, out_b, kText, 0, bits, &error);
    if (error == ZARVO_OK) printf("OK %s %s", out_a, out_b);
  } else if (strcmp(command, "encpub") == 0 || strcmp(command, "sign") == 0) {
    char* key = next(&at);
    uint32_t bits = (uint32_t)strtoul(next(&at), NULL, 10);
    snprintf(out_a, kText, "%s", next(&at));
    (command[0] == 's' ? Zarvo_EncryptHash : Zarvo_EncryptWithPublic)(out_a, kText, key, 0, bits,
                                                                      &error);
    if (error == ZARVO_OK) printf("OK %s", out_a);
  } else if (strcmp(command, "decpriv") == 0 || strcmp(command, "recover") == 0) {
    char* key = next(&at);
    snprintf(out_a, kText, "%s", next(&at));
    (command[0] == 'r' ? Zarvo_DecryptHash : Zarvo_DecryptWithPrivate)(out_a, key, 0, &error);
    if (error == ZARVO_OK) printf("OK %s", out_a);
  } else {
    error = ZARVO_E_ARGUMENT;
  }
  if (error != ZARVO_OK) printf("ERR %d", error);
  printf("\n");
  fflush(stdout);
}

int main(void) {
  while (fgets(line, sizeof line, stdin) != NULL) {
    line[strcspn(line, "\r\n")] = '\0';
    if (line[0] != '\0') run(line);
  }
  return 0;
}
