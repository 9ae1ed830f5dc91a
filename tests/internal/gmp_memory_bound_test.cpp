// GMP's allocator cannot fail recoverably: its allocation functions must
// neither return null nor throw.  So instead of injecting failures into it,
// this shows that no outside input can make GMP allocate much: every
// number that enters from a key, ciphertext or signature text passes a
// record reader that refuses magnitudes over 2048 bytes (a 16384-bit
// number), and the RSA layer refuses moduli over 16384 bits.  GMP's largest
// block is then bounded by its windowed exponentiation: at most 2^8 powers
// of a modulus-sized number plus its scratch, well under
// kBoundFactor * 2048 bytes.
//
// The test counts every GMP allocation (wrapping the functions in use, so
// blocks made before or after it are unaffected) while hostile texts of the
// largest accepted sizes go through every export that reads numbers, and
// while records that claim more are refused.
#include <gmp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/velm_exception.h"
#include "cryptolib/base64.h"
#include "cryptolib/record_codec.h"
#include "cryptolib/tmeganum.h"
#include "frame/memory_streams.h"
#include "zarvo.h"

namespace {

constexpr std::size_t kMaxNumber = zarvo::record::kMaxNumberBytes;
constexpr std::size_t kBoundFactor = 300;
constexpr std::size_t kBound = kBoundFactor * kMaxNumber;

// Wraps GMP's memory functions and records the largest single block and
// the highest total of live bytes since reset().
class GmpWatch {
 public:
  GmpWatch() {
    mp_get_memory_functions(&alloc_, &realloc_, &free_);
    mp_set_memory_functions(&on_alloc, &on_realloc, &on_free);
  }
  ~GmpWatch() { mp_set_memory_functions(alloc_, realloc_, free_); }

  void reset() {
    largest_ = 0;
    live_ = 0;
    peak_ = 0;
  }
  static std::size_t largest() { return largest_; }
  static long long peak() { return peak_; }

 private:
  static void note(std::size_t n) {
    largest_ = std::max(largest_.load(), n);
    const long long now = live_ += static_cast<long long>(n);
    peak_ = std::max(peak_.load(), now);
  }
  static void* on_alloc(std::size_t n) {
    note(n);
    return alloc_(n);
  }
  static void* on_realloc(void* p, std::size_t old, std::size_t n) {
    live_ -= static_cast<long long>(old);
    note(n);
    return realloc_(p, old, n);
  }
  static void on_free(void* p, std::size_t n) {
    live_ -= static_cast<long long>(n);
    free_(p, n);
  }

  static inline void* (*alloc_)(std::size_t) = nullptr;
  static inline void* (*realloc_)(void*, std::size_t, std::size_t) = nullptr;
  static inline void (*free_)(void*, std::size_t) = nullptr;
  static inline std::atomic<std::size_t> largest_{0};
  static inline std::atomic<long long> live_{0};
  static inline std::atomic<long long> peak_{0};
};

std::string text_of(const std::vector<uint8_t>& record) {
  std::string text(static_cast<std::size_t>(zarvo::base64_length(record.size())), '\0');
  Base64_CodificarBuffer(record.data(), static_cast<uint32_t>(record.size()), text.data());
  return text;
}

std::vector<uint8_t> record_of(uint8_t tag, std::initializer_list<mpz_srcptr> numbers) {
  TSalidaMemoria out;
  zarvo::record::write_header(out, tag);
  for (mpz_srcptr x : numbers) zarvo::record::write_number(out, x);
  return std::vector<uint8_t>(out.data, out.data + out.length);
}

// An odd number of exactly `bits` bits from a fixed stream, with x - 1
// prime to 65537 so that a consistent "key" can be built on it.
void odd_number(mpz_ptr x, gmp_randstate_t state, unsigned bits) {
  do {
    mpz_urandomb(x, state, bits);
    mpz_setbit(x, bits - 1);
    mpz_setbit(x, bits - 2);
    mpz_setbit(x, 0);
    mpz_sub_ui(x, x, 1);
    const bool coprime = mpz_fdiv_ui(x, 65537) != 0;
    mpz_add_ui(x, x, 1);
    if (coprime) break;
  } while (true);
}

// Key texts of the largest size the library accepts: N of 16384 bits made
// of two 8192-bit odd factors (not primes: the key checks test the CRT
// relations, which any factors satisfy), and a public key whose exponent
// is as long as N.
struct HostileKeys {
  std::string private_text, public_text, huge_exponent_text, number_text;
};

HostileKeys make_hostile_keys() {
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 16384);
  mpz_t n, e, d, p, q, dp, dq, qinv, l, t, big_e, c;
  for (mpz_ptr x : {n, e, d, p, q, dp, dq, qinv, l, t, big_e, c}) mpz_init(x);
  mpz_set_ui(e, 65537);
  for (;;) {
    odd_number(p, state, 8192);
    odd_number(q, state, 8192);
    mpz_mul(n, p, q);
    mpz_sub_ui(l, p, 1);
    mpz_sub_ui(t, q, 1);
    mpz_lcm(l, l, t);
    if (mpz_sizeinbase(n, 2) == 16384 && mpz_invert(d, e, l) != 0 && mpz_invert(qinv, q, p) != 0)
      break;
  }
  mpz_sub_ui(t, p, 1);
  mpz_fdiv_r(dp, d, t);
  mpz_sub_ui(t, q, 1);
  mpz_fdiv_r(dq, d, t);
  mpz_sub_ui(big_e, n, 2);
  mpz_urandomm(c, state, n);

  HostileKeys k;
  k.private_text = text_of(record_of(zarvo::record::kTagPrivateKey, {n, e, d, p, q, dp, dq, qinv}));
  k.public_text = text_of(record_of(zarvo::record::kTagPublicKey, {n, e}));
  k.huge_exponent_text = text_of(record_of(zarvo::record::kTagPublicKey, {n, big_e}));
  k.number_text = text_of(record_of(zarvo::record::kTagNumber, {c}));
  for (mpz_ptr x : {n, e, d, p, q, dp, dq, qinv, l, t, big_e, c}) mpz_clear(x);
  gmp_randclear(state);
  return k;
}

// Runs one in-place export over a copy of text and returns its code.
int in_place(void (*call)(char*, const char*, int32_t, int*), const std::string& text,
             const std::string& key) {
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  int error = -1;
  call(buf.data(), key.c_str(), 0, &error);
  return error;
}

int in_place_sized(void (*call)(char*, uint32_t, const char*, int32_t, uint32_t, int*),
                   const std::string& text, const std::string& key) {
  std::vector<char> buf(8192, '\0');
  std::memcpy(buf.data(), text.c_str(), text.size() + 1);
  int error = -1;
  call(buf.data(), static_cast<uint32_t>(buf.size()), key.c_str(), 0, 16384, &error);
  return error;
}

void report(const char* what) {
  std::printf("[ gmp      ] %-48s largest block %8zu bytes, peak %8lld bytes live\n", what,
              GmpWatch::largest(), GmpWatch::peak());
}

}  // namespace

struct BoundCase {
  const char* name;
  int (*run)(const HostileKeys&);
};

const BoundCase kBoundCases[] = {
    {"DecryptWithPrivate_16384BitKey",
     [](const HostileKeys& h) {
       return in_place(Zarvo_DecryptWithPrivate, h.number_text, h.private_text);
     }},
    {"EncryptWithPublic_16384BitKey",
     [](const HostileKeys& h) {
       return in_place_sized(Zarvo_EncryptWithPublic, "aG9zdGlsZQ==", h.public_text);
     }},
    {"EncryptWithPublic_16384BitExponent",
     [](const HostileKeys& h) {
       return in_place_sized(Zarvo_EncryptWithPublic, "aG9zdGlsZQ==", h.huge_exponent_text);
     }},
    {"EncryptHash_16384BitKey",
     [](const HostileKeys& h) {
       return in_place_sized(Zarvo_EncryptHash, "aG9zdGlsZQ==", h.private_text);
     }},
    {"DecryptHash_16384BitExponent",
     [](const HostileKeys& h) {
       return in_place(Zarvo_DecryptHash, h.number_text, h.huge_exponent_text);
     }},
};

class GmpMemoryBoundOfExport : public ::testing::TestWithParam<BoundCase> {};

// One export at a time, so that the cases (each a few seconds, minutes
// under valgrind) run in parallel.
TEST_P(GmpMemoryBoundOfExport, LargestAcceptedKeysStayUnderTheBound) {
  static const HostileKeys keys = make_hostile_keys();
  const BoundCase& c = GetParam();
  GmpWatch watch;
  const int code = c.run(keys);
  report(c.name);
  std::printf("[ gmp      ] bound %zu bytes (%zu x %zu)\n", kBound, kBoundFactor, kMaxNumber);
  EXPECT_TRUE(code == ZARVO_OK || code == ZARVO_E_DECRYPT) << "code " << code;
  EXPECT_LE(GmpWatch::largest(), kBound);
  EXPECT_LE(GmpWatch::peak(), static_cast<long long>(2 * kBound));
}

INSTANTIATE_TEST_SUITE_P(Exports, GmpMemoryBoundOfExport, ::testing::ValuesIn(kBoundCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(GmpMemoryBound, RecordsClaimingMoreAreRefusedBeforeGmpSeesThem) {
  GmpWatch watch;
  // Number records whose length field claims 4 GiB (with and without bytes
  // behind it), one byte over the limit, and 1 MiB.
  const auto claim = [](uint32_t length, std::size_t present) {
    std::vector<uint8_t> r = {
        zarvo::record::kTagNumber,          zarvo::record::kVersion,
        static_cast<uint8_t>(length),       static_cast<uint8_t>(length >> 8),
        static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    r.insert(r.end(), present, 0xFF);
    return r;
  };
  for (const auto& [length, present] : std::vector<std::pair<uint32_t, std::size_t>>{
           {0xFFFFFFFFu, 16}, {0xFFFFFFFFu, 0}, {2049, 2049}, {1u << 20, 4096}}) {
    watch.reset();
    const std::vector<uint8_t> record = claim(length, present);
    TEntradaMemoria in(record.data(), static_cast<uint32_t>(record.size()));
    TMegaNum x;
    int code = 0;
    try {
      x.Cargar(in);
    } catch (const VelmException& e) {
      code = e.Codigo();
    }
    EXPECT_EQ(code, ZARVO_E_MALFORMED_RECORD) << "length " << length;
    EXPECT_EQ(GmpWatch::largest(), 0u) << "GMP allocated for a refused record";
  }
  // A public key whose modulus is the largest magnitude a record may carry
  // (2048 bytes, 16384 bits) but even: refused by the key checks after one
  // import of that size.
  watch.reset();
  std::vector<uint8_t> key = {zarvo::record::kTagPublicKey, zarvo::record::kVersion, 0, 8, 0, 0};
  key.insert(key.end(), kMaxNumber, 0xFE);
  key.insert(key.end(), {1, 0, 0, 0, 3});
  const std::string text = text_of(key);
  EXPECT_EQ(in_place_sized(Zarvo_EncryptWithPublic, "aG9zdGlsZQ==", text),
            ZARVO_E_MALFORMED_RECORD);
  report("even 16384-bit modulus, refused");
  EXPECT_LE(GmpWatch::largest(), 4 * kMaxNumber);
}
