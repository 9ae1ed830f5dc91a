#include "cryptolib/rsa/eme_oaep.h"

#include <cstring>

#include "base/constant_time.h"
#include "cryptolib/rsa/mgf1_sha1.h"
#include "cryptolib/rsa/rsa_limits.h"

namespace zarvo::rsa {

namespace {

constexpr std::size_t kHash = kOaepHashLength;

// SHA-1 of the empty label.
constexpr uint8_t kEmptyLabelHash[kHash] = {0xda, 0x39, 0xa3, 0xee, 0x5e, 0x6b, 0x4b,
                                            0x0d, 0x32, 0x55, 0xbf, 0xef, 0x95, 0x60,
                                            0x18, 0x90, 0xaf, 0xd8, 0x07, 0x09};

}  // namespace

void eme_oaep_encode(const uint8_t* message, std::size_t n, const uint8_t* seed, uint8_t* em,
                     std::size_t k) noexcept {
  uint8_t* masked_seed = em + 1;
  uint8_t* db = em + 1 + kHash;
  const std::size_t db_length = k - kHash - 1;

  em[0] = 0;
  std::memcpy(db, kEmptyLabelHash, kHash);
  std::memset(db + kHash, 0, db_length - kHash - n - 1);
  db[db_length - n - 1] = 0x01;
  if (n > 0) std::memcpy(db + db_length - n, message, n);

  std::memcpy(masked_seed, seed, kHash);
  mgf1_sha1_xor(masked_seed, kHash, db, db_length);  // maskedDB = DB ^ MGF(seed)
  mgf1_sha1_xor(db, db_length, masked_seed, kHash);  // maskedSeed = seed ^ MGF(maskedDB)
}

OaepDecoded eme_oaep_decode(uint8_t* em, std::size_t k) noexcept {
  uint8_t* seed = em + 1;
  uint8_t* db = em + 1 + kHash;
  const std::size_t db_length = k - kHash - 1;

  mgf1_sha1_xor(db, db_length, seed, kHash);  // seed = maskedSeed ^ MGF(maskedDB)
  mgf1_sha1_xor(seed, kHash, db, db_length);  // DB = maskedDB ^ MGF(seed)

  uint32_t good = ct::is_zero(em[0]);
  good &= ct::bytes_equal(db, kEmptyLabelHash, kHash);

  // After the label hash: zero bytes, one 01 byte, then the message.
  // `looking` stays set while only zeros have been seen; the position of the
  // first 01 is kept, and any other byte met while looking spoils the block.
  uint32_t looking = ~0u;
  uint32_t separator = 0;
  uint32_t stray = 0;
  for (std::size_t i = kHash; i < db_length; ++i) {
    const uint32_t byte = db[i];
    const uint32_t zero = ct::is_zero(byte);
    const uint32_t one = ct::equal(byte, 1);
    separator = ct::select(looking & one, static_cast<uint32_t>(i), separator);
    stray |= looking & ~zero & ~one;
    looking &= zero;
  }
  good &= ~looking & ~stray;

  OaepDecoded result;
  result.valid = ct::value_barrier(good);
  result.offset = 1 + kHash + separator + 1;
  result.length = db_length - separator - 1;
  return result;
}

}  // namespace zarvo::rsa
