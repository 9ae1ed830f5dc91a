// TRSAPublicKey / TRSAPrivateKey: records, the checks every key passes,
// OAEP through the keys and the CRT arrangement for uneven factors.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "cryptolib/trsa_private_key.h"
#include "cryptolib/trsa_public_key.h"
#include "internal/rsa_test_support.h"

using namespace rsa_test;

namespace {

// One generated key per process; keys are deterministic for the seed.
const TRSAPrivateKey& key1024() {
  // Static like the key, so the seed is consumed once and each test that calls this sees the same
  // key without a new prime search.
  static SeededGenerator g(1);
  static const TRSAPrivateKey key(g, 1024, false, 0.9999, nullptr);
  return key;
}

// An editable copy of a key's numbers. Nothing here checks them, so a test can break one value and
// still encode a well-formed record; the refusal then has to come from the key's own checks.
struct Values {
  TMegaNum n, e, d, p, q, dp, dq, qinv;
  explicit Values(const TRSAPrivateKey& k)
      : n(k.N()), e(k.E()), d(k.D()), p(k.P()), q(k.Q()), dp(k.DP()), dq(k.DQ()), qinv(k.QInv()) {}
  std::vector<uint8_t> private_record() const {
    return key_record('S', {&n, &e, &d, &p, &q, &dp, &dq, &qinv});
  }
  // Carries N and E only, so an edit to any other value leaves this record valid.
  std::vector<uint8_t> public_record() const { return key_record('P', {&n, &e}); }
};

// Gives 0 when the record loads, otherwise the code of the exception thrown by the constructor.
int load_private(const std::vector<uint8_t>& record) {
  return code_of([&] {
    TEntradaMemoria in(record.data(), static_cast<uint32_t>(record.size()));
    TRSAPrivateKey key(in);
  });
}

int load_public(const std::vector<uint8_t>& record) {
  return code_of([&] {
    TEntradaMemoria in(record.data(), static_cast<uint32_t>(record.size()));
    TRSAPublicKey key(in);
  });
}

// GMP's _ui calls take unsigned operands, so a negative step is turned into a subtraction of its
// size.
void add(TMegaNum& x, long v) {
  if (v >= 0)
    mpz_add_ui(x.get(), x.get(), static_cast<unsigned long>(v));
  else
    mpz_sub_ui(x.get(), x.get(), static_cast<unsigned long>(-v));
}

}  // namespace

TEST(RsaKeys, RecordsRoundTripAndKeepEveryValue) {
  const TRSAPrivateKey& key = key1024();
  TSalidaMemoria out;
  key.Guardar(out);
  TEntradaMemoria in(out.data, out.length);
  const TRSAPrivateKey loaded(in);
  for (auto [a, b] : {std::pair{&key.N(), &loaded.N()},
                      {&key.E(), &loaded.E()},
                      {&key.D(), &loaded.D()},
                      {&key.P(), &loaded.P()},
                      {&key.Q(), &loaded.Q()},
                      {&key.DP(), &loaded.DP()},
                      {&key.DQ(), &loaded.DQ()},
                      {&key.QInv(), &loaded.QInv()}})
    EXPECT_EQ(a->Comparar(*b), 0);
  // Writing a private key through a public reference writes the public half.
  TSalidaMemoria half;
  // The static type of the reference selects which Guardar runs, so the cast alone decides that
  // just N and E are written.
  static_cast<const TRSAPublicKey&>(key).Guardar(half);
  EXPECT_EQ(half.data[0], 'P');
  TEntradaMemoria half_in(half.data, half.length);
  const TRSAPublicKey pub(half_in);
  EXPECT_EQ(pub.N().Comparar(key.N()), 0);
  EXPECT_EQ(pub.E().Comparar(key.E()), 0);
}

TEST(RsaKeys, InconsistentOrMalformedRecordsAreRefused) {
  using Edit = std::function<void(Values&)>;
  // The unedited records must load first; otherwise a refusal below could come from the encoding
  // and not from the edit.
  const Values good(key1024());
  ASSERT_EQ(load_private(good.private_record()), 0);
  ASSERT_EQ(load_public(good.public_record()), 0);

  // Where public_too is false, the public record must still load, which shows that the fault lies
  // in the private values alone. The 511-bit case shifts a 1024-bit N right by 513 bits.
  struct Case {
    const char* name;
    Edit edit;
    bool public_too;  // the public record carries the same fault
  } cases[] = {
      {"N even", [](Values& v) { add(v.n, -1); }, true},
      {"N of 511 bits", [](Values& v) { mpz_tdiv_q_2exp(v.n.get(), v.n.get(), 513); }, true},
      {"E even", [](Values& v) { mpz_set_ui(v.e.get(), 65536); }, true},
      {"E = 1", [](Values& v) { mpz_set_ui(v.e.get(), 1); }, true},
      {"E = 0", [](Values& v) { mpz_set_ui(v.e.get(), 0); }, true},
      {"E = N", [](Values& v) { v.e = v.n; }, true},
      {"E = N + 2",
       [](Values& v) {
         // N is odd, so N + 2 is odd as well and passes the parity rule; only the upper bound on E
         // can refuse it.
         v.e = v.n;
         add(v.e, 2);
       },
       true},
      {"P * Q != N", [](Values& v) { add(v.p, 2); }, false},
      {"P = 1, Q = N",
       [](Values& v) {
         // The product is still N, so comparing P * Q with N does not catch this pair.
         mpz_set_ui(v.p.get(), 1);
         v.q = v.n;
       },
       false},
      {"P = Q", [](Values& v) { v.q = v.p; }, false},
      {"D = 0", [](Values& v) { mpz_set_ui(v.d.get(), 0); }, false},
      {"D + 2", [](Values& v) { add(v.d, 2); }, false},
      {"D = D + (P - 1)(Q - 1) >= N",
       [](Values& v) {
         // (P - 1)(Q - 1) is added twice, and twice that product already exceeds N. The new D
         // still inverts E and still matches dP and dQ, because the added amount is a multiple of
         // both P - 1 and Q - 1. Only the bound D < N is broken.
         TMegaNum phi;
         mpz_sub_ui(phi.get(), v.p.get(), 1);
         TMegaNum q1;
         mpz_sub_ui(q1.get(), v.q.get(), 1);
         mpz_mul(phi.get(), phi.get(), q1.get());
         mpz_add(v.d.get(), v.d.get(), phi.get());
         mpz_add(v.d.get(), v.d.get(), phi.get());
       },
       false},
      {"dP wrong", [](Values& v) { add(v.dp, 2); }, false},
      {"dQ wrong", [](Values& v) { add(v.dq, -2); }, false},
      {"qInv wrong", [](Values& v) { add(v.qinv, 1); }, false},
      {"qInv + P", [](Values& v) { mpz_add(v.qinv.get(), v.qinv.get(), v.p.get()); }, false},
      {"P and Q swapped, qInv kept",
       [](Values& v) {
         // The factors and their exponents move together, so the product and both exponents still
         // agree. What no longer fits is qInv, which is the inverse of the old Q modulo the old P.
         std::swap(v.p, v.q);
         std::swap(v.dp, v.dq);
       },
       false},
      {"E changed, D kept", [](Values& v) { add(v.e, 2); }, false},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that faults do not add up and hide which check refused.
    Values v(key1024());
    c.edit(v);
    EXPECT_EQ(load_private(v.private_record()), zarvo::code::malformed_record) << c.name;
    if (c.public_too)
      EXPECT_EQ(load_public(v.public_record()), zarvo::code::malformed_record) << c.name;
    else
      EXPECT_EQ(load_public(v.public_record()), 0) << c.name;
  }

  // Damage to the record itself.
  const auto rec = good.private_record();
  ASSERT_GT(rec.size(), 2u);
  auto cut = rec;
  cut.resize(rec.size() - 1);
  auto longer = rec;
  longer.push_back(0);
  auto wrong_version = rec;
  wrong_version[1] = 0;
  // The numbers are all correct but qInv is left out, so the reader must notice that the record
  // ends too soon.
  auto seven = key_record('S', {&good.n, &good.e, &good.d, &good.p, &good.q, &good.dp, &good.dq});
  // Only the tag changes: eight numbers now stand behind the tag of a two-number record.
  auto as_public = rec;
  as_public[0] = 'P';
  for (const auto& [name, r] : {std::pair<const char*, std::vector<uint8_t>>{"truncated", cut},
                                {"a byte more", longer},
                                {"version 0", wrong_version},
                                {"seven numbers", seven},
                                {"empty", {}}}) {
    EXPECT_EQ(load_private(r), zarvo::code::malformed_record) << name;
  }
  EXPECT_EQ(load_public(as_public), zarvo::code::malformed_record);
  EXPECT_EQ(load_private(good.public_record()), zarvo::code::malformed_record);
  EXPECT_EQ(load_public(good.private_record()), zarvo::code::malformed_record);
  // A key given as numbers is checked the same way.
  TMegaNum even = good.n;
  // N is odd, so N + 1 is even.
  add(even, 1);
  EXPECT_EQ(code_of([&] { TRSAPublicKey k(even, good.e); }), zarvo::code::malformed_record);
}

TEST(RsaKeys, OaepThroughTheKeysAtEveryLength) {
  const TRSAPrivateKey& key = key1024();
  SeededGenerator g(9);
  // OAEP takes two hash lengths and two bytes from the block: 2 * 20 + 2 = 42, which leaves 86
  // bytes for the message.
  ASSERT_EQ(key.MaximoMensaje(), 128u - 42u);
  for (uint32_t n = 0; n <= key.MaximoMensaje(); ++n) {
    std::vector<uint8_t> msg(n, static_cast<uint8_t>(n));
    const TMegaNum c = key.Encriptar(g, msg.data(), n);
    ASSERT_LT(c.Comparar(key.N()), 0);
    // The extra last byte reveals a write past n. Message bytes go no higher than 86, so none can
    // equal 0xEE and hide one.
    std::vector<uint8_t> out(n + 1, 0xEE);
    ASSERT_EQ(key.Desencriptar(c, out.data(), n), n);
    EXPECT_TRUE(std::equal(msg.begin(), msg.end(), out.begin()));
    EXPECT_EQ(out[n], 0xEE);
  }
  std::vector<uint8_t> msg(key.MaximoMensaje() + 1, 1);
  EXPECT_EQ(code_of([&] { key.Encriptar(g, msg.data(), key.MaximoMensaje() + 1); }),
            zarvo::code::message_too_long);
}

TEST(RsaKeys, DecryptionRefusalsAndTheOutputLimit) {
  const TRSAPrivateKey& key = key1024();
  SeededGenerator g(3);
  const uint8_t msg[5] = {1, 2, 3, 4, 5};
  const TMegaNum c = key.Encriptar(g, msg, 5);
  // Zeroed so that the check after the refused call can tell a write: the message starts with 1.
  uint8_t out[8] = {0};
  // A message longer than the room given: code 3, nothing written.
  EXPECT_EQ(code_of([&] { key.Desencriptar(c, out, 4); }), zarvo::code::argument);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(key.Desencriptar(c, out, 5), 5u);

  // N and N + 1 stand for 0 and 1 modulo N, yet both must be refused and not reduced: a ciphertext
  // has to be below N.
  TMegaNum n_plus = key.N();
  add(n_plus, 1);
  // The cast gives both list elements the same pointer type, without which the list's type could
  // not be deduced.
  for (const TMegaNum* bad : {&key.N(), static_cast<const TMegaNum*>(&n_plus)})
    EXPECT_EQ(code_of([&] { key.Desencriptar(*bad, out, 8); }), zarvo::code::decrypt);
  // A ciphertext whose seed was fixed: the same input gives the same number.
  FixedGenerator f1({1, 2, 3}), f2({1, 2, 3});
  // Each call has its own generator, so both start from the same bytes; one shared generator would
  // have moved on by the second call.
  EXPECT_EQ(key.Encriptar(f1, msg, 5).Comparar(key.Encriptar(f2, msg, 5)), 0);
}

TEST(RsaKeys, UnevenFactorsUseTheSwappedCrtArrangement) {
  // 2049 bits: P has 1025 bits (17 limbs of 64 bits), Q 1024 (16 limbs).
  SeededGenerator g(5);
  const TRSAPrivateKey key(g, 2049, false, 0.9999, nullptr);
  ASSERT_EQ(key.P().Bits(), 1025u);
  ASSERT_EQ(key.Q().Bits(), 1024u);
  // The 2049-bit modulus takes 257 bytes, so up to 257 - 42 = 215 bytes fit.
  std::vector<uint8_t> msg(200, 0x33);
  const TMegaNum c = key.Encriptar(g, msg.data(), 200);
  std::vector<uint8_t> out(200);
  ASSERT_EQ(key.Desencriptar(c, out.data(), 200), 200u);
  EXPECT_EQ(out, msg);

  // The same key with the factors named the other way round (and its own
  // qInv) loads and works too.
  Values v(key);
  std::swap(v.p, v.q);
  std::swap(v.dp, v.dq);
  // Must follow the swap: it inverts the new Q modulo the new P. N, E and D stay as they were,
  // which is why the ciphertext made with the first key still decrypts.
  mpz_invert(v.qinv.get(), v.q.get(), v.p.get());
  const auto rec = v.private_record();
  TEntradaMemoria in(rec.data(), static_cast<uint32_t>(rec.size()));
  const TRSAPrivateKey swapped(in);
  // Clears the first decryption's result, which would otherwise satisfy the comparison below by
  // itself.
  std::fill(out.begin(), out.end(), 0);
  ASSERT_EQ(swapped.Desencriptar(c, out.data(), 200), 200u);
  EXPECT_EQ(out, msg);
}
