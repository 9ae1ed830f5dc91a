// encrypt --sign and decrypt --verify.  The signature of an encrypted file
// is what 'zarvo sign' writes for it: the SHA-1 digest text of the whole
// file, signed with the private key (Zarvo_EncryptHash), as one line of
// text.  So 'zarvo recover -p PUBLIC FILE.sig --check FILE' checks it too,
// and a program that calls the library checks it with
// Zarvo_GetHashFromFile and Zarvo_DecryptHash.
#pragma once

#include <string>

#include "secret.h"

namespace zarvo_cli {

// Where the signature of file goes when no other name is given: FILE.sig.
std::string signature_path_for(const std::string& file);

// The signature line (with its newline) of the file the library can open
// at path.
std::string signature_line(const std::string& path, const Secret& private_key);

// Throws FileError unless signature (read from signature_shown) is the
// signature of the file at path (named shown) made with the private key
// of public_key.  Only the whole recovered digest text counts.  Returns
// the file's digest text.
std::string check_signature(const std::string& path, const std::string& shown,
                            const std::string& signature, const std::string& signature_shown,
                            const std::string& public_key);

// The SHA-1 digest text of the file at path, as the signature signs it.
std::string signed_digest(const std::string& path, const std::string& shown);

}  // namespace zarvo_cli
