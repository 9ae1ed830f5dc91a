// The blinded CRT private operation (rsa_crt.h) against plain x^D mod N,
// for inputs at the edges, for one key used many times (the blinding pair
// is renewed by squaring after each use), from several threads at once, and
// with a key whose CRT values are wrong, which the check must catch; the
// blinding pair, kept as its residues modulo P and Q, on every engine path.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "cryptolib/rsa/montgomery/powm_engine.h"
#include "cryptolib/rsa/rsa_crt.h"
#include "cryptolib/rsa/rsa_octets.h"
#include "cryptolib/trsa_private_key.h"
#include "internal/rsa_test_support.h"

using namespace rsa_test;

namespace {

TMegaNum plain_root(const TRSAPrivateKey& key, const TMegaNum& x) {
  TMegaNum r;
  mpz_powm(r.get(), x.get(), key.D().get(), key.N().get());
  return r;
}

// The engine's root of x as a number, read back from its k-byte block.
TMegaNum crt_root(const zarvo::rsa::CrtKey& crt, const TRSAPrivateKey& key, const TMegaNum& x,
                  TRandGen& g) {
  const std::size_t k = key.TamanoModulo();
  std::vector<uint8_t> block(k);
  crt.root(x.get(), g, block.data(), k);
  TMegaNum r;
  zarvo::rsa::from_octets(r.get(), block.data(), k);
  return r;
}

std::string hex(const TMegaNum& x) {
  char* s = mpz_get_str(nullptr, 16, x.get());
  std::string out(s);
  void (*release)(void*, size_t) = nullptr;
  mp_get_memory_functions(nullptr, nullptr, &release);
  release(s, out.size() + 1);
  return out;
}

// Inputs that stress the recombination: 0, 1, N - 1, multiples of P and
// of Q (one half-size power is 0), and ordinary values.
std::vector<TMegaNum> edge_inputs(const TRSAPrivateKey& key, TRandGen& g) {
  std::vector<TMegaNum> xs(6);
  mpz_set_ui(xs[1].get(), 1);
  mpz_sub_ui(xs[2].get(), key.N().get(), 1);
  mpz_mul_ui(xs[3].get(), key.P().get(), 3);
  mpz_mul_ui(xs[4].get(), key.Q().get(), 5);
  xs[5] = TMegaNum::Random(g, key.N().Bits() - 1, false, true);
  for (int i = 0; i < 4; ++i) xs.push_back(TMegaNum::Random(g, key.N().Bits() - 1, false, true));
  return xs;
}

TEST(RsaCrt, MatchesThePlainPowerForEdgeInputsAndRepeatedUse) {
  // 2049 bits: P has one more limb than Q.  777: P and Q each end part-way
  // through a limb.
  for (const uint32_t bits : {1024u, 2049u, 777u}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    SeededGenerator g(static_cast<uint8_t>(bits));
    const TRSAPrivateKey key(g, bits, false, 0.9999, nullptr);
    // Twice over the inputs with the one key: the second round runs on
    // renewed blinding pairs.
    for (int round = 0; round < 2; ++round)
      for (const TMegaNum& x : edge_inputs(key, g))
        EXPECT_EQ(hex(key.RaizPrivada(x)), hex(plain_root(key, x))) << hex(x);
  }
}

// The pair's halves are made, used and squared modulo P and modulo Q; on
// each engine path (the gmp one stands in where the CPU lacks the others),
// one key's first operation (a new pair) and the later ones (squared
// pairs) must all give x^D mod N, for factors of unequal limb counts and
// for ones that end part-way through a limb.
TEST(RsaCrt, EveryEnginePathMatchesThePlainPowerOverRenewedPairs) {
  namespace powm = zarvo::rsa::powm;
  for (const uint32_t bits : {1024u, 2049u, 777u}) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    SeededGenerator g(static_cast<uint8_t>(bits + 1));
    const TRSAPrivateKey key(g, bits, false, 0.9999, nullptr);
    const std::vector<TMegaNum> xs = edge_inputs(key, g);
    std::vector<std::string> want;
    for (const TMegaNum& x : xs) want.push_back(hex(plain_root(key, x)));
    for (const powm::Path path : {powm::Path::gmp, powm::Path::mulx, powm::Path::ifma}) {
      const powm::ForcedPath forced(path);
      if (!forced.ok()) continue;  // the gmp path above covers this CPU
      SCOPED_TRACE(powm::name(path));
      const zarvo::rsa::CrtKey crt(key.N().get(), key.E().get(), key.P().get(), key.Q().get(),
                                   key.DP().get(), key.DQ().get(), key.QInv().get());
      for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < xs.size(); ++i)
          EXPECT_EQ(hex(crt_root(crt, key, xs[i], g)), want[i]) << hex(xs[i]);
    }
  }
}

// A generator that fails while the pair is being drawn ends the operation
// with its code and leaves the key without a pair: the next operation, with
// a working generator, makes one and gives the right root.  The budgets
// stop the draw before its first residue, part-way through, and at its
// last.
TEST(RsaCrt, AGeneratorFailingMidPairLeavesTheKeyUsable) {
  SeededGenerator g(11);
  const TRSAPrivateKey key(g, 1024, false, 0.9999, nullptr);
  const TMegaNum x = TMegaNum::Random(g, 1000, false, false);
  const uint64_t residue = (mpz_size(key.P().get()) + 1) * sizeof(mp_limb_t);
  for (const uint64_t budget : {uint64_t{0}, residue + 5, 3 * residue}) {
    SCOPED_TRACE(budget);
    const zarvo::rsa::CrtKey crt(key.N().get(), key.E().get(), key.P().get(), key.Q().get(),
                                 key.DP().get(), key.DQ().get(), key.QInv().get());
    FailingGenerator failing(budget, 77);
    EXPECT_EQ(code_of([&] { (void)crt_root(crt, key, x, failing); }), 77);
    EXPECT_EQ(hex(crt_root(crt, key, x, g)), hex(plain_root(key, x)));
  }
}

TEST(RsaCrt, OneKeyServesSeveralThreads) {
  SeededGenerator g(9);
  const TRSAPrivateKey key(g, 1024, false, 0.9999, nullptr);
  std::vector<TMegaNum> xs;
  std::vector<std::string> expected;
  for (int i = 0; i < 8; ++i) {
    xs.push_back(TMegaNum::Random(g, 1000, false, false));
    expected.push_back(hex(plain_root(key, xs.back())));
  }
  std::vector<int> wrong(xs.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < xs.size(); ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i)
        if (hex(key.RaizPrivada(xs[t])) != expected[t]) ++wrong[t];
    });
  for (auto& t : threads) t.join();
  for (const int w : wrong) EXPECT_EQ(w, 0);
}

// A wrong dP, dQ or qInv makes a wrong root; the check refuses it.
TEST(RsaCrt, AWrongCrtValueIsCaughtByTheCheck) {
  SeededGenerator g(3);
  const TRSAPrivateKey key(g, 1024, false, 0.9999, nullptr);
  const TMegaNum x = TMegaNum::Random(g, 1000, false, false);
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    TMegaNum dp = key.DP();
    TMegaNum dq = key.DQ();
    TMegaNum qinv = key.QInv();
    TMegaNum& bad = which == 0 ? dp : which == 1 ? dq : qinv;
    mpz_sub_ui(bad.get(), bad.get(), 2);
    const zarvo::rsa::CrtKey crt(key.N().get(), key.E().get(), key.P().get(), key.Q().get(),
                                 dp.get(), dq.get(), qinv.get());
    EXPECT_EQ(code_of([&] { (void)crt_root(crt, key, x, g); }), zarvo::code::decrypt);
  }
  const zarvo::rsa::CrtKey good(key.N().get(), key.E().get(), key.P().get(), key.Q().get(),
                                key.DP().get(), key.DQ().get(), key.QInv().get());
  EXPECT_EQ(hex(crt_root(good, key, x, g)), hex(plain_root(key, x)));
}

}  // namespace
