// The RSA private operation: x^D mod N by the Chinese remainder theorem,
// blinded, with its result checked, over GMP's side-channel silent mpn_sec_*
// functions (no branch and no memory index depends on a secret).
//
//   1. c = x * r^E, modulo P and modulo Q, for the blinding factor r;
//   2. m1 = c^dP mod P and m2 = c^dQ mod Q, each to a fixed exponent length;
//   3. both unblinded by r^-1 in their halves and joined by the CRT,
//      m = m2 + Q * (qInv * (m1 - m2) mod P), which is the root;
//   4. the root raised to E must give x back, checked modulo P and modulo Q
//      (by the CRT the same as modulo N, at half the cost) through
//      public_power.h, apart from the engine that made the root, else the
//      decryption code is raised: a fault anywhere in the computation or a
//      bad key never leaks a wrong root, and a signature made with root()
//      always verifies.
//
// Every product and division but the inversion works at the length of P
// or Q, a quarter of the cost of one at N's.  The pair (r^E, r^-1) is
// kept as its residues modulo P and modulo Q and made once per key: r and
// a helper s drawn as residues, a single inversion on the blinded r * s
// mod N (joined by the CRT; the one value made public), and r^E on the
// engine's path for a public exponent (powm_engine.h); before each later
// operation the four halves are squared, which gives the pair of r^2:
// each operation has a new factor without an inversion of its own.  The
// pair is renewed and taken under a lock, so a key may serve several
// threads at once.
//
// Every secret value, the pair included, lives in limb arrays of a fixed
// length (the limb counts of N, P and Q, which are public) and is never
// made into a normalised mpz: normalising looks at the top limbs, and for
// a modulus with a part-filled top limb that is a look at the root's first
// bytes.  The root leaves as the k bytes of its block.
#pragma once

#include <gmp.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/trandgen.h"

namespace zarvo::rsa {

class CrtKey {
 public:
  // The numbers are read where they live: they must outlive this object
  // and hold a checked key (rsa_key_checks.h) whenever root() runs.
  CrtKey(mpz_srcptr n, mpz_srcptr e, mpz_srcptr p, mpz_srcptr q, mpz_srcptr dp, mpz_srcptr dq,
         mpz_srcptr qinv) noexcept
      : n_(n), e_(e), p_(p), q_(q), dp_(dp), dq_(dq), qinv_(qinv) {}
  CrtKey(const CrtKey&) = delete;
  CrtKey& operator=(const CrtKey&) = delete;
  ~CrtKey();

  // x^D mod N for x < N, written as k big-endian bytes at out; k is at
  // least the byte length of N.  Draws from generator only for the first
  // operation with this key.  Raises the decryption code when the check
  // fails (out is then left alone), the generator's code when it fails.
  void root(mpz_srcptr x, TRandGen& generator, uint8_t* out, std::size_t k) const;

 private:
  // Copies a pair no operation has used yet to blind and unblind: the
  // first one made, or the squares of the last one used; as four halves,
  // r^E mod P, r^E mod Q, r^-1 mod P and r^-1 mod Q (P's and Q's limb
  // counts).  pp, qp and qinvp: P, Q and qInv as limbs, P's and Q's counts.
  void take_pair(TRandGen& generator, const mp_limb_t* pp, const mp_limb_t* qp,
                 const mp_limb_t* qinvp, mp_limb_t* pair) const;
  void make_pair(TRandGen& generator, const mp_limb_t* pp, const mp_limb_t* qp,
                 const mp_limb_t* qinvp) const;

  const mpz_srcptr n_;
  const mpz_srcptr e_;
  const mpz_srcptr p_;
  const mpz_srcptr q_;
  const mpz_srcptr dp_;
  const mpz_srcptr dq_;
  const mpz_srcptr qinv_;

  mutable std::mutex mutex_;
  // The four halves take_pair copies, each as many limbs as its factor;
  // empty until the first operation, wiped when the key goes.
  mutable std::vector<mp_limb_t> pair_;
  mutable bool pair_used_ = false;  // pair_ has served an operation
};

}  // namespace zarvo::rsa
