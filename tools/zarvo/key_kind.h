// What a key text holds, told before it reaches the library: the library
// would take any Base64 text as a Blowfish key, an RSA key record included,
// and report text that is not Base64 only as "decodes to zero bytes".
#pragma once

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

}  // namespace zarvo_cli
