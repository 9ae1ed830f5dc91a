// WipedMpz: a GMP integer whose limbs are wiped before they are released,
// for the temporaries of the RSA folders (the key checks, the blinding
// pair's inversion, the prime search), which hold values derived from a
// key's secret numbers.  TMegaNum wipes its limbs with the same wipe_mpz.
#pragma once

#include <gmp.h>

#include <cstddef>

#include "base/secure_wipe.h"

namespace zarvo {

// Overwrites every allocated limb of z with zeros.
inline void wipe_mpz(mpz_ptr z) noexcept {
  if (z->_mp_d != nullptr && z->_mp_alloc > 0)
    secure_wipe(z->_mp_d, static_cast<std::size_t>(z->_mp_alloc) * sizeof(mp_limb_t));
}

namespace rsa {

class WipedMpz {
 public:
  WipedMpz() { mpz_init(value_); }
  WipedMpz(const WipedMpz&) = delete;
  WipedMpz& operator=(const WipedMpz&) = delete;
  ~WipedMpz() {
    wipe_mpz(value_);
    mpz_clear(value_);
  }

  mpz_srcptr get() const noexcept { return value_; }
  mpz_ptr get() noexcept { return value_; }

 private:
  mpz_t value_;
};

}  // namespace rsa
}  // namespace zarvo
