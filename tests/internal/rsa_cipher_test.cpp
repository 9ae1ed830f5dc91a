// TRSACipher / TRSADecipher: type 1 signing and recovery.
#include <gtest/gtest.h>

#include <vector>

#include "cryptolib/rsa/rsa_octets.h"
#include "cryptolib/trsa_cipher.h"
#include "cryptolib/trsa_private_key.h"
#include "internal/rsa_test_support.h"

using namespace rsa_test;

namespace {
// Built on first use and shared by the tests here, so the slow prime search runs once; the fixed
// seed gives the same key in each run.
const TRSAPrivateKey& key() {
  static SeededGenerator g(11);
  static const TRSAPrivateKey k(g, 1024, false, 0.9999, nullptr);
  return k;
}

// The number whose E-th power is the 128-byte block em.
TMegaNum signature_of(const std::vector<uint8_t>& em) {
  // Signs by hand instead of through TRSACipher, so that blocks which that class would not build
  // can be tested. The zero first byte of em keeps the number below the 1024-bit N, so the power
  // with E gives em back unchanged.
  TMegaNum m;
  zarvo::rsa::from_octets(m.get(), em.data(), em.size());
  TMegaNum s;
  mpz_powm(s.get(), m.get(), key().D().get(), key().N().get());
  return s;
}
}  // namespace

TEST(RsaCipher, EveryDataLengthComesBackByteForByte) {
  const TRSACipher cipher(key().N(), key().D());
  const TRSADecipher decipher(key().N(), key().E());
  SeededGenerator g(1);
  ASSERT_EQ(cipher.MaximoDatos(), 128u - 11u);
  for (uint32_t n = 0; n <= cipher.MaximoDatos(); ++n) {
    // The fill byte passes through awkward values: n = 95 gives 0xFF, which looks like padding,
    // and n = 96 wraps to 0x00, which looks like the separator. Recovery must split at the first
    // zero only.
    std::vector<uint8_t> data(n, static_cast<uint8_t>(0xA0 + n));
    const TMegaNum s = cipher.Encriptar(g, data.data(), n);
    // The signature is m^D: raising it to E by hand gives the type 1 block.
    TMegaNum m;
    mpz_powm(m.get(), s.get(), key().E().get(), key().N().get());
    std::vector<uint8_t> em(128);
    zarvo::rsa::to_octets(m.get(), em.data(), em.size());
    ASSERT_EQ(em[1], 1);
    std::vector<uint8_t> out(n + 1, 0x11);
    ASSERT_EQ(decipher.Desencriptar(s, out.data(), n), n);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin()));
    EXPECT_EQ(out[n], 0x11);
  }
  std::vector<uint8_t> big(cipher.MaximoDatos() + 1);
  EXPECT_EQ(code_of([&] { cipher.Encriptar(g, big.data(), cipher.MaximoDatos() + 1); }),
            zarvo::code::message_too_long);
  EXPECT_EQ(g.drawn, 0u);  // the padding is deterministic
}

TEST(RsaCipher, RecoveryRefusesWhatIsNotAType1Block) {
  const TRSADecipher decipher(key().N(), key().E());
  std::vector<uint8_t> good(128, 0xFF);
  good[0] = 0;
  good[1] = 1;
  // Bytes 2 to 99 are padding and 100 is the separator, so 101 to 127 are data: 27 bytes.
  good[100] = 0;
  uint8_t out[128];
  ASSERT_EQ(decipher.Desencriptar(signature_of(good), out, 128), 27u);

  // A zero at 9 leaves only bytes 2 to 8 as padding, seven where type 1 needs eight.
  struct Case {
    const char* name;
    std::size_t at;
    uint8_t value;
  } cases[] = {{"type 2", 1, 2},
               {"FF broken", 50, 0xFE},
               {"no separator", 100, 0xFF},
               {"separator too early", 9, 0}};
  for (const auto& c : cases) {
    auto em = good;
    em[c.at] = c.value;
    EXPECT_EQ(code_of([&] { decipher.Desencriptar(signature_of(em), out, 128); }),
              zarvo::code::decrypt)
        << c.name;
  }
  EXPECT_EQ(code_of([&] { decipher.Desencriptar(key().N(), out, 128); }), zarvo::code::decrypt);
}

TEST(RsaCipher, RecoveredDataLongerThanTheRoomIsCountedNotWritten) {
  const TRSACipher cipher(key().N(), key().D());
  const TRSADecipher decipher(key().N(), key().E());
  SeededGenerator g(1);
  std::vector<uint8_t> data(30, 7);
  const TMegaNum s = cipher.Encriptar(g, data.data(), 30);
  std::vector<uint8_t> out(30, 0);
  // Too little room does not throw here: the true length comes back, so a caller must compare it
  // with the room before using the buffer.
  EXPECT_EQ(decipher.Desencriptar(s, out.data(), 29), 30u);
  EXPECT_EQ(out, std::vector<uint8_t>(30, 0));
}

TEST(RsaCipher, OperationsNeedAUsableModulusAndExponent) {
  TMegaNum even = key().N();
  mpz_sub_ui(even.get(), even.get(), 1);
  TMegaNum zero;
  // Only the first pair names its type; the bare braces after it take the same one.
  for (auto [n, x] : {std::pair<const TMegaNum*, const TMegaNum*>{&even, &key().E()},
                      {&key().N(), &zero},
                      {&key().N(), &key().N()}}) {
    EXPECT_EQ(code_of([&] { TRSACipher c(*n, *x); }), zarvo::code::malformed_record);
    EXPECT_EQ(code_of([&] { TRSADecipher d(*n, *x); }), zarvo::code::malformed_record);
  }
}
