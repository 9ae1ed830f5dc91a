// The RSA private operation built for i686 (g++ -m32, the same code the
// 32-bit DLL runs: the CRT operation over the engine's GMP path, 32-bit
// limbs) beside the 32-bit OpenSSL's private operation, in one process and
// with one key.  bench/compare builds and runs it when a 32-bit toolchain,
// GMP and libcrypto are installed (Debian: g++-multilib, libgmp-dev:i386,
// libssl-dev:i386).
//
// The key is made by OpenSSL and handed to Zarvo's zarvo::rsa::CrtKey
// number by number.  OpenSSL's side is EVP_PKEY_decrypt with no padding:
// its CRT operation, blinded, with its result checked.  Before any timing
// both sides' roots of the input are compared, so that the figures are of
// two operations that give the same answer.
//
// Zarvo and OpenSSL take turns, one operation each, and each keeps its best
// time; the turns go on until each side has spent at least half a second,
// so that the best time is one taken while the machine was quiet.
//
// Prints the engine's path ("path gmp"), then one line per key size: name,
// Zarvo ns, OpenSSL ns.  Run it under OPENSSL_ia32cap to hold OpenSSL to
// one of its code paths.  Arguments, if any, are the key sizes in bits
// (default 2048 3072).
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cryptolib/rsa/powm_engine.h"
#include "cryptolib/rsa/rsa_crt.h"
#include "cryptolib/tmeganum.h"
#include "cryptolib/trandgen.h"

namespace {

uint64_t now_ns() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "rsa_private_m32: %s failed\n", what);
    std::exit(1);
  }
}

// The blinding pair's random numbers, from OpenSSL's generator: this
// program links nothing of Zarvo's own generators.
class OpenSslRandom final : public TRandGen {
 public:
  void ObtenerBloque(uint8_t* buffer, uint32_t n) override {
    require(RAND_bytes(buffer, static_cast<int>(n)) == 1, "RAND_bytes");
  }
};

// One of OpenSSL's key numbers as a TMegaNum (whose bytes are little-endian).
TMegaNum number(const EVP_PKEY* pkey, const char* name) {
  BIGNUM* bn = nullptr;
  require(EVP_PKEY_get_bn_param(pkey, name, &bn) == 1, name);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(BN_num_bytes(bn)));
  BN_bn2lebinpad(bn, bytes.data(), static_cast<int>(bytes.size()));
  BN_free(bn);
  return TMegaNum(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// One line for a key of `bits` bits; false when the two roots differ.
bool compare(int bits) {
  EVP_PKEY* pkey = EVP_RSA_gen(static_cast<unsigned>(bits));
  require(pkey != nullptr, "EVP_RSA_gen");
  const TMegaNum n = number(pkey, OSSL_PKEY_PARAM_RSA_N);
  const TMegaNum e = number(pkey, OSSL_PKEY_PARAM_RSA_E);
  const TMegaNum p = number(pkey, OSSL_PKEY_PARAM_RSA_FACTOR1);
  const TMegaNum q = number(pkey, OSSL_PKEY_PARAM_RSA_FACTOR2);
  const TMegaNum dp = number(pkey, OSSL_PKEY_PARAM_RSA_EXPONENT1);
  const TMegaNum dq = number(pkey, OSSL_PKEY_PARAM_RSA_EXPONENT2);
  const TMegaNum qinv = number(pkey, OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
  const zarvo::rsa::CrtKey key(n, e, p, q, dp, dq, qinv);
  OpenSslRandom generator;

  // The input N - 12345, as the 64-bit benchmarks use.
  TMegaNum x = n;
  mpz_sub_ui(x.get(), x.get(), 12345);
  const std::size_t k = n.Bytes();
  std::vector<uint8_t> in(k);
  {
    // TMegaNum's bytes are little-endian, OpenSSL's input big-endian.
    std::vector<uint8_t> le(k);
    x.RellenarBuffer(le.data(), static_cast<uint32_t>(k));
    std::reverse_copy(le.begin(), le.end(), in.begin());
  }
  std::vector<uint8_t> ours(k);
  std::vector<uint8_t> theirs(k);

  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(pkey, nullptr);
  require(ctx != nullptr && EVP_PKEY_decrypt_init(ctx) == 1 &&
              EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) == 1,
          "EVP_PKEY_decrypt_init");
  const auto zarvo = [&] { key.root(x, generator, ours.data(), k); };
  const auto openssl = [&] {
    std::size_t out_len = theirs.size();
    require(EVP_PKEY_decrypt(ctx, theirs.data(), &out_len, in.data(), in.size()) == 1 &&
                out_len == k,
            "EVP_PKEY_decrypt");
  };

  zarvo();
  openssl();
  const bool same = ours == theirs;
  if (!same) {
    std::fprintf(stderr, "rsa_private_m32: %d bits: the roots differ\n", bits);
  } else {
    constexpr uint64_t kSpan = 500'000'000;  // ns each side spends at least
    uint64_t best_z = ~uint64_t{0};
    uint64_t best_o = ~uint64_t{0};
    uint64_t total_z = 0;
    uint64_t total_o = 0;
    for (int turn = 0; turn < 11 || total_z < kSpan || total_o < kSpan; ++turn) {
      uint64_t t = now_ns();
      zarvo();
      t = now_ns() - t;
      best_z = std::min(best_z, t);
      total_z += t;
      t = now_ns();
      openssl();
      t = now_ns() - t;
      best_o = std::min(best_o, t);
      total_o += t;
    }
    std::printf("rsa/%d %llu %llu\n", bits, static_cast<unsigned long long>(best_z),
                static_cast<unsigned long long>(best_o));
  }
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("path %s\n", zarvo::rsa::powm::name(zarvo::rsa::powm::chosen(1)));
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {2048, 3072};
  bool ok = true;
  for (const int bits : sizes) ok = compare(bits) && ok;
  return ok ? 0 : 1;
}
