// The Blowfish core: the key expansion, CBC encryption and CBC decryption,
// written once over a policy that extracts the bytes of a word.  Each
// translation unit that includes this header compiles its own copy (the
// whole header has internal linkage), so one of them may be built for an
// instruction set extension and chosen at run time (tblowfish.cpp).
//
// The block function is written out round by round in the form
//
//     a = l ^ P[0]
//     b = r ^ P[1] ^ F(a)      a ^= P[2] ^ F(b)      ...      a ^= P[16] ^ F(b)
//     out = (b ^ P[17], a)
//
// which is the usual Feistel loop with its swaps taken out.  Each round's
// P-word is XORed into the half that is not being looked up, so it is ready
// before F is and never lengthens the round's dependency chain; in CBC
// encryption and in the key expansion the output whitening of one block
// and the input whitening of the next are folded into one constant for the
// same reason.  The first half of the next block then depends only on the
// half that round 15 made, so its first round overlaps round 16 of the
// block before: a block costs fifteen rounds of latency, not sixteen.
//
// A round's latency is byte extraction, an L1 load, add, xor, add, xor.  The
// loads of the first two S-boxes come first in the chain, so their indices
// must take one instruction each: x >> 24 does, (x >> 16) & 0xff takes two
// on the portable path and one (BEXTR) on the BMI path.  On a Zen 3 that is
// 1 + 5 (a load with an index register) + 4 = 10 cycles a round and about
// 151 a block.
//
// In optimised x86 builds (x86-64 and i686) the chain of CBC encryption and
// of the key expansion's S-box part is written out in assembly
// (chain_asm), which on a Zen 3 makes CBC encryption about 5 % faster than
// the compiled chain on x86-64 and 8 % in the i686 build, and the key setup
// about 3 % faster (measured side by side).
// The compiled functions remain for sanitizer and unoptimised builds, for
// other processors, and for the first nine blocks of the key expansion,
// which change P as they go.
//
// CBC decryption has no chain between blocks; it runs several blocks side
// by side so that their rounds overlap and the processor is limited by the
// number of instructions, not by latency.  In optimised x86 builds the
// eight lanes' round is written out (eight_lanes_round, x86-64), and in
// the i686 build the whole group of eight blocks (eight_lanes_group),
// which on a Zen 3 makes the i686 decryption about 5 % faster than the
// written-out round, and 15 to 25 % faster where the compiler keeps the
// frame pointer.
//
// Every function here is noexcept and touches only the memory it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__GNUC__)
#define ZARVO_BF_INLINE inline __attribute__((always_inline))
#else
#define ZARVO_BF_INLINE inline
#endif

// The written-out code (the decryption lanes and the encryption chain
// below) is for optimised builds.  Sanitizer builds take the compiled
// code: the sanitizers cannot see into assembly, and an unoptimised ASan
// build has too few registers left for its operands.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZARVO_BF_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZARVO_BF_SANITIZED 1
#endif
#if (defined(__i386__) || defined(__x86_64__)) && defined(__GNUC__) && defined(__OPTIMIZE__) && \
    !defined(ZARVO_BF_SANITIZED)
#define ZARVO_BF_ASM_LANES 1
#endif
#if defined(ZARVO_BF_ASM_LANES)
// An index register in an address: on x86-64 the 64-bit register, whose
// upper half a 32-bit instruction has cleared, so that a byte taken out by
// a 32-bit instruction is an address operand as it stands.
#if defined(__x86_64__)
#define ZARVO_BF_INDEX(r) "%%r" r
#else
#define ZARVO_BF_INDEX(r) "%%e" r
#endif
#endif

namespace {  // NOLINT: deliberately internal to each including file
namespace bf {

// The index type: on x86-64 a 64-bit value, so that an extracted byte is an
// address operand as it stands, with no zero extension.
#if defined(__x86_64__) || defined(_M_X64)
using Index = uint64_t;
#else
using Index = uint32_t;
#endif

// Bytes by shifts and masks.
struct PortableBytes {
  [[maybe_unused]] static constexpr bool kBextr = false;
  static ZARVO_BF_INLINE Index b0(Index x) noexcept { return x >> 24; }
  static ZARVO_BF_INLINE Index b1(Index x) noexcept { return (x >> 16) & 0xff; }
  static ZARVO_BF_INLINE Index b2(Index x) noexcept { return (x >> 8) & 0xff; }
  static ZARVO_BF_INLINE Index b3(Index x) noexcept { return x & 0xff; }
};

ZARVO_BF_INLINE uint32_t load_be(const uint8_t* p) noexcept {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

ZARVO_BF_INLINE void store_be(uint8_t* p, uint32_t v) noexcept {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// The round function.  s points at the four S-boxes stored one after
// another; each is addressed from its own constant offset, which becomes
// part of the load's address.
template <typename Bytes>
ZARVO_BF_INLINE uint32_t F(const uint32_t* s, uint32_t x) noexcept {
  const Index w = x;
  return ((s[Bytes::b0(w)] + s[256 + Bytes::b1(w)]) ^ s[512 + Bytes::b2(w)]) +
         s[768 + Bytes::b3(w)];
}

// Rounds 1 to 16 of encryption on (a, b), where a already holds l ^ P[0]
// and b holds r.  Leaves the output block as (b ^ P[17], a).
template <typename Bytes>
ZARVO_BF_INLINE void encrypt_rounds(const uint32_t* p, const uint32_t* s, uint32_t& a,
                                    uint32_t& b) noexcept {
  b ^= p[1] ^ F<Bytes>(s, a);
  a ^= p[2] ^ F<Bytes>(s, b);
  b ^= p[3] ^ F<Bytes>(s, a);
  a ^= p[4] ^ F<Bytes>(s, b);
  b ^= p[5] ^ F<Bytes>(s, a);
  a ^= p[6] ^ F<Bytes>(s, b);
  b ^= p[7] ^ F<Bytes>(s, a);
  a ^= p[8] ^ F<Bytes>(s, b);
  b ^= p[9] ^ F<Bytes>(s, a);
  a ^= p[10] ^ F<Bytes>(s, b);
  b ^= p[11] ^ F<Bytes>(s, a);
  a ^= p[12] ^ F<Bytes>(s, b);
  b ^= p[13] ^ F<Bytes>(s, a);
  a ^= p[14] ^ F<Bytes>(s, b);
  b ^= p[15] ^ F<Bytes>(s, a);
  a ^= p[16] ^ F<Bytes>(s, b);
}

template <typename Bytes>
ZARVO_BF_INLINE void encrypt_block(const uint32_t* p, const uint32_t* s, uint32_t& l,
                                   uint32_t& r) noexcept {
  uint32_t a = l ^ p[0];
  uint32_t b = r;
  encrypt_rounds<Bytes>(p, s, a, b);
  l = b ^ p[17];
  r = a;
}

template <typename Bytes>
ZARVO_BF_INLINE void decrypt_block(const uint32_t* p, const uint32_t* s, uint32_t& l,
                                   uint32_t& r) noexcept {
  uint32_t a = l ^ p[17];
  uint32_t b = r;
  b ^= p[16] ^ F<Bytes>(s, a);
  a ^= p[15] ^ F<Bytes>(s, b);
  b ^= p[14] ^ F<Bytes>(s, a);
  a ^= p[13] ^ F<Bytes>(s, b);
  b ^= p[12] ^ F<Bytes>(s, a);
  a ^= p[11] ^ F<Bytes>(s, b);
  b ^= p[10] ^ F<Bytes>(s, a);
  a ^= p[9] ^ F<Bytes>(s, b);
  b ^= p[8] ^ F<Bytes>(s, a);
  a ^= p[7] ^ F<Bytes>(s, b);
  b ^= p[6] ^ F<Bytes>(s, a);
  a ^= p[5] ^ F<Bytes>(s, b);
  b ^= p[4] ^ F<Bytes>(s, a);
  a ^= p[3] ^ F<Bytes>(s, b);
  b ^= p[2] ^ F<Bytes>(s, a);
  a ^= p[1] ^ F<Bytes>(s, b);
  l = b ^ p[0];
  r = a;
}

#if defined(ZARVO_BF_ASM_LANES)
#define ZARVO_BF_ASM_CHAIN 1
// The encryption chain, written out: the CBC loop and the S-box part of the
// key expansion, two blocks per pass so that the halves swap registers
// instead of values.  The halves live in EAX and EBX, where the two lower
// bytes are one instruction each (movzbl %al, %ah).  The two higher bytes
// start the round's critical path (their S-boxes are added first): on the
// BMI1 core each is one BEXTR; on the portable one the highest is a copy
// and a shift (the processor renames the copy away) and the second-highest
// a copy, a shift and a zero extension.  Each round's critical
// instructions come first, so that the processor, which picks the oldest
// ready instruction, does not put one of the others in their way.  The
// P-words are memory operands XORed into the half that is not being looked
// up, off the critical path.
//
// At the end of a block the next one is prepared: its left half is the
// half round 15 made XORed with pl (the next plaintext's left word ^ P[0]
// ^ P[17]), and its right half takes pr (the next right word ^ P[1]) before
// round 16's F arrives, so that the next block's first round overlaps round
// 16 and waits for it by one XOR only.  The next plaintext block is read
// at the start of a block, long before it is needed; for the last block,
// which has no next one, the current block is read again instead and the
// result goes unused.
//
// clang-format off
#define ZARVO_BF_CHAIN_BYTES_BEXTR(x)                           \
  "bextrl " ZARVO_BF_CHAIN_C0 ", %%e" x "x, %%ecx\n\t"           \
  "bextrl " ZARVO_BF_CHAIN_C ", %%e" x "x, %%edx\n\t"
#define ZARVO_BF_CHAIN_BYTES_SHIFT(x)                           \
  "movl %%e" x "x, %%ecx\n\t"                                   \
  "shrl $24, %%ecx\n\t"                                         \
  "movl %%e" x "x, %%edx\n\t"                                   \
  "shrl $16, %%edx\n\t"                                         \
  "movzbl %%dl, %%edx\n\t"
// F of half x into ECX.
#define ZARVO_BF_CHAIN_F(x, bytes)                              \
  bytes(x)                                                      \
  "movl (%[s]," ZARVO_BF_INDEX("cx") ",4), %%ecx\n\t"           \
  "addl 1024(%[s]," ZARVO_BF_INDEX("dx") ",4), %%ecx\n\t"       \
  "movzbl %%" x "h, %%edx\n\t"                                  \
  "xorl 2048(%[s]," ZARVO_BF_INDEX("dx") ",4), %%ecx\n\t"       \
  "movzbl %%" x "l, %%edx\n\t"                                  \
  "addl 3072(%[s]," ZARVO_BF_INDEX("dx") ",4), %%ecx\n\t"
// y ^= F(x); x takes the P-word at byte offset k for its turn as y.
#define ZARVO_BF_CHAIN_ROUND(x, y, k, bytes)                    \
  ZARVO_BF_CHAIN_F(x, bytes)                                    \
  "xorl " ZARVO_BF_CHAIN_P(k) ", %%e" x "x\n\t"                 \
  "xorl %%ecx, %%e" y "x\n\t"
// Rounds 1 to 15 of a block whose left half (^ P[0]) is in x and right
// half (^ P[1]) in y.
#define ZARVO_BF_CHAIN_ROUNDS(x, y, bytes)                      \
  ZARVO_BF_CHAIN_ROUND(x, y, 8, bytes)                          \
  ZARVO_BF_CHAIN_ROUND(y, x, 12, bytes)                         \
  ZARVO_BF_CHAIN_ROUND(x, y, 16, bytes)                         \
  ZARVO_BF_CHAIN_ROUND(y, x, 20, bytes)                         \
  ZARVO_BF_CHAIN_ROUND(x, y, 24, bytes)                         \
  ZARVO_BF_CHAIN_ROUND(y, x, 28, bytes)                         \
  ZARVO_BF_CHAIN_ROUND(x, y, 32, bytes)                         \
  ZARVO_BF_CHAIN_ROUND(y, x, 36, bytes)                         \
  ZARVO_BF_CHAIN_ROUND(x, y, 40, bytes)                         \
  ZARVO_BF_CHAIN_ROUND(y, x, 44, bytes)                         \
  ZARVO_BF_CHAIN_ROUND(x, y, 48, bytes)                         \
  ZARVO_BF_CHAIN_ROUND(y, x, 52, bytes)                         \
  ZARVO_BF_CHAIN_ROUND(x, y, 56, bytes)                         \
  ZARVO_BF_CHAIN_ROUND(y, x, 60, bytes)                         \
  ZARVO_BF_CHAIN_ROUND(x, y, 64, bytes)
#if defined(__x86_64__)
#define ZARVO_BF_CHAIN_P(k) #k "(%[p])"
#define ZARVO_BF_CHAIN_C0 "%[c0]"
#define ZARVO_BF_CHAIN_C "%[c]"
#define ZARVO_BF_CHAIN_FRAME ""
#define ZARVO_BF_CHAIN_UNFRAME ""
// x86-64: out, the count, pl, pr and the two ciphertext words in registers.
// Round 16 and the next block's halves, left in y and right in x.
#define ZARVO_BF_CHAIN_END(x, y, bytes, swap)                   \
  "movl %%e" x "x, %k[outr]\n\t"                                \
  "xorl %k[pr], %%e" x "x\n\t"                                  \
  ZARVO_BF_CHAIN_F(y, bytes)                                    \
  "xorl %%ecx, %%e" x "x\n\t"                                   \
  "movl %%e" y "x, %k[outl]\n\t"                                \
  "xorl %k[pl], %%e" y "x\n\t"                                  \
  "xorl " ZARVO_BF_CHAIN_P(68) ", %k[outl]\n\t"                 \
  "xorl %%ecx, %k[outr]\n\t"                                    \
  swap("%k[outl]")                                              \
  swap("%k[outr]")                                              \
  "movl %k[outl], (%[out])\n\t"                                 \
  "movl %k[outr], 4(%[out])\n\t"                                \
  "addq $8, %[out]\n\t"                                         \
  "decq %[n]\n\t"                                               \
  "jz 9f\n\t"
#define ZARVO_BF_CHAIN_NEXT_PLAIN                               \
  "leaq 8(%[out]), %[pl]\n\t"                                   \
  "cmpq $1, %[n]\n\t"                                           \
  "cmoveq %[out], %[pl]\n\t"                                    \
  "movl 4(%[pl]), %k[pr]\n\t"                                   \
  "movl (%[pl]), %k[pl]\n\t"                                    \
  "bswapl %k[pr]\n\t"                                           \
  "bswapl %k[pl]\n\t"                                           \
  "xorl " ZARVO_BF_CHAIN_P(4) ", %k[pr]\n\t"                    \
  "xorl %[fold], %k[pl]\n\t"
#else
// i686: the asm has all seven registers but has to find them itself, as
// the compiler may keep the frame pointer: it takes the halves, out and
// the count, the P-array and the S-boxes from the compiler, pushes the
// frame pointer, the P-array, out, the count, pl and pr onto a frame of
// its own and addresses them from the stack pointer (ZARVO_BF_CHAIN_FRAME
// below), and then holds BEXTR's two control words in the P-array's
// register and the frame pointer.  The ciphertext words pass through EDX.
// Nothing unwinds through the asm, so the frame needs no unwind notes.
#define ZARVO_BF_CHAIN_P(k) #k "(%%esp)"
#define ZARVO_BF_CHAIN_OUT "72(%%esp)"
#define ZARVO_BF_CHAIN_N "76(%%esp)"
#define ZARVO_BF_CHAIN_PR "80(%%esp)"
#define ZARVO_BF_CHAIN_PL "84(%%esp)"
#define ZARVO_BF_CHAIN_FOLD "88(%%esp)"
#define ZARVO_BF_CHAIN_C0 "%[p]"
#define ZARVO_BF_CHAIN_C "%%ebp"
#define ZARVO_BF_CHAIN_END(x, y, bytes, swap)                   \
  "xorl " ZARVO_BF_CHAIN_PR ", %%e" x "x\n\t"                   \
  ZARVO_BF_CHAIN_F(y, bytes)                                    \
  "xorl %%ecx, %%e" x "x\n\t"                                   \
  "movl %%e" y "x, %%edx\n\t"                                   \
  "xorl " ZARVO_BF_CHAIN_PL ", %%e" y "x\n\t"                   \
  "xorl " ZARVO_BF_CHAIN_P(68) ", %%edx\n\t"                    \
  swap("%%edx")                                                 \
  "movl " ZARVO_BF_CHAIN_OUT ", %%ecx\n\t"                      \
  "movl %%edx, (%%ecx)\n\t"                                     \
  "movl %%e" x "x, %%edx\n\t"                                   \
  "xorl " ZARVO_BF_CHAIN_PR ", %%edx\n\t"                       \
  swap("%%edx")                                                 \
  "movl %%edx, 4(%%ecx)\n\t"                                    \
  "addl $8, %%ecx\n\t"                                          \
  "movl %%ecx, " ZARVO_BF_CHAIN_OUT "\n\t"                      \
  "decl " ZARVO_BF_CHAIN_N "\n\t"                               \
  "jz 9f\n\t"
#define ZARVO_BF_CHAIN_NEXT_PLAIN                               \
  "movl " ZARVO_BF_CHAIN_OUT ", %%ecx\n\t"                      \
  "leal 8(%%ecx), %%edx\n\t"                                    \
  "cmpl $1, " ZARVO_BF_CHAIN_N "\n\t"                           \
  "cmovel %%ecx, %%edx\n\t"                                     \
  "movl (%%edx), %%ecx\n\t"                                     \
  "movl 4(%%edx), %%edx\n\t"                                    \
  "bswapl %%ecx\n\t"                                            \
  "bswapl %%edx\n\t"                                            \
  "xorl " ZARVO_BF_CHAIN_FOLD ", %%ecx\n\t"                     \
  "xorl " ZARVO_BF_CHAIN_P(4) ", %%edx\n\t"                     \
  "movl %%ecx, " ZARVO_BF_CHAIN_PL "\n\t"                       \
  "movl %%edx, " ZARVO_BF_CHAIN_PR "\n\t"
// The frame, from the top: the frame pointer, P[0] ^ P[17], pl and pr
// (first as for the key expansion), the count, out, and the P-array; then
// the control words.  Left at 9.
#define ZARVO_BF_CHAIN_FRAME_PUSH(k) "pushl " #k "(%[p])\n\t"
#define ZARVO_BF_CHAIN_FRAME                                    \
  "pushl %%ebp\n\t"                                             \
  "pushl 68(%[p])\n\t"                                          \
  "movl (%[p]), %%ebp\n\t"                                      \
  "xorl %%ebp, (%%esp)\n\t"                                     \
  "pushl (%%esp)\n\t"                                           \
  "pushl 4(%[p])\n\t"                                           \
  "pushl %%edx\n\t"                                             \
  "pushl %%ecx\n\t"                                             \
  ZARVO_BF_CHAIN_FRAME_PUSH(68) ZARVO_BF_CHAIN_FRAME_PUSH(64)   \
  ZARVO_BF_CHAIN_FRAME_PUSH(60) ZARVO_BF_CHAIN_FRAME_PUSH(56)   \
  ZARVO_BF_CHAIN_FRAME_PUSH(52) ZARVO_BF_CHAIN_FRAME_PUSH(48)   \
  ZARVO_BF_CHAIN_FRAME_PUSH(44) ZARVO_BF_CHAIN_FRAME_PUSH(40)   \
  ZARVO_BF_CHAIN_FRAME_PUSH(36) ZARVO_BF_CHAIN_FRAME_PUSH(32)   \
  ZARVO_BF_CHAIN_FRAME_PUSH(28) ZARVO_BF_CHAIN_FRAME_PUSH(24)   \
  ZARVO_BF_CHAIN_FRAME_PUSH(20) ZARVO_BF_CHAIN_FRAME_PUSH(16)   \
  ZARVO_BF_CHAIN_FRAME_PUSH(12) ZARVO_BF_CHAIN_FRAME_PUSH(8)    \
  ZARVO_BF_CHAIN_FRAME_PUSH(4) ZARVO_BF_CHAIN_FRAME_PUSH(0)     \
  "movl $0x0818, %[p]\n\t"                                      \
  "movl $0x0810, %%ebp\n\t"
// The frame holds a copy of the key schedule: it is zeroed before it is
// given up (EAX, ECX and EDI are outputs of the asm).
#define ZARVO_BF_CHAIN_UNFRAME                                  \
  "movl %%esp, %%edi\n\t"                                       \
  "movl $23, %%ecx\n\t"                                         \
  "xorl %%eax, %%eax\n\t"                                       \
  "rep stosl\n\t"                                               \
  "addl $92, %%esp\n\t"                                         \
  "popl %%ebp\n\t"
#endif
#define ZARVO_BF_CHAIN_BSWAP(r) "bswapl " r "\n\t"
#define ZARVO_BF_CHAIN_KEEP(r) ""
#define ZARVO_BF_CHAIN_BLOCK(x, y, bytes, next, swap)           \
  next                                                          \
  ZARVO_BF_CHAIN_ROUNDS(x, y, bytes)                            \
  ZARVO_BF_CHAIN_END(x, y, bytes, swap)
#define ZARVO_BF_CHAIN_LOOP(bytes, next, swap)                  \
  ZARVO_BF_CHAIN_FRAME                                          \
  ".p2align 5\n"                                                \
  "1:\n\t"                                                      \
  ZARVO_BF_CHAIN_BLOCK("a", "b", bytes, next, swap)             \
  ZARVO_BF_CHAIN_BLOCK("b", "a", bytes, next, swap)             \
  "jmp 1b\n"                                                    \
  "9:\n\t"                                                      \
  ZARVO_BF_CHAIN_UNFRAME
// clang-format on

// Encrypts blocks >= 1 blocks at out, the first one's halves already in
// (a, b) as l ^ P[0] and r ^ P[1].  With kPlain the plaintext is read from
// out and the ciphertext stored there big-endian, else the plaintext is
// zero and the ciphertext words are stored as they are (key expansion).
template <bool kBextr, bool kPlain>
ZARVO_BF_INLINE void chain_asm(const uint32_t* p, const uint32_t* s, uint32_t* out,
                               std::size_t blocks, uint32_t a, uint32_t b) noexcept {
#if defined(__x86_64__)
  const uint32_t fold = p[0] ^ p[17];
  uint64_t pl = fold;
  uint64_t pr = p[1];
  uint64_t outl;
  uint64_t outr;
#define ZARVO_BF_CHAIN_OPERANDS                                                              \
  : [out] "+&r"(out), [n] "+&r"(blocks), "+&a"(a), "+&b"(b), [pl] "+&r"(pl), [pr] "+&r"(pr), \
    [outl] "=&r"(outl), [outr] "=&r"(outr)                                                  \
  : [s] "r"(s), [p] "r"(p), [fold] "m"(fold)
#define ZARVO_BF_CHAIN_CONTROL , [c] "r"(0x0810u), [c0] "r"(0x0818u)
#define ZARVO_BF_CHAIN_CLOBBERS "ecx", "edx", "cc", "memory"
#else
  const uint32_t* pc = p;
#define ZARVO_BF_CHAIN_OPERANDS                             \
  : "+c"(out), "+d"(blocks), "+a"(a), "+b"(b), [p] "+D"(pc) \
  : [s] "S"(s)
#define ZARVO_BF_CHAIN_CONTROL
#define ZARVO_BF_CHAIN_CLOBBERS "cc", "memory"
#endif
  if constexpr (kBextr && kPlain) {
    __asm__ volatile(ZARVO_BF_CHAIN_LOOP(ZARVO_BF_CHAIN_BYTES_BEXTR, ZARVO_BF_CHAIN_NEXT_PLAIN,
                                         ZARVO_BF_CHAIN_BSWAP)
                         ZARVO_BF_CHAIN_OPERANDS ZARVO_BF_CHAIN_CONTROL
                     : ZARVO_BF_CHAIN_CLOBBERS);
  } else if constexpr (kBextr) {
    __asm__ volatile(ZARVO_BF_CHAIN_LOOP(ZARVO_BF_CHAIN_BYTES_BEXTR, "", ZARVO_BF_CHAIN_KEEP)
                         ZARVO_BF_CHAIN_OPERANDS ZARVO_BF_CHAIN_CONTROL
                     : ZARVO_BF_CHAIN_CLOBBERS);
  } else if constexpr (kPlain) {
    __asm__ volatile(ZARVO_BF_CHAIN_LOOP(ZARVO_BF_CHAIN_BYTES_SHIFT, ZARVO_BF_CHAIN_NEXT_PLAIN,
                                         ZARVO_BF_CHAIN_BSWAP) ZARVO_BF_CHAIN_OPERANDS
                     : ZARVO_BF_CHAIN_CLOBBERS);
  } else {
    __asm__ volatile(ZARVO_BF_CHAIN_LOOP(ZARVO_BF_CHAIN_BYTES_SHIFT, "", ZARVO_BF_CHAIN_KEEP)
                         ZARVO_BF_CHAIN_OPERANDS
                     : ZARVO_BF_CHAIN_CLOBBERS);
  }
#undef ZARVO_BF_CHAIN_OPERANDS
#undef ZARVO_BF_CHAIN_CONTROL
#undef ZARVO_BF_CHAIN_CLOBBERS
}
#endif

// The key expansion after the key has been XORed into P (which holds
// P ^ key) and S holds the initial S-boxes: the all-zero block is encrypted
// again and again, each result replacing the next two words of P and then
// of the S-boxes.
template <typename Bytes>
ZARVO_BF_INLINE void expand_key(uint32_t* p, uint32_t* s) noexcept {
  uint32_t l = 0;
  uint32_t r = 0;
  for (std::size_t i = 0; i < 18; i += 2) {
    encrypt_block<Bytes>(p, s, l, r);
    p[i] = l;
    p[i + 1] = r;
  }
  // From here on P is fixed, so the output whitening of one encryption and
  // the input whitening of the next fold into one constant: the chain keeps
  // (a, b) with l = b ^ P[17] and r = a.
#if defined(ZARVO_BF_ASM_CHAIN)
  chain_asm<Bytes::kBextr, false>(p, s, s, 512, l ^ p[0], r ^ p[1]);
#else
  const uint32_t fold = p[17] ^ p[0];
  uint32_t a = r;
  uint32_t b = l ^ p[17];
  for (std::size_t i = 0; i < 4 * 256; i += 2) {
    uint32_t na = b ^ fold;
    uint32_t nb = a;
    encrypt_rounds<Bytes>(p, s, na, nb);
    a = na;
    b = nb;
    s[i] = b ^ p[17];
    s[i + 1] = a;
  }
#endif
}

// CBC-encrypts `blocks` whole blocks in place; iv is the chaining value
// (the last ciphertext block) and is updated.
template <typename Bytes>
ZARVO_BF_INLINE void cbc_encrypt(const uint32_t* p, const uint32_t* s, uint8_t* block,
                                 std::size_t blocks, uint32_t* iv) noexcept {
#if defined(ZARVO_BF_ASM_CHAIN)
  if (blocks == 0) return;
  chain_asm<Bytes::kBextr, true>(p, s, reinterpret_cast<uint32_t*>(block), blocks,
                                 load_be(block) ^ iv[0] ^ p[0], load_be(block + 4) ^ iv[1] ^ p[1]);
  const uint8_t* last = block + 8 * (blocks - 1);
  iv[0] = load_be(last);
  iv[1] = load_be(last + 4);
  return;
#endif
  const uint32_t fold = p[0] ^ p[17];
  // The chain is kept as (a, b) with the last ciphertext block being
  // (b ^ P[17], a).
  uint32_t a = iv[1];
  uint32_t b = iv[0] ^ p[17];
  for (; blocks != 0; --blocks, block += 8) {
    // l ^ P[0] with l = plaintext ^ (b ^ P[17]): only b is late.
    uint32_t na = (load_be(block) ^ fold) ^ b;
    uint32_t nb = load_be(block + 4) ^ a;
    encrypt_rounds<Bytes>(p, s, na, nb);
    a = na;
    b = nb;
    store_be(block, b ^ p[17]);
    store_be(block + 4, a);
  }
  iv[0] = b ^ p[17];
  iv[1] = a;
}

#if defined(ZARVO_BF_ASM_LANES)
// The decryption lanes' round, written out.  Eight lanes and their two
// halves do not fit the registers (i686 has seven, x86-64 sixteen), so the
// lanes live on the stack, and compiled code then reloads a lane's word
// for every byte it takes out, rebuilds its constants and spills its
// temporaries.  Written out, a lane's round loads its word once into EAX,
// where the second byte is one instruction (movzbl %ah) and the lowest
// another, and XORs the result into the other half in memory; the lanes
// share three scratch registers, which the processor renames, so their
// rounds still overlap.  The second-highest byte takes BEXTR on the BMI1
// core, a shift and a zero extension on the portable one.  A 32-bit
// instruction clears the upper half of its 64-bit register, so on x86-64
// the indices are address operands as they stand.
//
// The round asks the compiler for at most three registers (the S-boxes,
// the P-word and BEXTR's control word) besides the three scratch ones, so
// that it also builds for i686 where the compiler keeps the frame pointer
// (EBP), as for profiling; the i686 build runs the whole group below
// instead.  On a Zen 3 it runs a lane's round in about 3.2 cycles, bound
// by its seven memory accesses (four S-box loads, the lane's word, and
// the other half read and written), not by latency: sixteen lanes are no
// faster than eight, and each access less or more moves the round by
// about a third of a cycle.  Keeping lanes in MMX or SSE2 registers
// instead, or running two or more rounds of a lane at a time in registers,
// measured slower (the register transfers, and the shorter overlap of the
// lanes).
#define ZARVO_BF_LANE_HEAD(j) \
  "movl %[y" #j               \
  "], %%eax\n\t"              \
  "movl %%eax, %%edx\n\t"     \
  "shrl $24, %%edx\n\t"       \
  "movl (%[s]," ZARVO_BF_INDEX("dx") ",4), %%edx\n\t"
#define ZARVO_BF_LANE_BYTE1_BEXTR "bextrl %[c], %%eax, %%ecx\n\t"
#define ZARVO_BF_LANE_BYTE1_SHIFT \
  "movl %%eax, %%ecx\n\t"         \
  "shrl $16, %%ecx\n\t"           \
  "movzbl %%cl, %%ecx\n\t"
#define ZARVO_BF_LANE_TAIL(j) \
  "addl 1024(%[s]," ZARVO_BF_INDEX("cx") ",4), %%edx\n\t" \
  "movzbl %%ah, %%ecx\n\t"             \
  "xorl 2048(%[s]," ZARVO_BF_INDEX("cx") ",4), %%edx\n\t" \
  "movzbl %%al, %%ecx\n\t"             \
  "addl 3072(%[s]," ZARVO_BF_INDEX("cx") ",4), %%edx\n\t" \
  "xorl %[k], %%edx\n\t"               \
  "xorl %%edx, %[x" #j "]\n\t"
#define ZARVO_BF_LANE(j, byte1) ZARVO_BF_LANE_HEAD(j) byte1 ZARVO_BF_LANE_TAIL(j)
#define ZARVO_BF_EIGHT_LANES(byte1) \
  ZARVO_BF_LANE(0, byte1)           \
  ZARVO_BF_LANE(1, byte1)           \
  ZARVO_BF_LANE(2, byte1)           \
  ZARVO_BF_LANE(3, byte1)           \
  ZARVO_BF_LANE(4, byte1)           \
  ZARVO_BF_LANE(5, byte1) ZARVO_BF_LANE(6, byte1) ZARVO_BF_LANE(7, byte1)
#define ZARVO_BF_LANE_OPERANDS                                                           \
  : [x0] "+m"(x[0]), [x1] "+m"(x[1]), [x2] "+m"(x[2]), [x3] "+m"(x[3]), [x4] "+m"(x[4]), \
    [x5] "+m"(x[5]), [x6] "+m"(x[6]), [x7] "+m"(x[7])                                  \
  : [y0] "m"(y[0]), [y1] "m"(y[1]), [y2] "m"(y[2]), [y3] "m"(y[3]), [y4] "m"(y[4]),      \
    [y5] "m"(y[5]), [y6] "m"(y[6]), [y7] "m"(y[7]), [s] "r"(s), [k] "r"(k),             \
    "m"(*reinterpret_cast<const uint32_t(*)[1024]>(s))

template <bool kBextr>
ZARVO_BF_INLINE void eight_lanes_round(const uint32_t* s, uint32_t k, uint32_t* x,
                                       const uint32_t* y) noexcept {
  if constexpr (kBextr) {
    __asm__(ZARVO_BF_EIGHT_LANES(ZARVO_BF_LANE_BYTE1_BEXTR) ZARVO_BF_LANE_OPERANDS, [c] "r"(0x0810u)
            : "eax", "ecx", "edx", "cc");
  } else {
    __asm__(ZARVO_BF_EIGHT_LANES(ZARVO_BF_LANE_BYTE1_SHIFT) ZARVO_BF_LANE_OPERANDS
            : "eax", "ecx", "edx", "cc");
  }
}
#endif

#if defined(ZARVO_BF_ASM_LANES) && defined(__i386__)
#define ZARVO_BF_ASM_GROUP 1
// i686: the whole group of eight lanes, written out, from the ciphertext
// to the plaintext of blocks 1 to 7.  Compiled around the round above, the
// lanes are the compiler's memory operands, and where it keeps the frame
// pointer it addresses them from EBP; on a Zen 3 that cost the decryption
// about a sixth of its speed, as the processor forwards stores to loads
// faster when both are addressed from the stack pointer.  So the group
// keeps its lanes on a frame of its own, addressed from ESP, and needs no
// register the compiler may hold: it takes the block in ECX, the S-boxes
// in ESI, the P-array in EDI (and BEXTR's control word in EBX), pushes EBP
// and the block pointer, and holds each round's P-word in EBP.  Doing the
// CBC XORs and the stores itself, it also saves the copy of the lanes out
// to the compiler and back, which measured 3 % of the time.
// The frame: a[j] at 4j(%esp), b[j] at 32+4j(%esp), the block pointer at
// 64.  Its lanes are zeroed before it is given up: until the last XOR with
// P[0] they would give that P-word away.
// clang-format off
#define ZARVO_BF_GROUP_LANE(x, y, byte1) \
  "movl " y "(%%esp), %%eax\n\t"                              \
  "movl %%eax, %%edx\n\t"                                     \
  "shrl $24, %%edx\n\t"                                       \
  "movl (%%esi,%%edx,4), %%edx\n\t"                           \
  byte1                                                       \
  "addl 1024(%%esi,%%ecx,4), %%edx\n\t"                       \
  "movzbl %%ah, %%ecx\n\t"                                    \
  "xorl 2048(%%esi,%%ecx,4), %%edx\n\t"                       \
  "movzbl %%al, %%ecx\n\t"                                    \
  "addl 3072(%%esi,%%ecx,4), %%edx\n\t"                       \
  "xorl %%ebp, %%edx\n\t"                                     \
  "xorl %%edx, " x "(%%esp)\n\t"
#define ZARVO_BF_GROUP_BYTE1_BEXTR "bextrl %%ebx, %%eax, %%ecx\n\t"
#define ZARVO_BF_GROUP_BYTE1_SHIFT \
  "movl %%eax, %%ecx\n\t"          \
  "shrl $16, %%ecx\n\t"            \
  "movzbl %%cl, %%ecx\n\t"
// b ^= k ^ F(a) on every lane, k being P[i] (at byte offset 4i).
#define ZARVO_BF_GROUP_ROUND_B(k, byte1) \
  "movl " #k "(%%edi), %%ebp\n\t"       \
  ZARVO_BF_GROUP_LANE("32", "0", byte1) \
  ZARVO_BF_GROUP_LANE("36", "4", byte1) \
  ZARVO_BF_GROUP_LANE("40", "8", byte1) \
  ZARVO_BF_GROUP_LANE("44", "12", byte1) \
  ZARVO_BF_GROUP_LANE("48", "16", byte1) \
  ZARVO_BF_GROUP_LANE("52", "20", byte1) \
  ZARVO_BF_GROUP_LANE("56", "24", byte1) \
  ZARVO_BF_GROUP_LANE("60", "28", byte1)
// a ^= k ^ F(b) on every lane.
#define ZARVO_BF_GROUP_ROUND_A(k, byte1) \
  "movl " #k "(%%edi), %%ebp\n\t"       \
  ZARVO_BF_GROUP_LANE("0", "32", byte1) \
  ZARVO_BF_GROUP_LANE("4", "36", byte1) \
  ZARVO_BF_GROUP_LANE("8", "40", byte1) \
  ZARVO_BF_GROUP_LANE("12", "44", byte1) \
  ZARVO_BF_GROUP_LANE("16", "48", byte1) \
  ZARVO_BF_GROUP_LANE("20", "52", byte1) \
  ZARVO_BF_GROUP_LANE("24", "56", byte1) \
  ZARVO_BF_GROUP_LANE("28", "60", byte1)
// The frame, and each ciphertext block j into a[j] (^ P[17]) and b[j].
#define ZARVO_BF_GROUP_IN \
  "pushl %%ebp\n\t"                                           \
  "pushl %%ecx\n\t"                                           \
  "subl $64, %%esp\n\t"                                       \
  "movl 68(%%edi), %%ebp\n\t"                                 \
  "movl 0(%%ecx), %%eax\n\t"                                  \
  "bswapl %%eax\n\t"                                          \
  "xorl %%ebp, %%eax\n\t"                                     \
  "movl %%eax, 0(%%esp)\n\t"                                  \
  "movl 4(%%ecx), %%eax\n\t"                                  \
  "bswapl %%eax\n\t"                                          \
  "movl %%eax, 32(%%esp)\n\t"                                 \
  "movl 8(%%ecx), %%eax\n\t"                                  \
  "bswapl %%eax\n\t"                                          \
  "xorl %%ebp, %%eax\n\t"                                     \
  "movl %%eax, 4(%%esp)\n\t"                                  \
  "movl 12(%%ecx), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "movl %%eax, 36(%%esp)\n\t"                                 \
  "movl 16(%%ecx), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "xorl %%ebp, %%eax\n\t"                                     \
  "movl %%eax, 8(%%esp)\n\t"                                  \
  "movl 20(%%ecx), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "movl %%eax, 40(%%esp)\n\t"                                 \
  "movl 24(%%ecx), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "xorl %%ebp, %%eax\n\t"                                     \
  "movl %%eax, 12(%%esp)\n\t"                                 \
  "movl 28(%%ecx), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "movl %%eax, 44(%%esp)\n\t"                                 \
  "movl 32(%%ecx), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "xorl %%ebp, %%eax\n\t"                                     \
  "movl %%eax, 16(%%esp)\n\t"                                 \
  "movl 36(%%ecx), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "movl %%eax, 48(%%esp)\n\t"                                 \
  "movl 40(%%ecx), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "xorl %%ebp, %%eax\n\t"                                     \
  "movl %%eax, 20(%%esp)\n\t"                                 \
  "movl 44(%%ecx), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "movl %%eax, 52(%%esp)\n\t"                                 \
  "movl 48(%%ecx), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "xorl %%ebp, %%eax\n\t"                                     \
  "movl %%eax, 24(%%esp)\n\t"                                 \
  "movl 52(%%ecx), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "movl %%eax, 56(%%esp)\n\t"                                 \
  "movl 56(%%ecx), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "xorl %%ebp, %%eax\n\t"                                     \
  "movl %%eax, 28(%%esp)\n\t"                                 \
  "movl 60(%%ecx), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "movl %%eax, 60(%%esp)\n\t"                                 
// The plaintext of blocks 7 down to 1 into the buffer (block j is its
// result XOR ciphertext block j - 1, which is still there), block 0's
// result into EDX (left) and EAX (right), the frame zeroed and given up.
#define ZARVO_BF_GROUP_OUT \
  "movl (%%edi), %%ebp\n\t"                                   \
  "movl 64(%%esp), %%ecx\n\t"                                 \
  "xorl %%esi, %%esi\n\t"                                     \
  "movl 60(%%esp), %%eax\n\t"                                 \
  "xorl %%ebp, %%eax\n\t"                                     \
  "bswapl %%eax\n\t"                                          \
  "xorl 48(%%ecx), %%eax\n\t"                                 \
  "movl %%eax, 56(%%ecx)\n\t"                                 \
  "movl 28(%%esp), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "xorl 52(%%ecx), %%eax\n\t"                                 \
  "movl %%eax, 60(%%ecx)\n\t"                                 \
  "movl %%esi, 28(%%esp)\n\t"                                 \
  "movl %%esi, 60(%%esp)\n\t"                                 \
  "movl 56(%%esp), %%eax\n\t"                                 \
  "xorl %%ebp, %%eax\n\t"                                     \
  "bswapl %%eax\n\t"                                          \
  "xorl 40(%%ecx), %%eax\n\t"                                 \
  "movl %%eax, 48(%%ecx)\n\t"                                 \
  "movl 24(%%esp), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "xorl 44(%%ecx), %%eax\n\t"                                 \
  "movl %%eax, 52(%%ecx)\n\t"                                 \
  "movl %%esi, 24(%%esp)\n\t"                                 \
  "movl %%esi, 56(%%esp)\n\t"                                 \
  "movl 52(%%esp), %%eax\n\t"                                 \
  "xorl %%ebp, %%eax\n\t"                                     \
  "bswapl %%eax\n\t"                                          \
  "xorl 32(%%ecx), %%eax\n\t"                                 \
  "movl %%eax, 40(%%ecx)\n\t"                                 \
  "movl 20(%%esp), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "xorl 36(%%ecx), %%eax\n\t"                                 \
  "movl %%eax, 44(%%ecx)\n\t"                                 \
  "movl %%esi, 20(%%esp)\n\t"                                 \
  "movl %%esi, 52(%%esp)\n\t"                                 \
  "movl 48(%%esp), %%eax\n\t"                                 \
  "xorl %%ebp, %%eax\n\t"                                     \
  "bswapl %%eax\n\t"                                          \
  "xorl 24(%%ecx), %%eax\n\t"                                 \
  "movl %%eax, 32(%%ecx)\n\t"                                 \
  "movl 16(%%esp), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "xorl 28(%%ecx), %%eax\n\t"                                 \
  "movl %%eax, 36(%%ecx)\n\t"                                 \
  "movl %%esi, 16(%%esp)\n\t"                                 \
  "movl %%esi, 48(%%esp)\n\t"                                 \
  "movl 44(%%esp), %%eax\n\t"                                 \
  "xorl %%ebp, %%eax\n\t"                                     \
  "bswapl %%eax\n\t"                                          \
  "xorl 16(%%ecx), %%eax\n\t"                                 \
  "movl %%eax, 24(%%ecx)\n\t"                                 \
  "movl 12(%%esp), %%eax\n\t"                                 \
  "bswapl %%eax\n\t"                                          \
  "xorl 20(%%ecx), %%eax\n\t"                                 \
  "movl %%eax, 28(%%ecx)\n\t"                                 \
  "movl %%esi, 12(%%esp)\n\t"                                 \
  "movl %%esi, 44(%%esp)\n\t"                                 \
  "movl 40(%%esp), %%eax\n\t"                                 \
  "xorl %%ebp, %%eax\n\t"                                     \
  "bswapl %%eax\n\t"                                          \
  "xorl 8(%%ecx), %%eax\n\t"                                  \
  "movl %%eax, 16(%%ecx)\n\t"                                 \
  "movl 8(%%esp), %%eax\n\t"                                  \
  "bswapl %%eax\n\t"                                          \
  "xorl 12(%%ecx), %%eax\n\t"                                 \
  "movl %%eax, 20(%%ecx)\n\t"                                 \
  "movl %%esi, 8(%%esp)\n\t"                                  \
  "movl %%esi, 40(%%esp)\n\t"                                 \
  "movl 36(%%esp), %%eax\n\t"                                 \
  "xorl %%ebp, %%eax\n\t"                                     \
  "bswapl %%eax\n\t"                                          \
  "xorl 0(%%ecx), %%eax\n\t"                                  \
  "movl %%eax, 8(%%ecx)\n\t"                                  \
  "movl 4(%%esp), %%eax\n\t"                                  \
  "bswapl %%eax\n\t"                                          \
  "xorl 4(%%ecx), %%eax\n\t"                                  \
  "movl %%eax, 12(%%ecx)\n\t"                                 \
  "movl %%esi, 4(%%esp)\n\t"                                  \
  "movl %%esi, 36(%%esp)\n\t"                                 \
  "movl 32(%%esp), %%edx\n\t"                                 \
  "xorl %%ebp, %%edx\n\t"                                     \
  "movl (%%esp), %%eax\n\t"                                   \
  "movl %%esi, (%%esp)\n\t"                                   \
  "movl %%esi, 32(%%esp)\n\t"                                 \
  "addl $68, %%esp\n\t"                                       \
  "popl %%ebp\n\t"                                            
#define ZARVO_BF_GROUP(byte1) \
  ZARVO_BF_GROUP_IN \
  ZARVO_BF_GROUP_ROUND_B(64, byte1) \
  ZARVO_BF_GROUP_ROUND_A(60, byte1) \
  ZARVO_BF_GROUP_ROUND_B(56, byte1) \
  ZARVO_BF_GROUP_ROUND_A(52, byte1) \
  ZARVO_BF_GROUP_ROUND_B(48, byte1) \
  ZARVO_BF_GROUP_ROUND_A(44, byte1) \
  ZARVO_BF_GROUP_ROUND_B(40, byte1) \
  ZARVO_BF_GROUP_ROUND_A(36, byte1) \
  ZARVO_BF_GROUP_ROUND_B(32, byte1) \
  ZARVO_BF_GROUP_ROUND_A(28, byte1) \
  ZARVO_BF_GROUP_ROUND_B(24, byte1) \
  ZARVO_BF_GROUP_ROUND_A(20, byte1) \
  ZARVO_BF_GROUP_ROUND_B(16, byte1) \
  ZARVO_BF_GROUP_ROUND_A(12, byte1) \
  ZARVO_BF_GROUP_ROUND_B(8, byte1) \
  ZARVO_BF_GROUP_ROUND_A(4, byte1) \
  ZARVO_BF_GROUP_OUT
// clang-format on

// CBC-decrypts the eight blocks at block in place but for the XOR of
// block 0 with the ciphertext block before them: that block's result is
// returned as (l, r).  ESI, free once the rounds are done, is the zero the
// frame is wiped with, so it is an output too.
template <bool kBextr>
ZARVO_BF_INLINE void eight_lanes_group(const uint32_t* p, const uint32_t* s, uint8_t* block,
                                       uint32_t& l, uint32_t& r) noexcept {
#define ZARVO_BF_GROUP_OPERANDS : "=a"(r), "+c"(block), "=d"(l), "+S"(s) : "D"(p)
  // The memory the asm reads and writes is declared by the "memory"
  // clobber: memory operands would ask for address registers of their own.
  if constexpr (kBextr) {
    __asm__ volatile(ZARVO_BF_GROUP(ZARVO_BF_GROUP_BYTE1_BEXTR) ZARVO_BF_GROUP_OPERANDS,
                     "b"(0x0810u)
                     : "cc", "memory");
  } else {
    __asm__ volatile(ZARVO_BF_GROUP(ZARVO_BF_GROUP_BYTE1_SHIFT) ZARVO_BF_GROUP_OPERANDS
                     : "cc", "memory");
  }
#undef ZARVO_BF_GROUP_OPERANDS
}
#endif

// One decryption round on every lane: x[j] ^= k ^ F(y[j]).
template <typename Bytes, std::size_t... J>
ZARVO_BF_INLINE void lanes_round(const uint32_t* s, uint32_t k, uint32_t* x, const uint32_t* y,
                                 std::index_sequence<J...>) noexcept {
#if defined(ZARVO_BF_ASM_LANES)
  if constexpr (sizeof...(J) == 8) {
    eight_lanes_round<Bytes::kBextr>(s, k, x, y);
    return;
  }
#endif
  ((x[J] ^= k ^ F<Bytes>(s, y[J])), ...);
}

template <std::size_t... J>
ZARVO_BF_INLINE void lanes_xor(uint32_t k, uint32_t* x, std::index_sequence<J...>) noexcept {
  ((x[J] ^= k), ...);
}

// The rounds of decryption on every lane, from (a, b) = the ciphertext
// blocks' (left, right) halves to (b, a) = the results' (left, right).
template <typename Bytes, std::size_t... J>
ZARVO_BF_INLINE void decrypt_lanes(const uint32_t* p, const uint32_t* s, uint32_t* a, uint32_t* b,
                                   std::index_sequence<J...> lanes) noexcept {
  lanes_xor(p[17], a, lanes);
  lanes_round<Bytes>(s, p[16], b, a, lanes);
  lanes_round<Bytes>(s, p[15], a, b, lanes);
  lanes_round<Bytes>(s, p[14], b, a, lanes);
  lanes_round<Bytes>(s, p[13], a, b, lanes);
  lanes_round<Bytes>(s, p[12], b, a, lanes);
  lanes_round<Bytes>(s, p[11], a, b, lanes);
  lanes_round<Bytes>(s, p[10], b, a, lanes);
  lanes_round<Bytes>(s, p[9], a, b, lanes);
  lanes_round<Bytes>(s, p[8], b, a, lanes);
  lanes_round<Bytes>(s, p[7], a, b, lanes);
  lanes_round<Bytes>(s, p[6], b, a, lanes);
  lanes_round<Bytes>(s, p[5], a, b, lanes);
  lanes_round<Bytes>(s, p[4], b, a, lanes);
  lanes_round<Bytes>(s, p[3], a, b, lanes);
  lanes_round<Bytes>(s, p[2], b, a, lanes);
  lanes_round<Bytes>(s, p[1], a, b, lanes);
  lanes_xor(p[0], b, lanes);
}

// Stores plaintext block j of a group, (b[j], a[j]) XOR the ciphertext
// block before it, which is still in the buffer.
ZARVO_BF_INLINE void store_plain(uint8_t* block, std::size_t j, const uint32_t* a,
                                 const uint32_t* b) noexcept {
  uint8_t* out = block + 8 * j;
  const uint32_t l = b[j] ^ load_be(out - 8);
  const uint32_t r = a[j] ^ load_be(out - 4);
  store_be(out, l);
  store_be(out + 4, r);
}

// CBC-decrypts sizeof...(J) blocks at block in place; prev is the
// ciphertext block before them and becomes the last of them.  Every lane
// operation is a fold over the lane indices (never a loop with a variable
// index), so that the lanes live in registers where there are enough of
// them.  The plaintext of block j is (b[j], a[j]) XOR the ciphertext block
// before it, so the blocks are stored last first (K counts down from the
// last block to the second), while their predecessors are still in the
// buffer.
template <typename Bytes, std::size_t... J, std::size_t... K>
ZARVO_BF_INLINE void cbc_decrypt_group(const uint32_t* p, const uint32_t* s, uint8_t* block,
                                       uint32_t& prev_l, uint32_t& prev_r,
                                       std::index_sequence<J...> lanes,
                                       std::index_sequence<K...>) noexcept {
  constexpr std::size_t kLanes = sizeof...(J);
  const uint8_t* last = block + 8 * (kLanes - 1);
#if defined(ZARVO_BF_ASM_GROUP)
  if constexpr (kLanes == 8) {
    const uint32_t next_l = load_be(last);
    const uint32_t next_r = load_be(last + 4);
    uint32_t l;
    uint32_t r;
    eight_lanes_group<Bytes::kBextr>(p, s, block, l, r);
    store_be(block, l ^ prev_l);
    store_be(block + 4, r ^ prev_r);
    prev_l = next_l;
    prev_r = next_r;
    return;
  }
#endif
  // a-type halves start as the left words, b-type halves as the right.
  uint32_t a[kLanes] = {load_be(block + 8 * J)...};
  uint32_t b[kLanes] = {load_be(block + 8 * J + 4)...};
  decrypt_lanes<Bytes>(p, s, a, b, lanes);
  const uint32_t next_l = load_be(last);
  const uint32_t next_r = load_be(last + 4);
  (store_plain(block, kLanes - 1 - K, a, b), ...);
  store_be(block, b[0] ^ prev_l);
  store_be(block + 4, a[0] ^ prev_r);
  prev_l = next_l;
  prev_r = next_r;
}

// CBC-decrypts `blocks` whole blocks in place, kLanes at a time and the
// rest one by one; iv is the chaining value and is updated.
template <typename Bytes, std::size_t kLanes>
ZARVO_BF_INLINE void cbc_decrypt(const uint32_t* p, const uint32_t* s, uint8_t* block,
                                 std::size_t blocks, uint32_t* iv) noexcept {
  uint32_t prev_l = iv[0];
  uint32_t prev_r = iv[1];
  for (; blocks >= kLanes; blocks -= kLanes, block += kLanes * 8)
    cbc_decrypt_group<Bytes>(p, s, block, prev_l, prev_r, std::make_index_sequence<kLanes>{},
                             std::make_index_sequence<kLanes - 1>{});
  for (; blocks != 0; --blocks, block += 8) {
    const uint32_t cl = load_be(block);
    const uint32_t cr = load_be(block + 4);
    uint32_t l = cl;
    uint32_t r = cr;
    decrypt_block<Bytes>(p, s, l, r);
    store_be(block, l ^ prev_l);
    store_be(block + 4, r ^ prev_r);
    prev_l = cl;
    prev_r = cr;
  }
  iv[0] = prev_l;
  iv[1] = prev_r;
}

}  // namespace bf
}  // namespace
