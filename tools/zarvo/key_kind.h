// What a key text holds, told before it reaches the library: the library
// would take any Base64 text as a Blowfish key, an RSA key record included,
// and report text that is not Base64 only as "decodes to zero bytes".
#pragma once

#include <cstdint>
#include <string>

#include "secret.h"

namespace zarvo_cli {

enum class KeyKind {
  not_base64,   // not strict Base64, or Base64 of no bytes (a passphrase, an empty file)
  blowfish,     // any other bytes: a key for encrypt and decrypt
  rsa_private,  // a private key record (tag 'S')
  rsa_public,   // a public key record (tag 'P')
  rsa_number    // a number record (tag 'N'): a sealed text or a signature
};

KeyKind key_kind(const Secret& text);

// "this is an RSA private key" and so on; empty for blowfish and not_base64.
std::string key_kind_description(KeyKind kind);

// The sizes 'zarvo key' makes.  Blowfish uses at most 576 bits of a key;
// below 32 bits a key can be found by trying them all.  encrypt takes no
// key below the minimum either; longer keys, made elsewhere, it takes.
inline constexpr uint64_t kMinKeyBits = 32;
inline constexpr uint64_t kMaxKeyBits = 576;

// The bits a key text holds: 8 for each byte it decodes to, 0 for a text
// that is not Base64.
uint64_t key_bits(const Secret& text);

// What is wrong with a key of that many bits for 'zarvo key' ("a key of
// 24 bits is too short: keys have at least 32 bits"); empty when nothing.
std::string key_size_problem(uint64_t bits);

}  // namespace zarvo_cli
