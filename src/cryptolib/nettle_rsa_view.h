// Read-only nettle key structs laid over the limbs of our numbers
// (mpz_roinit_n): nettle reads the key where it lives, no copy of a secret
// is made, and nothing needs wiping or freeing afterwards.  The numbers
// must outlive the view and stay unchanged while it is used.
#pragma once

#include <nettle/rsa.h>

#include "cryptolib/tmeganum.h"

namespace zarvo::rsa {

inline void view_number(mpz_t dst, const TMegaNum& x) noexcept {
  mpz_roinit_n(dst, mpz_limbs_read(x.get()), static_cast<mp_size_t>(mpz_size(x.get())));
}

struct NettleKeyView {
  rsa_public_key pub;
  rsa_private_key key;
};

}  // namespace zarvo::rsa
