// Zarvo_EncryptHash / Zarvo_DecryptHash: a byte string signed with the
// private exponent and recovered with the public one, in place.
#include "base/codes.h"
#include "base/scratch.h"
#include "base/velm_exception.h"
#include "cryptolib/tmeganum.h"
#include "cryptolib/trsa_cipher.h"
#include "cryptolib/trsa_private_key.h"
#include "cryptolib/trsa_public_key.h"
#include "cryptolib/tyarrow.h"
#include "frame/boundary.h"
#include "publickey/text_records.h"
#include "publickey/texts.h"
#include "zarvo.h"

using zarvo::ScratchBlock;
using zarvo::publickey::decode_text;
using zarvo::publickey::read_key;
using zarvo::publickey::read_number;
using zarvo::publickey::text_length;
using zarvo::publickey::write_number;
using zarvo::publickey::write_text;

extern "C" void ZARVO_CALL Zarvo_EncryptHash(char* text, uint32_t textSize,
                                             const char* privateKeyText, int32_t /*reserved*/,
                                             uint32_t keyBits, int* error) {
  zarvo::run_export(
      error,
      [&] { return text != nullptr && privateKeyText != nullptr && textSize >= keyBits / 8 + 6; },
      [&](zarvo::CallStatus&) {
        const uint32_t keyLength = text_length(privateKeyText);
        const uint32_t textLength = text_length(text, textSize);
        TYarrow generator;
        ScratchBlock keyScratch(keyLength + 1);
        ScratchBlock dataScratch(textLength + 1);
        const uint32_t d = decode_text(text, textLength, dataScratch);
        const auto key = read_key<TRSAPrivateKey>(privateKeyText, keyLength, keyScratch);
        const TRSACipher cipher(key);
        const TMegaNum signature = cipher.Encriptar(generator, dataScratch.data(), d);
        write_number(signature, text, textSize);
      });
}

extern "C" void ZARVO_CALL Zarvo_DecryptHash(char* text, const char* publicKeyText,
                                             int32_t /*reserved*/, int* error) {
  zarvo::run_export(
      error, [&] { return text != nullptr && publicKeyText != nullptr; },
      [&](zarvo::CallStatus&) {
        const uint32_t keyLength = text_length(publicKeyText);
        const uint32_t textLength = text_length(text);
        ScratchBlock keyScratch(keyLength + 1);
        ScratchBlock dataScratch(textLength + 1);
        const uint32_t d = decode_text(text, textLength, dataScratch);
        const TMegaNum signature = read_number(dataScratch, d);
        const auto key = read_key<TRSAPublicKey>(publicKeyText, keyLength, keyScratch);
        const TRSADecipher decipher(key.N(), key.E());

        // The recovered bytes (at most k - 11) may outnumber the record's:
        // a signature whose number is short recovers a full block.  They go
        // to a block of the key's size, and what decides is the room: the
        // result's text and NUL go over the input text when they fit in its
        // textLength + 1 bytes, else code 3 and the text unchanged.
        ScratchBlock recovered(key.TamanoModulo());
        const uint32_t r = decipher.Desencriptar(signature, recovered.data(),
                                                 static_cast<uint32_t>(recovered.size()));
        write_text(recovered.data(), r, text, uint64_t{textLength} + 1);
      });
}
