// The consistency checks every RSA key passes before it is used, whether it
// was read from a record or built from numbers.  Any failure raises the
// malformed-record code.
#pragma once

#include <gmp.h>

namespace zarvo::rsa {

// N odd with kMinModulusBits..kMaxModulusBits bits; E odd, 1 < E < N.
void check_public_values(mpz_srcptr n, mpz_srcptr e);

// The public checks and: P, Q > 2 with P * Q = N; 0 < D < N;
// dP = D mod (P - 1) and dQ = D mod (Q - 1); E * dP = 1 mod (P - 1) and
// E * dQ = 1 mod (Q - 1) (so E * D = 1 modulo lcm(P - 1, Q - 1));
// qInv < P and qInv * Q = 1 mod P.
//
// Primality of P and Q is not tested (it would cost more than the private
// operation itself).  Factors that are not prime but pass these checks give
// wrong roots, which the checked private operation detects.
void check_private_values(mpz_srcptr n, mpz_srcptr e, mpz_srcptr d, mpz_srcptr p, mpz_srcptr q,
                          mpz_srcptr dp, mpz_srcptr dq, mpz_srcptr qinv);

}  // namespace zarvo::rsa
