/*
 * The 64-bit Zarvo.dll keeps the registers the Windows x64 convention
 * gives the caller: rbx, rbp, rdi, rsi, r12-r15 and xmm6-xmm15.  Each
 * export is called through a thunk that fills them with known values
 * first and compares them after the call; the work is sized so that the
 * engines this CPU has (the Blowfish assembly, the RSA engines, the
 * generator's AES paths) run inside the calls.
 *
 *   zarvo_abi_driver PATH-OF-Zarvo.dll
 *
 * The compiler keeps the convention for the code it writes; what this can
 * catch is assembly that uses a register without declaring it.
 */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "zarvo.h"

/* abi_call(fn, args, result): calls fn with args[0..7] as its arguments
 * (rcx, rdx, r8, r9, then the stack above the shadow space) and stores its
 * rax in *result.  Returns a mask of the registers fn did not keep: bits
 * 0-7 rbx, rbp, rdi, rsi, r12, r13, r14, r15; bits 8-17 xmm6-xmm15 (all
 * 128 bits of each are compared).  The canaries are 0x5a5a5a5a00000000 + k
 * for bit k; each xmm register holds its canary in both halves. */
uint64_t abi_call(void (*fn)(void), const uint64_t args[8], uint64_t* result);

/* clang-format off */
#define CANARY(k) "movabs $0x5a5a5a5a000000" #k ", %r10\n\t"
#define SET_GPR(reg, k) CANARY(k) "mov %r10, %" reg "\n\t"
#define SET_XMM(n, k) CANARY(k) "movq %r10, %xmm" #n "\n\t" "punpcklqdq %xmm" #n ", %xmm" #n "\n\t"
#define CHECK_GPR(reg, k, bit) \
  CANARY(k) "cmp %r10, %" reg "\n\t" "je 1f\n\t" "or $" bit ", %rax\n" "1:\n\t"
#define CHECK_XMM(n, k, bit)                                     \
  CANARY(k) "movq %r10, %xmm0\n\t" "punpcklqdq %xmm0, %xmm0\n\t" \
  "pcmpeqb %xmm" #n ", %xmm0\n\t" "pmovmskb %xmm0, %r10d\n\t"    \
  "cmp $0xffff, %r10d\n\t" "je 1f\n\t" "or $" bit ", %rax\n" "1:\n\t"
/* The frame below the eight pushes (248 bytes keeps the call 16-byte
 * aligned): 0-31 the shadow space, 32-63 arguments 5-8, 64 fn, 72 result,
 * 80-239 the caller's xmm6-xmm15.  The canaries pass through r10, which
 * the callee may change anyway. */
__asm__(
    ".text\n\t"
    ".globl abi_call\n\t"
    ".def abi_call; .scl 2; .type 32; .endef\n"
    "abi_call:\n\t"
    "push %rbx\n\t" "push %rbp\n\t" "push %rdi\n\t" "push %rsi\n\t"
    "push %r12\n\t" "push %r13\n\t" "push %r14\n\t" "push %r15\n\t"
    "sub $248, %rsp\n\t"
    "movdqu %xmm6, 80(%rsp)\n\t" "movdqu %xmm7, 96(%rsp)\n\t"
    "movdqu %xmm8, 112(%rsp)\n\t" "movdqu %xmm9, 128(%rsp)\n\t"
    "movdqu %xmm10, 144(%rsp)\n\t" "movdqu %xmm11, 160(%rsp)\n\t"
    "movdqu %xmm12, 176(%rsp)\n\t" "movdqu %xmm13, 192(%rsp)\n\t"
    "movdqu %xmm14, 208(%rsp)\n\t" "movdqu %xmm15, 224(%rsp)\n\t"
    "mov %rcx, 64(%rsp)\n\t"
    "mov %r8, 72(%rsp)\n\t"
    "mov 32(%rdx), %rax\n\t" "mov %rax, 32(%rsp)\n\t"
    "mov 40(%rdx), %rax\n\t" "mov %rax, 40(%rsp)\n\t"
    "mov 48(%rdx), %rax\n\t" "mov %rax, 48(%rsp)\n\t"
    "mov 56(%rdx), %rax\n\t" "mov %rax, 56(%rsp)\n\t"
    "mov (%rdx), %rcx\n\t" "mov 16(%rdx), %r8\n\t" "mov 24(%rdx), %r9\n\t"
    "mov 8(%rdx), %rdx\n\t"
    SET_GPR("rbx", 00) SET_GPR("rbp", 01) SET_GPR("rdi", 02) SET_GPR("rsi", 03)
    SET_GPR("r12", 04) SET_GPR("r13", 05) SET_GPR("r14", 06) SET_GPR("r15", 07)
    SET_XMM(6, 08) SET_XMM(7, 09) SET_XMM(8, 10) SET_XMM(9, 11) SET_XMM(10, 12)
    SET_XMM(11, 13) SET_XMM(12, 14) SET_XMM(13, 15) SET_XMM(14, 16) SET_XMM(15, 17)
    "call *64(%rsp)\n\t"
    "mov 72(%rsp), %r10\n\t"
    "mov %rax, (%r10)\n\t"
    "xor %eax, %eax\n\t"
    CHECK_GPR("rbx", 00, "0x1") CHECK_GPR("rbp", 01, "0x2") CHECK_GPR("rdi", 02, "0x4")
    CHECK_GPR("rsi", 03, "0x8") CHECK_GPR("r12", 04, "0x10") CHECK_GPR("r13", 05, "0x20")
    CHECK_GPR("r14", 06, "0x40") CHECK_GPR("r15", 07, "0x80")
    CHECK_XMM(6, 08, "0x100") CHECK_XMM(7, 09, "0x200") CHECK_XMM(8, 10, "0x400")
    CHECK_XMM(9, 11, "0x800") CHECK_XMM(10, 12, "0x1000") CHECK_XMM(11, 13, "0x2000")
    CHECK_XMM(12, 14, "0x4000") CHECK_XMM(13, 15, "0x8000") CHECK_XMM(14, 16, "0x10000")
    CHECK_XMM(15, 17, "0x20000")
    "movdqu 80(%rsp), %xmm6\n\t" "movdqu 96(%rsp), %xmm7\n\t"
    "movdqu 112(%rsp), %xmm8\n\t" "movdqu 128(%rsp), %xmm9\n\t"
    "movdqu 144(%rsp), %xmm10\n\t" "movdqu 160(%rsp), %xmm11\n\t"
    "movdqu 176(%rsp), %xmm12\n\t" "movdqu 192(%rsp), %xmm13\n\t"
    "movdqu 208(%rsp), %xmm14\n\t" "movdqu 224(%rsp), %xmm15\n\t"
    "add $248, %rsp\n\t"
    "pop %r15\n\t" "pop %r14\n\t" "pop %r13\n\t" "pop %r12\n\t"
    "pop %rsi\n\t" "pop %rdi\n\t" "pop %rbp\n\t" "pop %rbx\n\t"
    "ret\n\t");
/* clang-format on */
#undef CANARY
#undef SET_GPR
#undef SET_XMM
#undef CHECK_GPR
#undef CHECK_XMM

static HMODULE dll;
static int failures;

static uint64_t u(const void* p) { return (uint64_t)(uintptr_t)p; }

/* Calls the export with up to eight arguments (unused ones zero) and
 * reports the registers it did not keep; returns its rax. */
static uint64_t call(const char* name, uint64_t a0, uint64_t a1, uint64_t a2, uint64_t a3,
                     uint64_t a4, uint64_t a5, uint64_t a6) {
  static const char* const regs[18] = {"rbx",   "rbp",   "rdi",   "rsi",   "r12",   "r13",
                                       "r14",   "r15",   "xmm6",  "xmm7",  "xmm8",  "xmm9",
                                       "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15"};
  FARPROC p = GetProcAddress(dll, name);
  if (p == NULL) {
    printf("FAIL %s: not exported\n", name);
    ++failures;
    return 0;
  }
  const uint64_t args[8] = {a0, a1, a2, a3, a4, a5, a6, 0};
  uint64_t result = 0;
  uint64_t bad = abi_call((void (*)(void))p, args, &result);
  if (bad != 0) {
    printf("FAIL %s: changed", name);
    for (int i = 0; i < 18; ++i)
      if (bad & (UINT64_C(1) << i)) printf(" %s", regs[i]);
    printf("\n");
    ++failures;
  } else {
    printf("ok   %s: kept rbx, rbp, rdi, rsi, r12-r15, xmm6-xmm15\n", name);
  }
  return result;
}

static void expect_ok(const char* name, int error) {
  if (error != ZARVO_OK) {
    printf("FAIL %s: error %d\n", name, error);
    ++failures;
  }
}

enum { kData = 1 << 16, kText = 8192 };
static unsigned char data[kData];
static char text[kText], pub[kText], priv[kText], b64[kText];

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s PATH-OF-Zarvo.dll\n", argv[0]);
    return 2;
  }
  dll = LoadLibraryA(argv[1]);
  if (dll == NULL) {
    printf("FAIL cannot load %s (error %lu)\n", argv[1], (unsigned long)GetLastError());
    return 1;
  }
  int error = -1;
  uint32_t n = 0;
  call("Zarvo_GetVersion", 0, 0, 0, 0, 0, 0, 0);
  /* The generator's AES paths, then the digests over what it gave. */
  call("Zarvo_GetRandomBlock", u(data), kData, u(&error), 0, 0, 0, 0);
  expect_ok("Zarvo_GetRandomBlock", error);
  call("Zarvo_GetRandomKey", u(text), kText, 448, u(&error), 0, 0, 0);
  expect_ok("Zarvo_GetRandomKey", error);
  for (int32_t algorithm = ZARVO_HASH_SHA1; algorithm <= ZARVO_HASH_MD5; ++algorithm) {
    call("Zarvo_GetHash", u(data), kData, (uint64_t)algorithm, u(b64), kText, u(&error), 0);
    expect_ok("Zarvo_GetHash", error);
  }
  call("CodificarBuffer", u(data), 3000, u(b64), u(&error), 0, 0, 0);
  call("DecodificarBuffer", u(b64), 4000, u(data), u(&n), u(&error), 0, 0);
  /* Blowfish: the encryption chain and the decryption's lane groups. */
  static const char* const buffer_exports[4] = {"Zarvo_EncryptBuffer", "Zarvo_DecryptBuffer",
                                                "Zarvo_EncryptBufferPlain",
                                                "Zarvo_DecryptBufferPlain"};
  for (int i = 0; i < 4; ++i) {
    call(buffer_exports[i], u(data), kData, u(text), 0, u(&error), 0, 0);
    expect_ok(buffer_exports[i], error);
  }
  /* RSA: key generation, the private operation, the public one. */
  call("Zarvo_MakeKeys", u(pub), kText, u(priv), kText, 0, 2048, u(&error));
  expect_ok("Zarvo_MakeKeys", error);
  strcpy(text, "c2lnbmVkIGJ5IHRoZSBETEw=");
  call("Zarvo_EncryptHash", u(text), kText, u(priv), 0, 2048, u(&error), 0);
  expect_ok("Zarvo_EncryptHash", error);
  call("Zarvo_DecryptHash", u(text), u(pub), 0, u(&error), 0, 0, 0);
  expect_ok("Zarvo_DecryptHash", error);
  call("Zarvo_EncryptWithPublic", u(text), kText, u(pub), 0, 2048, u(&error), 0);
  expect_ok("Zarvo_EncryptWithPublic", error);
  call("Zarvo_DecryptWithPrivate", u(text), u(priv), 0, u(&error), 0, 0, 0);
  expect_ok("Zarvo_DecryptWithPrivate", error);
  if (strcmp(text, "c2lnbmVkIGJ5IHRoZSBETEw=") != 0) {
    printf("FAIL the RSA round trip did not give the text back\n");
    ++failures;
  }
  FreeLibrary(dll);
  printf("%s\n", failures == 0 ? "every call kept the caller's registers" : "FAILED");
  return failures == 0 ? 0 : 1;
}
