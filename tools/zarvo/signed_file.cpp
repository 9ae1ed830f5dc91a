/*
 * Makes and checks signatures over the SHA-1 digest text of a whole file. Signing hashes the file
 * and encrypts the digest with the private key; checking recovers the digest with the public key
 * and compares it with a fresh hash.
 */
#include "signed_file.h"

#include "file_failure.h"
#include "files.h"
#include "key_kind.h"
#include "library.h"

namespace zarvo_cli {
namespace {

// Ends each refusal in check_signature(), so that check has to run before any decryption starts.
constexpr const char* kNothingDone = "; nothing was decrypted";

std::string sha1_of(const std::string& path, const std::string& shown) {
  try {
    return hash_file(path, Digest::sha1);
  } catch (const LibraryError& e) {
    // Only file failures are reworded to carry the shown name; other library errors pass through
    // unchanged.
    if (e.code() != kFileCode) throw;
    throw FileError(file_failure_message(path, shown, nullptr, e));
  }
}

}  // namespace

std::string signature_path_for(const std::string& file) { return file + ".sig"; }

std::string signature_line(const std::string& path, const Secret& private_key) {
  return encrypt_hash(sha1_of(path, path), private_key) + "\n";
}

std::string signed_digest(const std::string& path, const std::string& shown) {
  return sha1_of(path, shown);
}

std::string check_signature(const std::string& path, const std::string& shown,
                            const std::string& signature, const std::string& signature_shown,
                            const std::string& public_key) {
  // The text must have the form of an RSA number before the library is asked to open it.
  if (key_kind(Secret(signature)) != KeyKind::rsa_number)
    throw FileError(signature_shown + ": holds no signature" + kNothingDone);
  std::string recovered;
  try {
    recovered = decrypt_hash(signature, public_key);
  } catch (const LibraryError&) {
    // The padding does not come out: another key made it.
    throw FileError(signature_shown +
                    ": the signature was not made with the private key of the public key "
                    "given to --verify" +
                    kNothingDone);
  }
  // Hashed last, so a malformed signature or a wrong key is refused without reading the whole
  // file.
  std::string digest = sha1_of(path, shown);
  if (digest != recovered)
    throw FileError(shown + ": does not match its signature " + signature_shown +
                    " (the file was changed, or the signature is of another file)" + kNothingDone);
  return digest;
}

}  // namespace zarvo_cli
