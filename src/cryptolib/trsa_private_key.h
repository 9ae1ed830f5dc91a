// TRSAPrivateKey: an RSA key pair, generation and RSAES-OAEP decryption.
//
// The key holds N, E, D and the CRT values P, Q, dP = D mod (P - 1),
// dQ = D mod (Q - 1) and qInv = Q^-1 mod P.  Every key is checked when it is
// built (rsa_key_checks.h).
//
// The private operation (rsa/rsa_crt.h) is CRT over GMP's side-channel silent
// limb arithmetic, the input blinded with a factor drawn once per key from
// the library's TYarrow and squared after each use, and the result checked
// against the public exponent before it is used.
//
// Record (docs/rsa-records.md): tag 'S', version 1, the numbers N, E, D, P,
// Q, dP, dQ, qInv.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/trandgen.h"
#include "cryptolib/streams.h"
#include "cryptolib/tmeganum.h"
#include "cryptolib/trsa_public_key.h"

// What a key generation reports through its callback.
enum ERazonCallbackGeneracionPrimos {
  rcgpBuscando,        // a step of the search for a prime
  rcgpPrimoRechazado,  // a prime was dropped: P - 1 shares a factor with E
  rcgpPrimoAceptado,   // a prime of the pair is ready
  rcgpParRechazado,    // the pair was dropped and the search starts over
};

using TCallbackGeneracionPrimos = void (*)(ERazonCallbackGeneracionPrimos);

namespace zarvo::rsa {
class CrtKey;
}

class TRSAPrivateKey : public TRSAPublicKey {
 public:
  // Generates a key pair with E = 65537 and a modulus of exactly `bits`
  // bits: two primes of (bits + 1) / 2 and bits / 2 bits, each with its two
  // top bits set, proven prime (rsa/primes/provable_prime.h), from bytes
  // drawn from generator.
  //
  //   bits          512 to 16384, else the key-generation code.
  //   comprobarPar  true: before returning, run one private operation with
  //                 the new key on a random value and check it with the
  //                 public exponent (a pairwise consistency test); false:
  //                 only the consistency checks every key passes.
  //   probabilidad  the least acceptable probability that each factor is
  //                 prime, from 0 to 1 (outside, or NaN: the key-generation
  //                 code).  The primes are proven (Maurer's method with
  //                 Pocklington's criterion), so the probability is 1 and
  //                 any value in range is met.
  //   callback      called with the progress of the search; may be null.
  //                 An exception it raises ends the generation.
  //
  // A failure of generator raises its code at once; the half-made key is
  // discarded.
  TRSAPrivateKey(TRandGen& generator, uint32_t bits, bool comprobarPar, double probabilidad,
                 TCallbackGeneracionPrimos callback);
  // Reads one whole private key record (the stream must end with it) and
  // checks it.
  explicit TRSAPrivateKey(TEntrada& in);
  ~TRSAPrivateKey() override;

  TRSAPrivateKey(const TRSAPrivateKey&) = delete;
  TRSAPrivateKey& operator=(const TRSAPrivateKey&) = delete;

  const TMegaNum& D() const noexcept { return d_; }
  const TMegaNum& P() const noexcept { return p_; }
  const TMegaNum& Q() const noexcept { return q_; }
  const TMegaNum& DP() const noexcept { return dp_; }
  const TMegaNum& DQ() const noexcept { return dq_; }
  const TMegaNum& QInv() const noexcept { return qinv_; }

  // Writes the private key record.
  void Guardar(TSalida& out) const;

  // RSAES-OAEP decryption of the number c into out; returns the message
  // length.  c >= N, or any fault of the encoding: the decryption code, the
  // same for every cause, and the encoding is checked in constant time.  A
  // message longer than max: the argument code (3), out untouched.
  uint32_t Desencriptar(const TMegaNum& c, uint8_t* out, uint32_t max) const;

  // x^D mod N through the checked private operation, written as the
  // TamanoModulo() big-endian bytes at out; x must be below N.  Raises the
  // decryption code when the check of the result fails.  The root never
  // becomes a normalised number, so nothing about its leading bytes shows.
  void RaizPrivada(const TMegaNum& x, uint8_t* out) const;

  // The same root as a number, for a root that is public once made (a
  // signature, a test): making it a number looks at its top limbs.
  TMegaNum RaizPrivada(const TMegaNum& x) const;

 private:
  TMegaNum d_;
  TMegaNum p_;
  TMegaNum q_;
  TMegaNum dp_;
  TMegaNum dq_;
  TMegaNum qinv_;

  // The engine's key for the private operation, built in storage of its
  // own so that this header shows nothing of the engine: the CrtKey lives
  // in place (no allocation), made when the key is and gone with it.
  class Crt {
   public:
    // Reads the key's numbers where they live; they are filled later.
    explicit Crt(const TRSAPrivateKey& key) noexcept;
    ~Crt();
    Crt(const Crt&) = delete;
    Crt& operator=(const Crt&) = delete;

    const zarvo::rsa::CrtKey& get() const noexcept;

   private:
    // Large enough for a CrtKey on every target (checked where CrtKey is
    // complete).
    static constexpr std::size_t kSize = 192;
    alignas(8) unsigned char storage_[kSize];
  };
  // Reads the numbers above; declared after them.
  Crt crt_{*this};
};
