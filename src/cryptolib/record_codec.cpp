/*
 * Turns big integers into length-prefixed little-endian bytes and back, over the library's
 * streams. A record is written or read front to back: header first, then its numbers, and on
 * reading a final check that nothing is left over. Failed checks on either side end in the same
 * exception.
 */
#include "cryptolib/record_codec.h"

#include <algorithm>

#include "base/codes.h"
#include "base/scratch.h"
#include "base/velm_exception.h"

namespace zarvo::record {

void malformed() { throw VelmException(code::malformed_record); }

namespace {

void read_exact(TEntrada& in, uint8_t* out, uint32_t n) {
  if (n > in.Restantes()) malformed();
  in.Leer(out, n);
}

uint32_t read_u32(TEntrada& in) {
  uint8_t b[4];
  read_exact(in, b, 4);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

}  // namespace

void write_header(TSalida& out, uint8_t tag) {
  const uint8_t header[2] = {tag, kVersion};
  out.Escribir(header, 2);
}

void write_number(TSalida& out, mpz_srcptr value) {
  // Bits rounded up to bytes: 65537 has 17 bits, so (17 + 7) / 8 = 3. GMP reports one bit for
  // zero, which would give 1, hence the separate case below.
  const std::size_t n = (mpz_sizeinbase(value, 2) + 7) / 8;
  const std::size_t length = mpz_sgn(value) == 0 ? 0 : n;
  if (length > kMaxNumberBytes) malformed();
  const uint8_t prefix[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                             static_cast<uint8_t>(length >> 16),
                             static_cast<uint8_t>(length >> 24)};
  out.Escribir(prefix, 4);
  if (length == 0) return;
  ScratchBlock bytes(length);
  mpz_export(bytes.data(), nullptr, -1, 1, 0, 0, value);
  out.Escribir(bytes.data(), static_cast<uint32_t>(length));
}

void read_header(TEntrada& in, uint8_t tag) {
  uint8_t header[2];
  read_exact(in, header, 2);
  if (header[0] != tag || header[1] != kVersion) malformed();
}

void read_number(TEntrada& in, mpz_ptr value) {
  const uint32_t length = read_u32(in);
  // Checked before the buffer is allocated, so a corrupt length cannot demand a huge block.
  if (length > kMaxNumberBytes || length > in.Restantes()) malformed();
  if (length == 0) {
    mpz_set_ui(value, 0);
    return;
  }
  ScratchBlock bytes(length);
  read_exact(in, bytes.data(), length);
  // A zero top byte would give one value several encodings. Up to here value is untouched, so a
  // rejected number leaves it as it was.
  if (bytes.data()[length - 1] == 0) malformed();
  // The little-endian bytes straight into the limbs (mpz_import takes them
  // one at a time through its general path, several times slower for a
  // key's numbers).
  constexpr std::size_t kLimbBytes = GMP_NUMB_BITS / 8;
  const std::size_t n = (length + kLimbBytes - 1) / kLimbBytes;
  mp_limb_t* limbs = mpz_limbs_write(value, static_cast<mp_size_t>(n));
  const uint8_t* b = bytes.data();
  for (std::size_t i = 0; i < n; ++i) {
    // The last limb may be partial: with 8-byte limbs, length 9 gives n = 2 and counts 8, then 1.
    const std::size_t count = std::min<std::size_t>(kLimbBytes, length - i * kLimbBytes);
    mp_limb_t limb = 0;
    for (std::size_t j = count; j-- > 0;) limb = limb << 8 | b[i * kLimbBytes + j];
    limbs[i] = limb;
  }
  mpz_limbs_finish(value, static_cast<mp_size_t>(n));
}

void expect_end(const TEntrada& in) {
  if (in.Restantes() != 0) malformed();
}

}  // namespace zarvo::record
