/*
 * zarvo.h - the C interface of the Zarvo cryptographic library.
 *
 * Rules that hold for every function below:
 *
 *  - Every function but Zarvo_GetVersion takes a trailing error pointer.
 *    When it is null the call does nothing at all and returns 0/false.
 *  - Every Zarvo_ function stores ZARVO_OK through it first, so after the
 *    call it holds the outcome.  CodificarBuffer and DecodificarBuffer
 *    are the exception: they store only argument failures (code 3) and
 *    leave the variable untouched otherwise.
 *  - Argument checks store ZARVO_E_ARGUMENT and touch nothing else.
 *  - Sizes, lengths and bit counts are unsigned 32-bit values.  Every
 *    buffer belongs to the caller; no call keeps a pointer past its return.
 *  - Text outputs are NUL-terminated standard Base64 (except the text of
 *    CodificarBuffer, which gets no NUL).
 *  - No function ever lets an exception or a signal of its own escape.
 *
 * The full reference is docs/api.md; the record and file formats are in
 * docs/records.md and docs/file-format.md.
 */
#ifndef ZARVO_H
#define ZARVO_H

#include <stdint.h>

#if defined(_WIN32)
#define ZARVO_CALL __cdecl
#else
#define ZARVO_CALL
#endif

#if defined(ZARVO_BUILDING_LIBRARY)
#if defined(_WIN32)
#define ZARVO_API __declspec(dllexport)
#else
#define ZARVO_API __attribute__((visibility("default")))
#endif
#else
#define ZARVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Codes stored through the error pointer, one a line with its meaning. */
/* clang-format off */
#define ZARVO_OK 0              /* success */
#define ZARVO_E_ALLOC 1         /* a scratch block cannot be allocated */
#define ZARVO_E_FILE 2          /* a file cannot be opened, read, written or closed */
#define ZARVO_E_ARGUMENT 3      /* null pointer, value out of range, or output too small */
#define ZARVO_E_BLOCK_SIZE 4    /* the cipher's block size leaves a file chunk of 0 bytes */
#define ZARVO_E_BASE64 5        /* a Base64 argument decodes to zero bytes */

/* Codes raised by the library's own layer. */
#define ZARVO_E_INVALID_KEY 100       /* a symmetric key the cipher does not accept (empty) */
#define ZARVO_E_MALFORMED_RECORD 101  /* a key or number record is truncated, overlong or inconsistent */
#define ZARVO_E_MESSAGE_TOO_LONG 102  /* the message is too long for the RSA key */
#define ZARVO_E_DECRYPT 103           /* RSA decryption or padding check failed */
#define ZARVO_E_KEY_GENERATION 104    /* key generation failed, or the key size is outside 512..16384 bits */
#define ZARVO_E_ENTROPY 105           /* the operating system's entropy source failed */
#define ZARVO_E_INTERNAL 106          /* an unexpected internal failure */
/* clang-format on */

/* Algorithm numbers of the digest functions. */
#define ZARVO_HASH_SHA1 0
#define ZARVO_HASH_MD5 1

/* Version: 0x00010001. */
ZARVO_API int32_t ZARVO_CALL Zarvo_GetVersion(void);

/* Base64 (RFC 4648, standard alphabet). */
ZARVO_API uint32_t ZARVO_CALL CodificarBuffer(const unsigned char* data, uint32_t length,
                                              char* text, int* error);
ZARVO_API unsigned char ZARVO_CALL DecodificarBuffer(const char* text, uint32_t length,
                                                     unsigned char* data, uint32_t* decodedLength,
                                                     int* error);

/* Digests as Base64 text: algorithm 0 is SHA-1, 1 is MD5. */
ZARVO_API void ZARVO_CALL Zarvo_GetHash(const unsigned char* data, uint32_t length,
                                        int32_t algorithm, char* text, uint32_t textSize,
                                        int* error);
ZARVO_API void ZARVO_CALL Zarvo_GetHashFromFile(const char* path, int32_t algorithm, char* text,
                                                uint32_t textSize, int* error);

/* Random material. */
ZARVO_API void ZARVO_CALL Zarvo_GetRandomBlock(unsigned char* buffer, uint32_t length, int* error);
ZARVO_API int32_t ZARVO_CALL Zarvo_GetRandomKey(char* text, uint32_t textSize, uint32_t bits,
                                                int* error);

/* Blowfish over caller buffers, in place.  The fourth argument is ignored. */
ZARVO_API void ZARVO_CALL Zarvo_EncryptBuffer(unsigned char* data, uint32_t length,
                                              const char* keyText, int32_t reserved, int* error);
ZARVO_API void ZARVO_CALL Zarvo_DecryptBuffer(unsigned char* data, uint32_t length,
                                              const char* keyText, int32_t reserved, int* error);
ZARVO_API void ZARVO_CALL Zarvo_EncryptBufferPlain(unsigned char* data, uint32_t length,
                                                   const char* key, int32_t reserved, int* error);
ZARVO_API void ZARVO_CALL Zarvo_DecryptBufferPlain(unsigned char* data, uint32_t length,
                                                   const char* key, int32_t reserved, int* error);

/* Blowfish over whole files.  The fourth argument is ignored.  Source and
 * destination must be two files: the same file under any name gives
 * ZARVO_E_FILE and is left as it was. */
ZARVO_API void ZARVO_CALL Zarvo_EncryptFile(const char* sourcePath, const char* destinationPath,
                                            const char* keyText, int32_t reserved, int* error);
ZARVO_API void ZARVO_CALL Zarvo_DecryptFile(const char* sourcePath, const char* destinationPath,
                                            const char* keyText, int32_t reserved, int* error);

/* RSA.  The argument named reserved is ignored. */
ZARVO_API void ZARVO_CALL Zarvo_MakeKeys(char* publicKeyText, uint32_t publicKeySize,
                                         char* privateKeyText, uint32_t privateKeySize,
                                         int32_t reserved, uint32_t keyBits, int* error);
ZARVO_API void ZARVO_CALL Zarvo_EncryptWithPublic(char* text, uint32_t textSize,
                                                  const char* publicKeyText, int32_t reserved,
                                                  uint32_t keyBits, int* error);
ZARVO_API void ZARVO_CALL Zarvo_DecryptWithPrivate(char* text, const char* privateKeyText,
                                                   int32_t reserved, int* error);
ZARVO_API void ZARVO_CALL Zarvo_EncryptHash(char* text, uint32_t textSize,
                                            const char* privateKeyText, int32_t reserved,
                                            uint32_t keyBits, int* error);
ZARVO_API void ZARVO_CALL Zarvo_DecryptHash(char* text, const char* publicKeyText, int32_t reserved,
                                            int* error);

#ifdef __cplusplus
}
#endif

#endif /* ZARVO_H */
