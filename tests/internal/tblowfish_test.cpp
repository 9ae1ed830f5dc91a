// TBlowfish against published known answers, Python's cryptography, the
// openssl tool and nettle, and the properties the file format relies on.
#include "cryptolib/tblowfish.h"

#include <gtest/gtest.h>
#include <nettle/blowfish.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "base/codes.h"
#include "base/velm_exception.h"
#include "cryptolib/blowfish/blowfish_tables.h"
#include "support/hex_lines.h"

namespace {

using hex_lines::Bytes;

const std::string kData = ZARVO_TEST_DATA_DIR;
const std::string kVectors = ZARVO_VECTOR_DIR;

uint32_t be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

Bytes block_bytes(uint32_t l, uint32_t r) {
  Bytes b(8);
  for (int i = 0; i < 4; ++i) {
    b[static_cast<std::size_t>(i)] = static_cast<uint8_t>(l >> (24 - 8 * i));
    b[static_cast<std::size_t>(4 + i)] = static_cast<uint8_t>(r >> (24 - 8 * i));
  }
  return b;
}

Bytes random_bytes(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

TBlowfish make(const Bytes& key) {
  return TBlowfish(key.data(), static_cast<uint32_t>(key.size()), false);
}

Bytes encrypt(const Bytes& key, Bytes data) {
  TBlowfish cipher(key.data(), static_cast<uint32_t>(key.size()), false);
  cipher.EncriptarBuffer(data.data(), static_cast<uint32_t>(data.size()));
  return data;
}

Bytes decrypt(const Bytes& key, Bytes data) {
  TBlowfish cipher(key.data(), static_cast<uint32_t>(key.size()), false);
  cipher.DesencriptarBuffer(data.data(), static_cast<uint32_t>(data.size()));
  return data;
}

// --- Published known answers -------------------------------------------

TEST(TBlowfishKnownAnswers, SingleBlocksOfTheVariableKeySet) {
  const auto cases = hex_lines::read(kData + "/blowfish_ecb.txt");
  ASSERT_EQ(cases.size(), 36u);
  for (const auto& c : cases) {
    const Bytes& key = c[0];
    TBlowfish cipher(key.data(), static_cast<uint32_t>(key.size()), false);
    uint32_t l = be32(c[1].data());
    uint32_t r = be32(c[1].data() + 4);
    cipher.EncryptBlock(l, r);
    EXPECT_EQ(hex_lines::encode(block_bytes(l, r)), hex_lines::encode(c[2]))
        << "key " << hex_lines::encode(key);
    cipher.DecryptBlock(l, r);
    EXPECT_EQ(hex_lines::encode(block_bytes(l, r)), hex_lines::encode(c[1]));
  }
}

TEST(TBlowfishKnownAnswers, KeyLengthsOneToTwentyFour) {
  const auto cases = hex_lines::read(kData + "/blowfish_set_key.txt");
  ASSERT_EQ(cases.size(), 24u);
  for (const auto& c : cases) {
    TBlowfish cipher = make(c[0]);
    uint32_t l = 0xFEDCBA98;
    uint32_t r = 0x76543210;
    cipher.EncryptBlock(l, r);
    EXPECT_EQ(hex_lines::encode(block_bytes(l, r)), hex_lines::encode(c[1]))
        << c[0].size() << "-byte key";
  }
}

// The published CBC case has an IV; with the zero IV of TBlowfish the same
// ciphertext comes out once the IV is XORed into the first block.
TEST(TBlowfishKnownAnswers, ChainingModeCase) {
  const auto c = hex_lines::read(kData + "/blowfish_cbc.txt").at(0);
  Bytes data = c[2];
  for (int i = 0; i < 8; ++i)
    data[static_cast<std::size_t>(i)] ^= c[1][static_cast<std::size_t>(i)];
  EXPECT_EQ(hex_lines::encode(encrypt(c[0], data)), hex_lines::encode(c[3]));
  Bytes back = decrypt(c[0], c[3]);
  for (int i = 0; i < 8; ++i)
    back[static_cast<std::size_t>(i)] ^= c[1][static_cast<std::size_t>(i)];
  EXPECT_EQ(back, c[2]);
}

TEST(TBlowfishKnownAnswers, InitialTablesAreTheDigitsOfPi) {
  std::ifstream in(kVectors + "/blowfish_pi.txt");
  ASSERT_TRUE(in) << "missing oracle output blowfish_pi.txt";
  std::vector<uint32_t> pi;
  std::string word;
  while (in >> word) pi.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
  ASSERT_EQ(pi.size(), 18u + 1024u);
  for (std::size_t i = 0; i < 18; ++i) EXPECT_EQ(zarvo::blowfish::kInitialP[i], pi[i]) << "P " << i;
  for (std::size_t i = 0; i < 1024; ++i) {
    EXPECT_EQ(zarvo::blowfish::kInitialS[i / 256][i % 256], pi[18 + i]) << "S " << i;
  }
}

// --- CBC against independent implementations ---------------------------

// Every case in both directions, whole blocks and partial ones.
void check_cbc_file(const std::string& name) {
  const auto cases = hex_lines::read(kVectors + "/" + name);
  for (const auto& c : cases) {
    const Bytes& key = c[0];
    SCOPED_TRACE(std::to_string(key.size()) + "-byte key, " + std::to_string(c[1].size()) +
                 " bytes");
    EXPECT_EQ(hex_lines::encode(encrypt(key, c[1])), hex_lines::encode(c[2]));
    EXPECT_EQ(hex_lines::encode(decrypt(key, c[2])), hex_lines::encode(c[1]));
  }
}

TEST(TBlowfishCbc, MatchesPythonCryptography) { check_cbc_file("blowfish_cbc_cryptography.txt"); }

TEST(TBlowfishCbc, MatchesOpensslEnc) { check_cbc_file("blowfish_cbc_openssl_cli.txt"); }

// nettle as a further oracle for single blocks, over every key length it
// takes (1 to 56 bytes); it also accepts, while reporting them, weak keys.
TEST(TBlowfishCbc, BlocksMatchNettleForEveryKeyLengthUpTo56) {
  for (std::size_t n = 1; n <= 56; ++n) {
    const Bytes key = random_bytes(n, static_cast<uint32_t>(n));
    blowfish_ctx ctx;
    blowfish_set_key(&ctx, n, key.data());
    const Bytes plain = random_bytes(8, 1000 + static_cast<uint32_t>(n));
    Bytes expected(8);
    blowfish_encrypt(&ctx, 8, expected.data(), plain.data());
    EXPECT_EQ(hex_lines::encode(encrypt(key, plain)), hex_lines::encode(expected)) << n;
  }
}

TEST(TBlowfishKeys, WeakKeyIsAcceptedAndUsedAsIs) {
  // nettle flags this key as weak: one of its S-boxes has a repeated entry.
  const std::string text = "zarvo weak key 22597";
  const Bytes key(text.begin(), text.end());
  blowfish_ctx ctx;
  ASSERT_EQ(blowfish_set_key(&ctx, key.size(), key.data()), 0) << "no longer a weak key";
  const Bytes plain = random_bytes(64, 7);
  Bytes expected(64);
  // Zero IV CBC from nettle's block function.
  Bytes chain(8, 0);
  for (std::size_t i = 0; i < 64; i += 8) {
    uint8_t in[8];
    for (std::size_t j = 0; j < 8; ++j) in[j] = plain[i + j] ^ chain[j];
    blowfish_encrypt(&ctx, 8, expected.data() + i, in);
    chain.assign(expected.begin() + static_cast<long>(i),
                 expected.begin() + static_cast<long>(i) + 8);
  }
  EXPECT_EQ(hex_lines::encode(encrypt(key, plain)), hex_lines::encode(expected));
}

// --- Keys ----------------------------------------------------------------

TEST(TBlowfishKeys, EmptyOrMissingKeyRaisesInvalidKey) {
  const uint8_t byte = 1;
  for (const uint8_t* key : {&byte, static_cast<const uint8_t*>(nullptr)}) {
    try {
      TBlowfish cipher(key, 0, false);
      ADD_FAILURE() << "no exception";
    } catch (const VelmException& e) {
      EXPECT_EQ(e.Codigo(), zarvo::code::invalid_key);
    }
  }
  try {
    TBlowfish cipher(nullptr, 8, false);
    ADD_FAILURE() << "no exception";
  } catch (const VelmException& e) {
    EXPECT_EQ(e.Codigo(), zarvo::code::invalid_key);
  }
}

TEST(TBlowfishKeys, KeysPast72BytesUseTheirFirst72) {
  const Bytes key = random_bytes(200, 3);
  const Bytes data = random_bytes(64, 4);
  const Bytes first72(key.begin(), key.begin() + 72);
  const Bytes expected = encrypt(first72, data);
  for (std::size_t n : {73u, 80u, 200u}) {
    EXPECT_EQ(encrypt(Bytes(key.begin(), key.begin() + static_cast<long>(n)), data), expected) << n;
  }
  // ...while every byte up to the 72nd counts.
  Bytes changed = first72;
  changed[71] ^= 1;
  EXPECT_NE(encrypt(changed, data), expected);
}

TEST(TBlowfishKeys, ThirdConstructorArgumentIsIgnored) {
  const Bytes key = random_bytes(16, 5);
  Bytes a = random_bytes(37, 6);
  Bytes b = a;
  TBlowfish(key.data(), 16, false).EncriptarBuffer(a.data(), 37);
  TBlowfish(key.data(), 16, true).EncriptarBuffer(b.data(), 37);
  EXPECT_EQ(a, b);
}

TEST(TBlowfishKeys, DestructorWipesTheKeySchedule) {
  const Bytes key = random_bytes(16, 8);
  alignas(TBlowfish) unsigned char storage[sizeof(TBlowfish)];
  std::memset(storage, 0, sizeof storage);
  auto* cipher = new (storage) TBlowfish(key.data(), 16, false);
  Bytes data(24, 0);
  cipher->EncriptarBuffer(data.data(), 24);
  cipher->~TBlowfish();
  // Only the object's vtable pointer may remain.
  std::size_t nonzero = 0;
  for (unsigned char c : storage) nonzero += c != 0;
  EXPECT_LE(nonzero, sizeof(void*));
}

// --- Properties the callers rely on ------------------------------------

// A run of whole blocks gives the same bytes in one call as in two, at
// every block boundary, in both directions (the decryption groups of eight
// blocks included).
TEST(TBlowfishProperties, SplittingWholeBlocksChangesNothing) {
  const Bytes key = random_bytes(20, 9);
  const Bytes plain = random_bytes(8 * 27, 10);
  const Bytes cipher_once = encrypt(key, plain);
  for (uint32_t split = 0; split <= 27; ++split) {
    Bytes a = plain;
    TBlowfish enc = make(key);
    enc.EncriptarBuffer(a.data(), 8 * split);
    enc.EncriptarBuffer(a.data() + 8 * split, 8 * (27 - split));
    EXPECT_EQ(a, cipher_once) << "encrypt split at block " << split;

    TBlowfish dec = make(key);
    dec.DesencriptarBuffer(a.data(), 8 * split);
    dec.DesencriptarBuffer(a.data() + 8 * split, 8 * (27 - split));
    EXPECT_EQ(a, plain) << "decrypt split at block " << split;
  }
}

TEST(TBlowfishProperties, ManySmallCallsEqualOneCall) {
  const Bytes key = random_bytes(9, 11);
  const Bytes plain = random_bytes(8 * 40, 12);
  const Bytes once = encrypt(key, plain);
  std::mt19937 rng(13);
  Bytes a = plain;
  TBlowfish enc = make(key);
  TBlowfish dec = make(key);
  uint32_t done = 0;
  while (done < 40) {
    const uint32_t n = std::min<uint32_t>(40 - done, static_cast<uint32_t>(rng() % 11));
    enc.EncriptarBuffer(a.data() + 8 * done, 8 * n);
    done += n;
  }
  EXPECT_EQ(a, once);
  done = 0;
  while (done < 40) {
    const uint32_t n = std::min<uint32_t>(40 - done, static_cast<uint32_t>(rng() % 11));
    dec.DesencriptarBuffer(a.data() + 8 * done, 8 * n);
    done += n;
  }
  EXPECT_EQ(a, plain);
}

// Every length, partial blocks included, comes back exactly; the
// ciphertext is the length of the plaintext and differs from it.
TEST(TBlowfishProperties, EveryLengthRoundTrips) {
  const Bytes key = random_bytes(16, 14);
  const Bytes plain = random_bytes(140, 15);
  for (std::size_t n = 0; n <= 140; ++n) {
    const Bytes p(plain.begin(), plain.begin() + static_cast<long>(n));
    const Bytes c = encrypt(key, p);
    ASSERT_EQ(c.size(), n);
    if (n > 0) {
      EXPECT_NE(c, p) << n;
    }
    EXPECT_EQ(decrypt(key, c), p) << n;
  }
}

// A partial block is residual block termination: its bytes are those of the
// whole-block encryption of the last ciphertext block, XORed in; so a
// partial block's ciphertext bytes do not depend on the bytes after it.
TEST(TBlowfishProperties, PartialBlockIsXoredWithEncryptedChain) {
  const Bytes key = random_bytes(16, 16);
  const Bytes plain = random_bytes(21, 17);  // two blocks and five bytes
  const Bytes c = encrypt(key, plain);
  const Bytes whole = encrypt(key, Bytes(plain.begin(), plain.begin() + 16));
  TBlowfish cipher = make(key);
  uint32_t l = be32(whole.data() + 8);
  uint32_t r = be32(whole.data() + 12);
  cipher.EncryptBlock(l, r);
  const Bytes pad = block_bytes(l, r);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(c[16 + i], plain[16 + i] ^ pad[i]) << i;
  // With no whole block before it, the partial block uses the IV (zero).
  const Bytes short_plain(plain.begin(), plain.begin() + 5);
  uint32_t zl = 0;
  uint32_t zr = 0;
  cipher.EncryptBlock(zl, zr);
  const Bytes zero_pad = block_bytes(zl, zr);
  const Bytes short_c = encrypt(key, short_plain);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(short_c[i], short_plain[i] ^ zero_pad[i]);
}

TEST(TBlowfishProperties, PartialBlockLeavesTheChainAtTheLastWholeBlock) {
  const Bytes key = random_bytes(16, 18);
  const Bytes plain = random_bytes(32, 19);
  Bytes a = plain;
  TBlowfish enc = make(key);
  enc.EncriptarBuffer(a.data(), 8);
  Bytes tail(3, 0x55);
  enc.EncriptarBuffer(tail.data(), 3);
  enc.EncriptarBuffer(a.data() + 8, 24);
  EXPECT_EQ(a, encrypt(key, plain));
}

TEST(TBlowfishProperties, LengthZeroChangesNothing) {
  const Bytes key = random_bytes(16, 20);
  uint8_t byte = 0xA5;
  TBlowfish cipher = make(key);
  cipher.EncriptarBuffer(&byte, 0);
  cipher.DesencriptarBuffer(&byte, 0);
  EXPECT_EQ(byte, 0xA5);
  cipher.EncriptarBuffer(nullptr, 0);
  EXPECT_EQ(cipher.ObtenerTamanoBloque(), 8u);
}

}  // namespace
