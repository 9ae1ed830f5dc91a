// Read-only nettle key structs laid over the limbs of our numbers
// (MPZ_ROINIT_N): nettle reads the key where it lives, no copy of a secret
// is made, and nothing needs wiping or freeing afterwards.  The numbers
// must outlive the view and stay unchanged while it is used.
//
// The view takes the number's size as it stands: an mpz is always
// normalised, so there is nothing to strip.  (mpz_roinit_n would normalise
// again, looking at the top limbs of private values; this way the only
// thing read to build the view is the public limb count.)
#pragma once

#include <nettle/rsa.h>

#include "cryptolib/tmeganum.h"

namespace zarvo::rsa {

inline void view_number(mpz_t dst, const TMegaNum& x) noexcept {
  const mpz_t view = MPZ_ROINIT_N(const_cast<mp_limb_t*>(mpz_limbs_read(x.get())),
                                  static_cast<int>(mpz_size(x.get())));
  dst[0] = view[0];
}

struct NettleKeyView {
  rsa_public_key pub;
  rsa_private_key key;
};

}  // namespace zarvo::rsa
