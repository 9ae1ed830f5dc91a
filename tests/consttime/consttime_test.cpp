// Constant-time checks.  Run under valgrind's memcheck (CTest runs this
// binary only that way), every secret below is marked undefined before the
// code under test sees it, so any conditional jump or memory index that
// depends on a secret is reported and fails the run; the code itself marks
// as public only what is meant to be (zarvo::ct::declassify): the success
// flag and the length of a decryption's output, whether the check of a root
// passed, a finished signature.  The test then marks the results it checks
// as defined.  Outside valgrind the marks do nothing and the cases still
// check the results.
#include <gmp.h>
#include <gtest/gtest.h>
#include <valgrind/memcheck.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/constant_time.h"
#include "base/velm_exception.h"
#include "consttime/marks.h"
#include "cryptolib/rsa/eme_oaep.h"
#include "cryptolib/rsa/emsa_type1.h"
#include "cryptolib/rsa/montgomery/powm_engine.h"
#include "cryptolib/rsa/rsa_octets.h"
#include "cryptolib/tmeganum.h"
#include "cryptolib/trsa_cipher.h"
#include "cryptolib/trsa_private_key.h"
#include "cryptolib/tyarrow.h"
#include "frame/memory_streams.h"
#include "zarvo.h"

namespace {

using consttime::hide_key;
using consttime::reveal;
using consttime::secret;
using consttime::show_key;

// Keys generated once each from the process's generator.  Besides a size
// of whole limbs, two whose top limb holds a single byte of the block
// (64m + 8 bits): there a look at whether the top limb is zero would be a
// look at the block's first byte, the one OAEP requires to be zero.
constexpr uint32_t kKeyBits[] = {1024, 1032, 2056};

const TRSAPrivateKey& key(uint32_t bits = 1024) {
  static std::map<uint32_t, std::unique_ptr<TRSAPrivateKey>> keys;
  auto& k = keys[bits];
  if (!k) {
    TYarrow generator;
    k = std::make_unique<TRSAPrivateKey>(generator, bits, false, 0.9999, nullptr);
  }
  return *k;
}

template <typename F>
int code_of(F&& f) {
  try {
    f();
  } catch (const VelmException& e) {
    return e.Codigo();
  }
  return 0;
}

}  // namespace

TEST(ConstantTime, ComparisonHelpers) {
  using namespace zarvo::ct;
  for (uint32_t a : {0u, 1u, 0x80000000u, 0xFFFFFFFFu}) {
    for (uint32_t b : {0u, 1u, 0xFFFFFFFFu}) {
      uint32_t x = a, y = b;
      secret(&x);
      secret(&y);
      uint32_t r[5] = {is_zero(x), is_nonzero(x), equal(x, y), select(equal(x, y), x, y),
                       select(is_zero(x), 7u, 9u)};
      reveal(r, 5);
      EXPECT_EQ(r[0], a == 0 ? ~0u : 0u);
      EXPECT_EQ(r[1], a != 0 ? ~0u : 0u);
      EXPECT_EQ(r[2], a == b ? ~0u : 0u);
      EXPECT_EQ(r[3], b);
      EXPECT_EQ(r[4], a == 0 ? 7u : 9u);
    }
  }
  uint8_t p[64], q[64];
  for (int differ : {-1, 0, 31, 63}) {
    for (int i = 0; i < 64; ++i) p[i] = q[i] = static_cast<uint8_t>(i * 37);
    if (differ >= 0) q[differ] ^= 0x10;
    secret(p, 64);
    secret(q, 64);
    uint32_t same = bytes_equal(p, q, 64);
    reveal(&same);
    EXPECT_EQ(same, differ < 0 ? ~0u : 0u) << differ;
  }
}

TEST(ConstantTime, OaepDecoding) {
  constexpr std::size_t k = 128;
  const uint8_t seed[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  // Valid blocks of several message lengths, then every way to spoil one:
  // the leading byte, the label hash, a byte in the zero run, no separator.
  struct Case {
    std::size_t length;
    int spoil;  // -1: valid; else the byte of em to change (after masking)
  };
  for (const Case c : {Case{0, -1}, Case{1, -1}, Case{16, -1}, Case{k - 42, -1}, Case{16, 0},
                       Case{16, 1}, Case{16, 40}, Case{16, 100}, Case{k - 42, 127}}) {
    std::vector<uint8_t> message(c.length);
    for (std::size_t i = 0; i < c.length; ++i) message[i] = static_cast<uint8_t>(i + 1);
    std::vector<uint8_t> em(k);
    zarvo::rsa::eme_oaep_encode(message.data(), message.size(), seed, em.data(), k);
    if (c.spoil >= 0) em[static_cast<std::size_t>(c.spoil)] ^= 0x01;
    secret(em.data(), k);
    zarvo::rsa::OaepDecoded d = zarvo::rsa::eme_oaep_decode(em.data(), k);
    reveal(&d);
    reveal(em.data(), k);
    SCOPED_TRACE("length " + std::to_string(c.length) + ", spoiled " + std::to_string(c.spoil));
    if (c.spoil >= 0) {
      EXPECT_EQ(d.valid, 0u);
      continue;
    }
    EXPECT_EQ(d.valid, ~0u);
    ASSERT_EQ(d.length, c.length);
    EXPECT_EQ(std::memcmp(em.data() + d.offset, message.data(), c.length), 0);
  }
}

TEST(ConstantTime, Type1Check) {
  constexpr std::size_t k = 128;
  const std::vector<uint8_t> data(20, 0xAB);
  struct Case {
    int spoil;  // -1: valid; else the byte to set to `value`
    uint8_t value;
    bool valid;
  };
  const std::size_t zero_at = k - data.size() - 1;
  for (const Case c :
       {Case{-1, 0, true}, Case{0, 1, false}, Case{1, 2, false}, Case{5, 0x7F, false},
        Case{9, 0x00, false}, Case{10, 0x00, true}, Case{static_cast<int>(zero_at), 0xFF, false}}) {
    std::vector<uint8_t> em(k);
    zarvo::rsa::type1_pad(data.data(), data.size(), em.data(), k);
    if (c.spoil >= 0) em[static_cast<std::size_t>(c.spoil)] = c.value;
    secret(em.data(), k);
    std::size_t offset = 0, length = 0;
    const bool ok = zarvo::rsa::type1_unpad(em.data(), k, &offset, &length);
    reveal(em.data(), k);
    SCOPED_TRACE("byte " + std::to_string(c.spoil));
    EXPECT_EQ(ok, c.valid);
    if (ok && c.spoil < 0) {
      EXPECT_EQ(length, data.size());
      EXPECT_EQ(std::memcmp(em.data() + offset, data.data(), length), 0);
    }
  }
}

// x^D mod N by the checked, blinded CRT operation, with every private value
// of the key undefined, as the k-byte block it hands back.  The inputs
// include one whose root has a zero first byte, the case a normalised
// result would give away at the odd sizes.
TEST(ConstantTime, PrivateKeyOperation) {
  for (uint32_t bits : kKeyBits) {
    const TRSAPrivateKey& k = key(bits);
    std::vector<TMegaNum> inputs(3);
    gmp_randstate_t state;
    gmp_randinit_default(state);
    gmp_randseed_ui(state, bits);
    for (TMegaNum& x : inputs) mpz_urandomm(x.get(), state, k.N().get());
    gmp_randclear(state);
    // A root below 256^(k-1): x = y^E for a small y.
    TMegaNum small;
    mpz_set_ui(small.get(), 0x1234567);
    mpz_powm(inputs[0].get(), small.get(), k.E().get(), k.N().get());

    for (const TMegaNum& x : inputs) {
      const consttime::Roots r = consttime::hidden_root(k, x);
      EXPECT_EQ(r.got, r.want) << bits << " bits";
    }
  }
}

// The whole OAEP decryption: the private operation, the conversion to
// bytes and the decoding, for a valid ciphertext and for ciphertexts whose
// blocks fail the decoding.
TEST(ConstantTime, OaepDecryption) {
  for (uint32_t bits : kKeyBits) {
    const TRSAPrivateKey& k = key(bits);
    TYarrow generator;
    const std::vector<uint8_t> message = {'s', 'e', 'c', 'r', 'e', 't'};
    const TMegaNum good = k.Encriptar(generator, message.data(), 6);
    TMegaNum bad;
    mpz_add_ui(bad.get(), good.get(), 1);
    TMegaNum tiny;
    mpz_set_ui(tiny.get(), 2);
    for (const TMegaNum* c : std::initializer_list<const TMegaNum*>{&good, &bad, &tiny}) {
      uint8_t out[256] = {};
      uint32_t length = 0;
      hide_key(k);
      const int code = code_of([&] { length = k.Desencriptar(*c, out, sizeof out); });
      show_key(k);
      reveal(out, sizeof out);
      SCOPED_TRACE(std::to_string(bits) + " bits");
      if (c == &good) {
        EXPECT_EQ(code, 0);
        ASSERT_EQ(length, 6u);
        EXPECT_EQ(std::memcmp(out, message.data(), 6), 0);
      } else {
        EXPECT_EQ(code, ZARVO_E_DECRYPT);
      }
    }
  }
}

// Signing through the key: the type 1 block goes through the private
// operation, and the finished signature is the one value made public.
TEST(ConstantTime, Signing) {
  for (uint32_t bits : kKeyBits) {
    const TRSAPrivateKey& k = key(bits);
    TYarrow generator;
    const std::vector<uint8_t> digest(20, 0x5A);
    hide_key(k);
    const TRSACipher cipher(k);
    const TMegaNum signature =
        cipher.Encriptar(generator, digest.data(), static_cast<uint32_t>(digest.size()));
    show_key(k);
    reveal(signature);
    const TRSADecipher decipher(k.N(), k.E());
    uint8_t out[256];
    EXPECT_EQ(decipher.Desencriptar(signature, out, sizeof out), 20u) << bits << " bits";
    EXPECT_EQ(std::memcmp(out, digest.data(), 20), 0) << bits << " bits";
  }
}

// The Montgomery engine on each path that valgrind can run (it has no
// AVX-512: the IFMA kernel is checked on its scalar stand-in instead, in
// ifma_stand_in_test.cpp), at the written-out sizes and one that is not:
// bases, exponents and moduli all undefined, only the limb count public.
namespace {

namespace powm = zarvo::rsa::powm;

using consttime::ForcedPath;

std::vector<mp_limb_t> random_limbs(gmp_randstate_t state, std::size_t n, const mpz_t below) {
  mpz_t x;
  mpz_init(x);
  mpz_urandomm(x, state, below);
  std::vector<mp_limb_t> out(n, 0);
  mpz_export(out.data(), nullptr, -1, sizeof(mp_limb_t), 0, 0, x);
  mpz_clear(x);
  return out;
}

// An odd modulus of exactly n limbs (top limb nonzero) into m, and its limbs.
std::vector<mp_limb_t> odd_modulus(gmp_randstate_t state, std::size_t n, mpz_t m) {
  do {
    mpz_urandomb(m, state, n * GMP_NUMB_BITS);
    mpz_setbit(m, 0);
  } while (mpz_size(m) != n);
  std::vector<mp_limb_t> out(n, 0);
  mpz_export(out.data(), nullptr, -1, sizeof(mp_limb_t), 0, 0, m);
  return out;
}

// b^e mod m by mpz_powm, as n limbs: what the engine must give.
std::vector<mp_limb_t> expected_power(const mpz_t b, const mpz_t e, const mpz_t m, std::size_t n) {
  mpz_t r;
  mpz_init(r);
  mpz_powm(r, b, e, m);
  std::vector<mp_limb_t> out(n, 0);
  mpz_export(out.data(), nullptr, -1, sizeof(mp_limb_t), 0, 0, r);
  mpz_clear(r);
  return out;
}

}  // namespace

class ConstantTimeEngine : public ::testing::TestWithParam<powm::Path> {};

TEST_P(ConstantTimeEngine, PowersWithEverythingSecret) {
  const ForcedPath forced(GetParam());
  if (!forced.ok())
    GTEST_SKIP() << "the " << powm::name(GetParam())
                 << " path is not available here (valgrind's CPU lacks it); covered by the "
                    "differential test where the CPU has it";
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 77);
  for (const std::size_t n : {std::size_t{16}, std::size_t{24}, std::size_t{5}}) {
    // Two odd moduli of n limbs with nonzero top limbs.
    mpz_t m[2], top, b, e;
    for (auto* z : {&m[0], &m[1], &top, &b, &e}) mpz_init(*z);
    mpz_setbit(top, n * GMP_NUMB_BITS);
    std::vector<mp_limb_t> ml[2], bl[2], el[2], rl[2];
    for (int i = 0; i < 2; ++i) {
      ml[i] = odd_modulus(state, n, m[i]);
      bl[i] = random_limbs(state, n, m[i]);
      el[i] = random_limbs(state, n, top);
      rl[i].assign(n, 0);
    }
    for (int i = 0; i < 2; ++i) {
      secret(ml[i].data(), n);
      secret(bl[i].data(), n);
      secret(el[i].data(), n);
    }
    const auto sn = static_cast<mp_size_t>(n);
    powm::pair(powm::Half{rl[0].data(), bl[0].data(), el[0].data(), ml[0].data(), sn},
               powm::Half{rl[1].data(), bl[1].data(), el[1].data(), ml[1].data(), sn});
    for (int i = 0; i < 2; ++i) {
      reveal(ml[i].data(), n);
      reveal(bl[i].data(), n);
      reveal(el[i].data(), n);
      reveal(rl[i].data(), n);
      mpz_import(b, n, -1, sizeof(mp_limb_t), 0, 0, bl[i].data());
      mpz_import(e, n, -1, sizeof(mp_limb_t), 0, 0, el[i].data());
      EXPECT_EQ(rl[i], expected_power(b, e, m[i], n)) << n << " limbs, half " << i;
    }
    for (auto* z : {&m[0], &m[1], &top, &b, &e}) mpz_clear(*z);
  }
  gmp_randclear(state);
}

// Both powers to a public exponent (a new key's r^E modulo P and Q), the
// base and the moduli secret, the exponent not.
TEST_P(ConstantTimeEngine, PublicExponentPowersWithBaseAndModuliSecret) {
  const ForcedPath forced(GetParam());
  if (!forced.ok())
    GTEST_SKIP() << "the " << powm::name(GetParam())
                 << " path is not available here (valgrind's CPU lacks it); covered by the "
                    "differential test where the CPU has it";
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 78);
  for (const std::size_t n : {std::size_t{16}, std::size_t{5}}) {
    mpz_t m[2], top, b, e;
    for (auto* z : {&m[0], &m[1], &top, &b, &e}) mpz_init(*z);
    mpz_setbit(top, 2 * n * GMP_NUMB_BITS);
    mpz_set_ui(e, 65537);
    std::vector<mp_limb_t> ml[2], rl[2];
    for (int i = 0; i < 2; ++i) {
      ml[i] = odd_modulus(state, n, m[i]);
      rl[i].assign(n, 0);
    }
    std::vector<mp_limb_t> bl = random_limbs(state, 2 * n, top);
    const mp_limb_t el = 65537;
    for (int i = 0; i < 2; ++i) secret(ml[i].data(), n);
    secret(bl.data(), 2 * n);
    const auto sn = static_cast<mp_size_t>(n);
    powm::public_powers(rl[0].data(), rl[1].data(), bl.data(), 2 * sn, ml[0].data(), sn,
                        ml[1].data(), sn, &el, 1);
    reveal(bl.data(), 2 * n);
    mpz_import(b, 2 * n, -1, sizeof(mp_limb_t), 0, 0, bl.data());
    for (int i = 0; i < 2; ++i) {
      reveal(ml[i].data(), n);
      reveal(rl[i].data(), n);
      EXPECT_EQ(rl[i], expected_power(b, e, m[i], n)) << n << " limbs, half " << i;
    }
    for (auto* z : {&m[0], &m[1], &top, &b, &e}) mpz_clear(*z);
  }
  gmp_randclear(state);
}

// The whole private operation with the key hidden, on each path.
TEST_P(ConstantTimeEngine, PrivateKeyOperation) {
  const ForcedPath forced(GetParam());
  if (!forced.ok())
    GTEST_SKIP() << "the " << powm::name(GetParam()) << " path is not available here; skipped";
  const TRSAPrivateKey& k = key();
  TMegaNum x;
  mpz_sub_ui(x.get(), k.N().get(), 99);
  const consttime::Roots r = consttime::hidden_root(k, x);
  EXPECT_EQ(r.got, r.want);
}

INSTANTIATE_TEST_SUITE_P(Paths, ConstantTimeEngine,
                         ::testing::Values(powm::Path::gmp, powm::Path::mulx, powm::Path::ifma),
                         [](const ::testing::TestParamInfo<powm::Path>& param) {
                           return std::string(powm::name(param.param));
                         });
