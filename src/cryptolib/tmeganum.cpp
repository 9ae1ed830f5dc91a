/*
 * Gives a GMP integer value semantics and converts it to and from little-endian bytes and records.
 * Moves and loads swap limbs instead of copying them, so a replaced value ends up in another
 * TMegaNum, whose destructor wipes it.
 */
#include "cryptolib/tmeganum.h"

#include <cstring>

#include "base/codes.h"
#include "base/scratch.h"
#include "base/velm_exception.h"
#include "cryptolib/record_codec.h"
#include "cryptolib/rsa/wiped_mpz.h"

TMegaNum::TMegaNum() { mpz_init(value_); }

TMegaNum::TMegaNum(const uint8_t* bytes, uint32_t n) {
  mpz_init(value_);
  // The -1 puts the least significant byte first: the bytes 01 02 give 0x0201, or 513.
  if (bytes != nullptr && n > 0) mpz_import(value_, n, -1, 1, 0, 0, bytes);
}

TMegaNum::TMegaNum(const TMegaNum& other) { mpz_init_set(value_, other.value_); }

TMegaNum::TMegaNum(TMegaNum&& other) noexcept {
  // The source receives this fresh zero in the swap and stays usable.
  mpz_init(value_);
  mpz_swap(value_, other.value_);
}

TMegaNum& TMegaNum::operator=(const TMegaNum& other) {
  if (this != &other) mpz_set(value_, other.value_);
  return *this;
}

TMegaNum& TMegaNum::operator=(TMegaNum&& other) noexcept {
  mpz_swap(value_, other.value_);
  return *this;
}

TMegaNum::~TMegaNum() {
  zarvo::wipe_mpz(value_);
  mpz_clear(value_);
}

TMegaNum TMegaNum::Random(TRandGen& generator, uint32_t bits, bool impar, bool acotado) {
  TMegaNum result;
  if (bits == 0) return result;
  const uint32_t n = (bits + 7) / 8;
  zarvo::ScratchBlock bytes(n);
  generator.ObtenerBloque(bytes.data(), n);
  // Keep only the low `bits` bits of the little-endian draw.
  const uint32_t spare = n * 8 - bits;
  // For bits = 12, n is 2 and spare is 4, so the last byte is masked with 0x0F.
  bytes.data()[n - 1] = static_cast<uint8_t>(bytes.data()[n - 1] & (0xFFu >> spare));
  mpz_import(result.value_, n, -1, 1, 0, 0, bytes.data());
  if (!acotado) mpz_setbit(result.value_, bits - 1);
  if (impar) mpz_setbit(result.value_, 0);
  return result;
}

void TMegaNum::RellenarBuffer(uint8_t* buffer, uint32_t n) const {
  if (buffer == nullptr || n == 0) return;
  std::memset(buffer, 0, n);
  const std::size_t have = Bytes();
  if (have == 0) return;
  // The export writes only the significant bytes; the zeros after them come from the memset above.
  if (have <= n) {
    mpz_export(buffer, nullptr, -1, 1, 0, 0, value_);
    return;
  }
  // mpz_export takes no size limit, so a longer number is exported whole to scratch space and then
  // cut to its low n bytes.
  zarvo::ScratchBlock all(have);
  mpz_export(all.data(), nullptr, -1, 1, 0, 0, value_);
  std::memcpy(buffer, all.data(), n);
}

void TMegaNum::Guardar(TSalida& out) const {
  zarvo::record::write_header(out, zarvo::record::kTagNumber);
  zarvo::record::write_number(out, value_);
}

void TMegaNum::Cargar(TEntrada& in) {
  // Reading into a local number means that an exception at any step leaves value_ as it was.
  TMegaNum loaded;
  zarvo::record::read_header(in, zarvo::record::kTagNumber);
  zarvo::record::read_number(in, loaded.value_);
  zarvo::record::expect_end(in);
  mpz_swap(value_, loaded.value_);
}

uint32_t TMegaNum::Bits() const noexcept {
  // mpz_sizeinbase returns 1 for zero, so zero is handled apart to have no bits and no bytes.
  return mpz_sgn(value_) == 0 ? 0 : static_cast<uint32_t>(mpz_sizeinbase(value_, 2));
}

uint32_t TMegaNum::Bytes() const noexcept { return (Bits() + 7) / 8; }

int TMegaNum::Comparar(const TMegaNum& other) const noexcept {
  return mpz_cmp(value_, other.value_);
}

TMegaNum ModExp(const TMegaNum& base, const TMegaNum& exponent, const TMegaNum& modulus) {
  TMegaNum result;
  if (mpz_sgn(modulus.get()) == 0) throw VelmException(zarvo::code::internal);
  // mpz_powm_sec accepts only a positive exponent and an odd modulus; other cases take mpz_powm,
  // which makes no constant-time promise.
  if (mpz_sgn(exponent.get()) > 0 && mpz_odd_p(modulus.get())) {
    TMegaNum reduced;
    mpz_mod(reduced.get(), base.get(), modulus.get());
    mpz_powm_sec(result.get(), reduced.get(), exponent.get(), modulus.get());
  } else {
    mpz_powm(result.get(), base.get(), exponent.get(), modulus.get());
  }
  return result;
}
