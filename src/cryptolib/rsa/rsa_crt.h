// The RSA private operation: x^D mod N by the Chinese remainder theorem,
// blinded, with its result checked, over GMP's side-channel silent mpn_sec_*
// functions (no branch and no memory index depends on a secret).
//
//   1. c = x * r^E mod N, for the blinding factor r;
//   2. m1 = c^dP mod P and m2 = c^dQ mod Q, each to a fixed exponent length;
//   3. m' = m2 + Q * (qInv * (m1 - m2) mod P);
//   4. m'^E must give c back, checked modulo P and modulo Q (by the CRT the
//      same as modulo N, at half the cost), else the decryption code is
//      raised: a fault in the computation or a bad key never leaks a wrong
//      root;
//   5. the root is m' * r^-1 mod N.
//
// The pair (r^E, r^-1) is made once per key, with a single inversion whose
// input is itself blinded, and after each use both halves are squared,
// which gives the pair of r^2: each operation has a new factor without an
// inversion of its own.  The pair is taken and renewed under a lock, so a
// key may serve several threads at once.
#pragma once

#include <mutex>

#include "cryptolib/tmeganum.h"
#include "cryptolib/trandgen.h"

namespace zarvo::rsa {

class CrtKey {
 public:
  // The numbers are read where they live: they must outlive this object
  // and hold a checked key (rsa_key_checks.h) whenever root() runs.
  CrtKey(const TMegaNum& n, const TMegaNum& e, const TMegaNum& p, const TMegaNum& q,
         const TMegaNum& dp, const TMegaNum& dq, const TMegaNum& qinv) noexcept
      : n_(n), e_(e), p_(p), q_(q), dp_(dp), dq_(dq), qinv_(qinv) {}
  CrtKey(const CrtKey&) = delete;
  CrtKey& operator=(const CrtKey&) = delete;

  // x^D mod N for x < N.  Draws from generator only for the first
  // operation with this key.  Raises the decryption code when the check
  // fails, the generator's code when it fails.
  TMegaNum root(const TMegaNum& x, TRandGen& generator) const;

 private:
  // A copy of the current pair, which is then renewed.
  void take_pair(TRandGen& generator, TMegaNum& blind, TMegaNum& unblind) const;
  void make_pair(TRandGen& generator) const;

  const TMegaNum& n_;
  const TMegaNum& e_;
  const TMegaNum& p_;
  const TMegaNum& q_;
  const TMegaNum& dp_;
  const TMegaNum& dq_;
  const TMegaNum& qinv_;

  mutable std::mutex mutex_;
  mutable bool ready_ = false;
  mutable TMegaNum blind_;    // r^E mod N
  mutable TMegaNum unblind_;  // r^-1 mod N
};

}  // namespace zarvo::rsa
