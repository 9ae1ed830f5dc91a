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
//
// With --check it times nothing: it compares both sides' roots over keys
// of several shapes and inputs at both ends of the range, and exits
// non-zero on a difference; tests/tools/rsa_i686.sh runs it so.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/trandgen.h"
#include "base/velm_exception.h"
#include "cryptolib/rsa/montgomery/powm_engine.h"
#include "cryptolib/rsa/rsa_crt.h"
#include "cryptolib/tmeganum.h"
#include "turns.h"

namespace {

using m32::now_ns;

void require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "rsa_private_m32: %s failed\n", what);
    std::exit(1);
  }
}

// Random bytes (the blinding pair's, the check's inputs) from OpenSSL's
// generator: this program links none of Zarvo's own generators.
class OpenSslRandom final : public TRandGen {
 public:
  void ObtenerBloque(uint8_t* buffer, uint32_t n) override {
    require(RAND_bytes(buffer, static_cast<int>(n)) == 1, "RAND_bytes");
  }
};

// A key made by OpenSSL, held by both sides.
class Fixture {
 public:
  explicit Fixture(int bits)
      : pkey_(EVP_RSA_gen(static_cast<unsigned>(bits))),
        n_(number(OSSL_PKEY_PARAM_RSA_N)),
        e_(number(OSSL_PKEY_PARAM_RSA_E)),
        p_(number(OSSL_PKEY_PARAM_RSA_FACTOR1)),
        q_(number(OSSL_PKEY_PARAM_RSA_FACTOR2)),
        dp_(number(OSSL_PKEY_PARAM_RSA_EXPONENT1)),
        dq_(number(OSSL_PKEY_PARAM_RSA_EXPONENT2)),
        qinv_(number(OSSL_PKEY_PARAM_RSA_COEFFICIENT1)),
        key_(n_.get(), e_.get(), p_.get(), q_.get(), dp_.get(), dq_.get(), qinv_.get()),
        ctx_(EVP_PKEY_CTX_new(pkey_, nullptr)) {
    require(ctx_ != nullptr && EVP_PKEY_decrypt_init(ctx_) == 1 &&
                EVP_PKEY_CTX_set_rsa_padding(ctx_, RSA_NO_PADDING) == 1,
            "EVP_PKEY_decrypt_init");
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
  ~Fixture() {
    EVP_PKEY_CTX_free(ctx_);
    EVP_PKEY_free(pkey_);
  }

  const TMegaNum& n() const { return n_; }
  std::size_t k() const { return n_.Bytes(); }

  // Zarvo's root of x, as k big-endian bytes.
  void ours(const TMegaNum& x, uint8_t* out) { key_.root(x.get(), generator_, out, k()); }

  // OpenSSL's root of the k big-endian bytes at in.
  void theirs(const uint8_t* in, uint8_t* out) {
    std::size_t out_len = k();
    require(EVP_PKEY_decrypt(ctx_, out, &out_len, in, k()) == 1 && out_len == k(),
            "EVP_PKEY_decrypt");
  }

 private:
  // One of OpenSSL's key numbers as a TMegaNum (whose bytes are little-endian).
  TMegaNum number(const char* name) {
    require(pkey_ != nullptr, "EVP_RSA_gen");
    BIGNUM* bn = nullptr;
    require(EVP_PKEY_get_bn_param(pkey_, name, &bn) == 1, name);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(BN_num_bytes(bn)));
    BN_bn2lebinpad(bn, bytes.data(), static_cast<int>(bytes.size()));
    BN_free(bn);
    return TMegaNum(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }

  EVP_PKEY* pkey_;
  const TMegaNum n_, e_, p_, q_, dp_, dq_, qinv_;
  const zarvo::rsa::CrtKey key_;
  EVP_PKEY_CTX* ctx_;
  OpenSslRandom generator_;
};

// x as k big-endian bytes (TMegaNum's own bytes are little-endian).
std::vector<uint8_t> big_endian(const TMegaNum& x, std::size_t k) {
  std::vector<uint8_t> le(k);
  x.RellenarBuffer(le.data(), static_cast<uint32_t>(k));
  return {le.rbegin(), le.rend()};
}

// True when both sides give the same root of x; a code Zarvo raises (its
// check of the root failing) counts as a difference.
bool same_root(Fixture& f, const TMegaNum& x) {
  const std::vector<uint8_t> in = big_endian(x, f.k());
  std::vector<uint8_t> ours(f.k());
  std::vector<uint8_t> theirs(f.k());
  f.theirs(in.data(), theirs.data());
  try {
    f.ours(x, ours.data());
  } catch (const VelmException& e) {
    std::fprintf(stderr, "rsa_private_m32: Zarvo raised code %d\n", static_cast<int>(e.Codigo()));
    return false;
  }
  return ours == theirs;
}

// One line for a key of `bits` bits; false when the two roots differ.
bool time_both(int bits) {
  Fixture f(bits);
  // The input N - 12345, as the 64-bit benchmarks use.
  TMegaNum x = f.n();
  mpz_sub_ui(x.get(), x.get(), 12345);
  if (!same_root(f, x)) {
    std::fprintf(stderr, "rsa_private_m32: %d bits: the roots differ\n", bits);
    return false;
  }
  const std::vector<uint8_t> in = big_endian(x, f.k());
  std::vector<uint8_t> out(f.k());
  constexpr uint64_t kSpan = 500'000'000;  // ns each side spends at least
  uint64_t best_z = ~uint64_t{0};
  uint64_t best_o = ~uint64_t{0};
  uint64_t total_z = 0;
  uint64_t total_o = 0;
  for (int turn = 0; turn < 11 || total_z < kSpan || total_o < kSpan; ++turn) {
    uint64_t t = now_ns();
    f.ours(x, out.data());
    t = now_ns() - t;
    best_z = std::min(best_z, t);
    total_z += t;
    t = now_ns();
    f.theirs(in.data(), out.data());
    t = now_ns() - t;
    best_o = std::min(best_o, t);
    total_o += t;
  }
  std::printf("rsa/%d %llu %llu\n", bits, static_cast<unsigned long long>(best_z),
              static_cast<unsigned long long>(best_o));
  return true;
}

// The roots of both sides for keys whose halves fill their 32-bit limbs, or
// leave the top limb part-filled, or differ in limb count (an odd size:
// OpenSSL makes P one bit longer than Q), over inputs at both ends of the
// range and random ones; the number of differences.
int check() {
  int failures = 0;
  OpenSslRandom random;
  for (const int bits : {1024, 2048, 2049, 2056, 3072}) {
    Fixture f(bits);
    std::vector<TMegaNum> inputs;
    for (const unsigned long below : {0ul, 1ul, 2ul}) {
      TMegaNum x;
      mpz_set_ui(x.get(), below);
      inputs.push_back(x);
      TMegaNum top = f.n();
      mpz_sub_ui(top.get(), top.get(), below + 1);
      inputs.push_back(top);
    }
    for (int i = 0; i < 8; ++i) {
      TMegaNum x = TMegaNum::Random(random, f.n().Bits(), false, true);
      mpz_mod(x.get(), x.get(), f.n().get());
      inputs.push_back(x);
    }
    int differ = 0;
    for (const TMegaNum& x : inputs) differ += same_root(f, x) ? 0 : 1;
    std::printf("%d bits: %zu inputs, %d difference(s)\n", bits, inputs.size(), differ);
    failures += differ;
  }
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--check") == 0) return check() == 0 ? 0 : 1;
  std::printf("path %s\n", zarvo::rsa::powm::name(zarvo::rsa::powm::chosen(1)));
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {2048, 3072};
  bool ok = true;
  for (const int bits : sizes) ok = time_both(bits) && ok;
  return ok ? 0 : 1;
}
