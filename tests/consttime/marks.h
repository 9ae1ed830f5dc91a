// What the constant-time checks share: marking values secret (undefined to
// memcheck) and public again, hiding a private key's numbers, and forcing
// an engine path on the processor under valgrind.
#pragma once

#include <gmp.h>
#include <valgrind/memcheck.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "cryptolib/rsa/montgomery/powm_engine.h"
#include "cryptolib/rsa/rsa_octets.h"
#include "cryptolib/tmeganum.h"
#include "cryptolib/trsa_private_key.h"

namespace consttime {

template <typename T>
void secret(T* p, std::size_t n = 1) {
  VALGRIND_MAKE_MEM_UNDEFINED(p, n * sizeof(T));
}
template <typename T>
void reveal(T* p, std::size_t n = 1) {
  VALGRIND_MAKE_MEM_DEFINED(p, n * sizeof(T));
}

// Marks the limbs of a number undefined.  keep_odd leaves the lowest bit
// defined: the factors and D of every RSA key are odd, and nettle and GMP
// check that parity before they start.
inline void secret(const TMegaNum& x, bool keep_odd = false) {
  auto* limbs = const_cast<mp_limb_t*>(mpz_limbs_read(x.get()));
  const std::size_t n = mpz_size(x.get());
  secret(limbs, n);
  if (keep_odd && n > 0) {
    // Validity bits: 0 is defined, 1 undefined, for every bit of the limb.
    const mp_limb_t vbits = ~mp_limb_t{1};
    VALGRIND_SET_VBITS(limbs, &vbits, sizeof vbits);
  }
}
inline void reveal(const TMegaNum& x) {
  reveal(const_cast<mp_limb_t*>(mpz_limbs_read(x.get())), mpz_size(x.get()));
}

inline void hide_key(const TRSAPrivateKey& k) {
  for (const TMegaNum* x : {&k.D(), &k.P(), &k.Q()}) secret(*x, true);
  for (const TMegaNum* x : {&k.DP(), &k.DQ(), &k.QInv()}) secret(*x);
}

inline void show_key(const TRSAPrivateKey& k) {
  for (const TMegaNum* x : {&k.D(), &k.P(), &k.Q(), &k.DP(), &k.DQ(), &k.QInv()}) reveal(*x);
}

// x^D mod N by the key's private operation with its private numbers
// undefined, marked defined once made, and x^D mod N by mpz_powm: the two
// k-byte blocks a case compares.
struct Roots {
  std::vector<uint8_t> got, want;
};
inline Roots hidden_root(const TRSAPrivateKey& k, const TMegaNum& x) {
  const std::size_t size = k.TamanoModulo();
  Roots r{std::vector<uint8_t>(size), std::vector<uint8_t>(size)};
  TMegaNum expected;
  mpz_powm(expected.get(), x.get(), k.D().get(), k.N().get());
  zarvo::rsa::to_octets(expected.get(), r.want.data(), size);
  hide_key(k);
  k.RaizPrivada(x, r.got.data());
  show_key(k);
  reveal(r.got.data(), size);
  return r;
}

// True when the processor itself (not valgrind's view of it) has every
// flag named, as the kernel lists them.
inline bool host_has(std::initializer_list<const char*> flags) {
  std::FILE* f = std::fopen("/proc/cpuinfo", "r");
  if (f == nullptr) return false;
  char line[8192];
  std::string list;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, "flags", 5) == 0) {
      list = std::string(" ") + line;
      break;
    }
  std::fclose(f);
  for (auto& c : list)
    if (c == '\t' || c == '\n' || c == ':') c = ' ';
  for (const char* flag : flags)
    if (list.find(std::string(" ") + flag + " ") == std::string::npos) return false;
  return true;
}

// Forces an engine path for one case, as the engine's own ForcedPath does.
// valgrind hides ADX from CPUID but runs MULX, ADCX and ADOX, so where the
// processor has them the MULX path is forced regardless; the engine's
// scope still gives the choice back at the end.
class ForcedPath {
 public:
  explicit ForcedPath(zarvo::rsa::powm::Path path) : forced_(path), ok_(forced_.ok()) {
    if (!ok_ && path == zarvo::rsa::powm::Path::mulx && RUNNING_ON_VALGRIND &&
        host_has({"bmi2", "adx"})) {
      zarvo::rsa::powm::force_unchecked(path);
      ok_ = true;
    }
  }
  bool ok() const { return ok_; }

 private:
  const zarvo::rsa::powm::ForcedPath forced_;
  bool ok_;
};

}  // namespace consttime
