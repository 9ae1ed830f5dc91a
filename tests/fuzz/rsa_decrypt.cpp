// RSA decryption with OAEP decoding, and signature recovery with the type 1
// check, under one fixed 512-bit key: where padding-oracle faults live.
//
// Input: a mode byte, the room of the output buffer, then the payload.
//   0  the block em the private operation must give (the harness encrypts
//      it with E first), so the fuzzer works on the padded block itself;
//   1  seed (20 bytes) and DB (43 bytes) unmasked, which the harness masks
//      into em: the fuzzer then shapes the label hash, the zero run, the
//      01 separator and the message directly;
//   2  the ciphertext c itself, big-endian, of any length;
//   3  the type 1 block a signature must recover to (c = em^D).
// Checked against plain, branchy decoders written here: the decryption
// succeeds exactly when the block is a valid encoding, with the message it
// holds; every invalid block gives the one decryption code; a message
// longer than the room gives the argument code and leaves the output as it
// was; nothing is written past the message or the room.
#include <gmp.h>
#include <nettle/sha1.h>

#include <optional>
#include <vector>

#include "base/codes.h"
#include "base/velm_exception.h"
#include "cryptolib/base64.h"
#include "cryptolib/rsa/rsa_octets.h"
#include "cryptolib/tmeganum.h"
#include "cryptolib/trsa_cipher.h"
#include "cryptolib/trsa_private_key.h"
#include "fixed_rsa_key.h"
#include "frame/memory_streams.h"
#include "harness.h"

namespace {

constexpr std::size_t k = 64;
constexpr std::size_t kHash = 20;

const TRSAPrivateKey& fixed_key() {
  static const TRSAPrivateKey* key = [] {
    std::vector<uint8_t> record;
    FUZZ_REQUIRE(fuzz::unbase64(fuzz::kFixedPrivateKey, record));
    TEntradaMemoria in(record.data(), static_cast<uint32_t>(record.size()));
    return new TRSAPrivateKey(in);
  }();
  return *key;
}

std::vector<uint8_t> mgf1(const uint8_t* seed, std::size_t n, std::size_t length) {
  std::vector<uint8_t> out;
  for (uint32_t counter = 0; out.size() < length; ++counter) {
    const uint8_t c[4] = {static_cast<uint8_t>(counter >> 24), static_cast<uint8_t>(counter >> 16),
                          static_cast<uint8_t>(counter >> 8), static_cast<uint8_t>(counter)};
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, n, seed);
    sha1_update(&ctx, 4, c);
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&ctx, sizeof digest, digest);
    out.insert(out.end(), digest, digest + sizeof digest);
  }
  out.resize(length);
  return out;
}

// EME-OAEP decoding the obvious way.
std::optional<std::vector<uint8_t>> oaep_reference(const std::vector<uint8_t>& em) {
  static const uint8_t empty_hash[kHash] = {0xda, 0x39, 0xa3, 0xee, 0x5e, 0x6b, 0x4b,
                                            0x0d, 0x32, 0x55, 0xbf, 0xef, 0x95, 0x60,
                                            0x18, 0x90, 0xaf, 0xd8, 0x07, 0x09};
  std::vector<uint8_t> seed(em.begin() + 1, em.begin() + 1 + kHash);
  std::vector<uint8_t> db(em.begin() + 1 + kHash, em.end());
  const std::vector<uint8_t> seed_mask = mgf1(db.data(), db.size(), kHash);
  for (std::size_t i = 0; i < kHash; ++i) seed[i] ^= seed_mask[i];
  const std::vector<uint8_t> db_mask = mgf1(seed.data(), kHash, db.size());
  for (std::size_t i = 0; i < db.size(); ++i) db[i] ^= db_mask[i];
  if (em[0] != 0 || std::memcmp(db.data(), empty_hash, kHash) != 0) return std::nullopt;
  std::size_t i = kHash;
  while (i < db.size() && db[i] == 0) ++i;
  if (i == db.size() || db[i] != 1) return std::nullopt;
  return std::vector<uint8_t>(db.begin() + static_cast<long>(i) + 1, db.end());
}

// The type 1 block: 00 01, eight or more FF, 00, data.
std::optional<std::vector<uint8_t>> type1_reference(const std::vector<uint8_t>& em) {
  if (em[0] != 0 || em[1] != 1) return std::nullopt;
  std::size_t i = 2;
  while (i < em.size() && em[i] == 0xFF) ++i;
  if (i == em.size() || em[i] != 0 || i - 2 < 8) return std::nullopt;
  return std::vector<uint8_t>(em.begin() + static_cast<long>(i) + 1, em.end());
}

// em as exactly k bytes: the payload, cut or padded with zeros.
std::vector<uint8_t> block(std::vector<uint8_t> payload) {
  payload.resize(k, 0);
  return payload;
}

template <typename F>
int code_of(F&& f) {
  try {
    f();
  } catch (const VelmException& e) {
    return e.Codigo();
  }
  return ZARVO_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const TRSAPrivateKey& key = fixed_key();
  fuzz::Input in(data, size);
  const uint8_t mode = in.byte() % 4;
  const uint8_t room = in.byte();
  std::vector<uint8_t> payload = in.rest();

  std::vector<uint8_t> em;
  TMegaNum c;
  if (mode == 1) {
    // Mask seed and DB into em = 00 || maskedSeed || maskedDB.
    payload.resize(k - 1, 0);
    std::vector<uint8_t> seed(payload.begin(), payload.begin() + kHash);
    std::vector<uint8_t> db(payload.begin() + kHash, payload.end());
    const std::vector<uint8_t> db_mask = mgf1(seed.data(), kHash, db.size());
    for (std::size_t i = 0; i < db.size(); ++i) db[i] ^= db_mask[i];
    const std::vector<uint8_t> seed_mask = mgf1(db.data(), db.size(), kHash);
    for (std::size_t i = 0; i < kHash; ++i) seed[i] ^= seed_mask[i];
    em = {0};
    em.insert(em.end(), seed.begin(), seed.end());
    em.insert(em.end(), db.begin(), db.end());
  } else if (mode != 2) {
    em = block(payload);
  }
  if (mode == 2) {
    if (payload.size() > 2048) return 0;
    zarvo::rsa::from_octets(c.get(), payload.data(), payload.size());
  } else {
    TMegaNum m;
    zarvo::rsa::from_octets(m.get(), em.data(), k);
    if (mpz_cmp(m.get(), key.N().get()) >= 0) return 0;
    mpz_powm(c.get(), m.get(), (mode == 3 ? key.D() : key.E()).get(), key.N().get());
  }

  fuzz::Guarded out(room);
  const bool below_n = mpz_cmp(c.get(), key.N().get()) < 0;
  if (mode == 3) {
    const TRSADecipher decipher(key.N(), key.E());
    uint32_t length = 0;
    const int code = code_of([&] { length = decipher.Desencriptar(c, out.data(), room); });
    FUZZ_REQUIRE(out.guard_intact());
    const auto expected = type1_reference(em);
    if (!expected) {
      FUZZ_REQUIRE(code == ZARVO_E_DECRYPT);
      FUZZ_REQUIRE(out.untouched_from(0));
      return 0;
    }
    FUZZ_REQUIRE(code == ZARVO_OK);
    FUZZ_REQUIRE(length == expected->size());
    // The recovering direction reports a longer result without writing it.
    if (length > room || length == 0) {
      FUZZ_REQUIRE(out.untouched_from(0));
    } else {
      FUZZ_REQUIRE(std::equal(expected->begin(), expected->end(), out.data()));
      FUZZ_REQUIRE(out.untouched_from(length));
    }
    return 0;
  }

  uint32_t length = 0;
  const int code = code_of([&] { length = key.Desencriptar(c, out.data(), room); });
  FUZZ_REQUIRE(out.guard_intact());
  if (!below_n) {
    FUZZ_REQUIRE(code == ZARVO_E_DECRYPT);
    FUZZ_REQUIRE(out.untouched_from(0));
    return 0;
  }
  if (mode == 2) {
    // What the private operation gives, found with plain GMP.
    TMegaNum m;
    mpz_powm(m.get(), c.get(), key.D().get(), key.N().get());
    em.assign(k, 0);
    zarvo::rsa::to_octets(m.get(), em.data(), k);
  }
  const auto expected = oaep_reference(em);
  if (!expected) {
    FUZZ_REQUIRE(code == ZARVO_E_DECRYPT);
    FUZZ_REQUIRE(out.untouched_from(0));
    return 0;
  }
  if (expected->size() > room) {
    FUZZ_REQUIRE(code == ZARVO_E_ARGUMENT);
    FUZZ_REQUIRE(out.untouched_from(0));
    return 0;
  }
  FUZZ_REQUIRE(code == ZARVO_OK);
  FUZZ_REQUIRE(length == expected->size());
  FUZZ_REQUIRE(std::equal(expected->begin(), expected->end(), out.data()));
  FUZZ_REQUIRE(out.untouched_from(length));
  return 0;
}
