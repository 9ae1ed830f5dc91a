/*
 * A caller that uses Zarvo.dll the way programs in other languages do: it
 * loads the DLL with LoadLibraryA, looks every export up by name with
 * GetProcAddress (no import library, no header-declared linkage), calls each
 * export once and checks the result.
 *
 *   zarvo_load_driver PATH-OF-Zarvo.dll
 *
 * An export the DLL does not have is a failure, and the checks that need it
 * are left out.  Exit status 0 when every check passed.
 */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "zarvo.h"

/* The pointer types come from the declarations in zarvo.h, so a signature
 * that drifts from the header does not compile here. */
typedef __typeof__(&Zarvo_GetVersion) GetVersionFn;
typedef __typeof__(&CodificarBuffer) CodificarBufferFn;
typedef __typeof__(&DecodificarBuffer) DecodificarBufferFn;
typedef __typeof__(&Zarvo_GetHash) GetHashFn;
typedef __typeof__(&Zarvo_GetHashFromFile) GetHashFromFileFn;
typedef __typeof__(&Zarvo_GetRandomBlock) GetRandomBlockFn;
typedef __typeof__(&Zarvo_GetRandomKey) GetRandomKeyFn;
/* The four buffer exports share one signature, as do the two file
 * exports and the two pairs of RSA exports; the asserts below keep it so. */
typedef __typeof__(&Zarvo_EncryptBuffer) EncryptBufferFn;
typedef __typeof__(&Zarvo_EncryptFile) EncryptFileFn;
typedef __typeof__(&Zarvo_MakeKeys) MakeKeysFn;
typedef __typeof__(&Zarvo_EncryptWithPublic) EncryptWithPublicFn;
typedef __typeof__(&Zarvo_DecryptWithPrivate) DecryptWithPrivateFn;
#define SAME_TYPE(a, b) _Static_assert(__builtin_types_compatible_p(__typeof__(&a), b), #a)
SAME_TYPE(Zarvo_DecryptBuffer, EncryptBufferFn);
SAME_TYPE(Zarvo_EncryptBufferPlain, EncryptBufferFn);
SAME_TYPE(Zarvo_DecryptBufferPlain, EncryptBufferFn);
SAME_TYPE(Zarvo_DecryptFile, EncryptFileFn);
SAME_TYPE(Zarvo_EncryptHash, EncryptWithPublicFn);
SAME_TYPE(Zarvo_DecryptHash, DecryptWithPrivateFn);

static HMODULE dll;
static int failures;

/* The export, or null (a failure) when the DLL lacks it. */
static void (*find(const char* name))(void) {
  FARPROC p = GetProcAddress(dll, name);
  if (p == NULL) {
    printf("FAIL %s: not exported\n", name);
    ++failures;
    return NULL;
  }
  return (void (*)(void))p;
}
#define FIND(type, name) ((type)find(name))

static void check(int ok, const char* name, const char* what) {
  printf("%s %s: %s\n", ok ? "ok  " : "FAIL", name, what);
  if (!ok) ++failures;
}

/* A file in the temporary directory; "" when none can be made. */
static void temp_file(char path[MAX_PATH]) {
  char dir[MAX_PATH];
  path[0] = '\0';
  DWORD n = GetTempPathA(MAX_PATH, dir);
  if (n == 0 || n >= MAX_PATH || GetTempFileNameA(dir, "zrv", 0, path) == 0) path[0] = '\0';
}

static int write_file(const char* path, const void* data, size_t n) {
  FILE* f = fopen(path, "wb");
  if (f == NULL) return 0;
  size_t w = fwrite(data, 1, n, f);
  return fclose(f) == 0 && w == n;
}

/* Reads at most cap bytes; returns the count, or -1. */
static long read_file(const char* path, unsigned char* data, size_t cap) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) return -1;
  size_t r = fread(data, 1, cap, f);
  fclose(f);
  return (long)r;
}

static void base64_exports(void) {
  CodificarBufferFn encode = FIND(CodificarBufferFn, "CodificarBuffer");
  DecodificarBufferFn decode = FIND(DecodificarBufferFn, "DecodificarBuffer");
  if (encode != NULL) {
    char text[8];
    int error = 7; /* left as it was on success */
    memset(text, '#', sizeof text);
    uint32_t n = encode((const unsigned char*)"abc", 3, text, &error);
    check(n == 4 && memcmp(text, "YWJj", 4) == 0 && text[4] == '#' && error == 7, "CodificarBuffer",
          "\"abc\" is YWJj, no NUL written, error variable kept");
  }
  if (decode != NULL) {
    unsigned char data[8];
    uint32_t n = 0;
    int error = 7;
    unsigned char ok = decode("emFydm8=", 8, data, &n, &error);
    check(ok && n == 5 && memcmp(data, "zarvo", 5) == 0 && error == 7, "DecodificarBuffer",
          "emFydm8= is \"zarvo\", error variable kept");
  }
}

static void digest_exports(void) {
  GetHashFn hash = FIND(GetHashFn, "Zarvo_GetHash");
  GetHashFromFileFn hash_file = FIND(GetHashFromFileFn, "Zarvo_GetHashFromFile");
  if (hash != NULL) {
    char text[64];
    int error = -1;
    hash((const unsigned char*)"abc", 3, ZARVO_HASH_SHA1, text, sizeof text, &error);
    check(error == ZARVO_OK && strcmp(text, "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=") == 0, "Zarvo_GetHash",
          "SHA-1 of \"abc\"");
  }
  if (hash_file != NULL) {
    char path[MAX_PATH];
    char text[64] = "";
    int error = -1;
    temp_file(path);
    if (path[0] != '\0' && write_file(path, "abc", 3)) {
      hash_file(path, ZARVO_HASH_MD5, text, sizeof text, &error);
      DeleteFileA(path);
    }
    check(error == ZARVO_OK && strcmp(text, "kAFQmDzST7DWlj99KOF/cg==") == 0,
          "Zarvo_GetHashFromFile", "MD5 of a file holding \"abc\"");
  }
}

/* Fills key with a fresh Base64 key text of 128 bits ("" on failure). */
static void random_exports(char key[64]) {
  GetRandomBlockFn block = FIND(GetRandomBlockFn, "Zarvo_GetRandomBlock");
  GetRandomKeyFn random_key = FIND(GetRandomKeyFn, "Zarvo_GetRandomKey");
  key[0] = '\0';
  if (block != NULL) {
    unsigned char bytes[32];
    unsigned char zero[32];
    int error = -1;
    memset(bytes, 0, sizeof bytes);
    memset(zero, 0, sizeof zero);
    block(bytes, sizeof bytes, &error);
    check(error == ZARVO_OK && memcmp(bytes, zero, sizeof bytes) != 0, "Zarvo_GetRandomBlock",
          "32 bytes, not all zero");
  }
  if (random_key != NULL) {
    char text[64];
    int error = -1;
    int32_t n = random_key(text, sizeof text, 128, &error);
    check(error == ZARVO_OK && n == 24 && strlen(text) == 24, "Zarvo_GetRandomKey",
          "128 bits give 24 characters and a NUL");
    if (error == ZARVO_OK && n == 24) strcpy(key, text);
  }
}

/* Blowfish-CBC with a zero IV over two whole blocks, from Python's
 * cryptography: the Base64 key is the bytes 0..15, the plain key the text's
 * own 16 bytes. */
static void buffer_exports(void) {
  static const struct {
    const char* encrypt_name;
    const char* decrypt_name;
    const char* key;
    unsigned char cipher[16];
  } cases[2] = {
      {"Zarvo_EncryptBuffer",
       "Zarvo_DecryptBuffer",
       "AAECAwQFBgcICQoLDA0ODw==",
       {0xe2, 0x9a, 0x19, 0xd6, 0xab, 0x7f, 0xfd, 0xde, 0x8c, 0xf5, 0xcb, 0x5d, 0x55, 0x81, 0x66,
        0x62}},
      {"Zarvo_EncryptBufferPlain",
       "Zarvo_DecryptBufferPlain",
       "a plain key text",
       {0x10, 0x4f, 0x2f, 0x23, 0x3f, 0xfe, 0x50, 0xb5, 0x13, 0xc9, 0x89, 0x60, 0x6d, 0x7c, 0x6e,
        0xdf}},
  };
  static const unsigned char plain[16] = "sixteen bytes!!";
  for (int i = 0; i < 2; ++i) {
    EncryptBufferFn encrypt = FIND(EncryptBufferFn, cases[i].encrypt_name);
    EncryptBufferFn decrypt = FIND(EncryptBufferFn, cases[i].decrypt_name);
    unsigned char data[16];
    int error = -1;
    if (encrypt != NULL) {
      memcpy(data, plain, sizeof data);
      encrypt(data, sizeof data, cases[i].key, 0, &error);
      check(error == ZARVO_OK && memcmp(data, cases[i].cipher, sizeof data) == 0,
            cases[i].encrypt_name, "the known ciphertext, in place");
    }
    if (decrypt != NULL) {
      memcpy(data, cases[i].cipher, sizeof data);
      error = -1;
      decrypt(data, sizeof data, cases[i].key, 0, &error);
      check(error == ZARVO_OK && memcmp(data, plain, sizeof data) == 0, cases[i].decrypt_name,
            "the known plaintext, in place");
    }
  }
}

static void file_exports(const char* key) {
  EncryptFileFn encrypt = FIND(EncryptFileFn, "Zarvo_EncryptFile");
  EncryptFileFn decrypt = FIND(EncryptFileFn, "Zarvo_DecryptFile");
  if (encrypt == NULL || decrypt == NULL || key[0] == '\0') return;
  char source[MAX_PATH], middle[MAX_PATH], back[MAX_PATH];
  temp_file(source);
  temp_file(middle);
  temp_file(back);
  static const char text[] = "file content that is not a whole number of Blowfish blocks";
  const size_t length = sizeof text - 1;
  /* The writer pads to whole 8-byte blocks and appends the pad count. */
  const size_t pad = (8 - length % 8) % 8;
  unsigned char got[256];
  int error = -1;
  if (source[0] == '\0' || middle[0] == '\0' || back[0] == '\0' ||
      !write_file(source, text, length)) {
    check(0, "Zarvo_EncryptFile", "temporary files");
    return;
  }
  encrypt(source, middle, key, 0, &error);
  long n = read_file(middle, got, sizeof got);
  check(error == ZARVO_OK && n == (long)(length + pad + 1) && got[length + pad] == pad,
        "Zarvo_EncryptFile", "whole blocks of ciphertext, then the pad count");
  error = -1;
  decrypt(middle, back, key, 0, &error);
  n = read_file(back, got, sizeof got);
  check(error == ZARVO_OK && n == (long)length && memcmp(got, text, length) == 0,
        "Zarvo_DecryptFile", "gives the original file back");
  DeleteFileA(source);
  DeleteFileA(middle);
  DeleteFileA(back);
}

static void rsa_exports(void) {
  MakeKeysFn make_keys = FIND(MakeKeysFn, "Zarvo_MakeKeys");
  EncryptWithPublicFn encrypt = FIND(EncryptWithPublicFn, "Zarvo_EncryptWithPublic");
  DecryptWithPrivateFn decrypt = FIND(DecryptWithPrivateFn, "Zarvo_DecryptWithPrivate");
  EncryptWithPublicFn sign = FIND(EncryptWithPublicFn, "Zarvo_EncryptHash");
  DecryptWithPrivateFn recover = FIND(DecryptWithPrivateFn, "Zarvo_DecryptHash");
  if (make_keys == NULL) return; /* the others need a key pair */
  enum { bits = 1024 };
  static char public_key[4096], private_key[8192];
  int error = -1;
  make_keys(public_key, sizeof public_key, private_key, sizeof private_key, 0, bits, &error);
  check(error == ZARVO_OK && public_key[0] != '\0' && private_key[0] != '\0', "Zarvo_MakeKeys",
        "a 1024-bit pair as two key texts");
  if (error != ZARVO_OK) return;

  static const char message[] = "AAECAwQFBgcICQ=="; /* bytes 0..9 */
  char text[1024];
  if (encrypt != NULL) {
    strcpy(text, message);
    encrypt(text, sizeof text, public_key, 0, bits, &error);
    check(error == ZARVO_OK && strcmp(text, message) != 0, "Zarvo_EncryptWithPublic",
          "a ciphertext text in place");
    if (decrypt != NULL && error == ZARVO_OK) {
      error = -1;
      decrypt(text, private_key, 0, &error);
      check(error == ZARVO_OK && strcmp(text, message) == 0, "Zarvo_DecryptWithPrivate",
            "the message back");
    }
  }
  static const char digest[] = "qZk+NkcGgWq6PiVxeFDCbJzQ2J0="; /* SHA-1 of "abc" */
  if (sign != NULL) {
    strcpy(text, digest);
    sign(text, sizeof text, private_key, 0, bits, &error);
    check(error == ZARVO_OK && strcmp(text, digest) != 0, "Zarvo_EncryptHash",
          "a signature text in place");
    if (recover != NULL && error == ZARVO_OK) {
      error = -1;
      recover(text, public_key, 0, &error);
      check(error == ZARVO_OK && strcmp(text, digest) == 0, "Zarvo_DecryptHash",
            "the digest back with the public key");
    }
  }
}

/* The version resource: product name, and a file version whose upper half
 * (major, minor) is what Zarvo_GetVersion returns. */
static void version_resource(const char* path, DWORD version) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  static unsigned char info[8192];
  VS_FIXEDFILEINFO* fixed = NULL;
  char* product = NULL;
  UINT n = 0;
  int ok = size > 0 && size <= sizeof info && GetFileVersionInfoA(path, 0, size, info) &&
           VerQueryValueA(info, "\\", (void**)&fixed, &n) && n >= sizeof *fixed &&
           VerQueryValueA(info, "\\StringFileInfo\\040904B0\\ProductName", (void**)&product, &n) &&
           product != NULL && strcmp(product, "Zarvo") == 0;
  check(ok, "version resource", "ProductName is Zarvo");
  check(ok && fixed->dwSignature == 0xFEEF04BD && fixed->dwFileVersionMS == version &&
            (fixed->dwFileType == VFT_DLL),
        "version resource", "a DLL whose file version is what Zarvo_GetVersion reports");
}

/* The loader entry: attach (LoadLibrary above), thread attach and detach. */
static DWORD WINAPI idle_thread(LPVOID arg) {
  (void)arg;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s PATH-OF-Zarvo.dll\n", argv[0]);
    return 2;
  }
  dll = LoadLibraryA(argv[1]);
  if (dll == NULL) {
    printf("FAIL LoadLibraryA(%s): error %lu\n", argv[1], (unsigned long)GetLastError());
    return 1;
  }

  GetVersionFn get_version = FIND(GetVersionFn, "Zarvo_GetVersion");
  const int32_t version = get_version != NULL ? get_version() : 65537;
  if (get_version != NULL) check(version == 65537, "Zarvo_GetVersion", "65537");
  base64_exports();
  digest_exports();
  char key[64];
  random_exports(key);
  buffer_exports();
  file_exports(key);
  rsa_exports();
  version_resource(argv[1], (DWORD)version);

  HANDLE thread = CreateThread(NULL, 0, idle_thread, NULL, 0, NULL);
  check(thread != NULL && WaitForSingleObject(thread, INFINITE) == WAIT_OBJECT_0, "DllMain",
        "a thread starts and ends with the DLL loaded");
  if (thread != NULL) CloseHandle(thread);
  check(FreeLibrary(dll) != 0, "DllMain", "the DLL unloads");

  printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
