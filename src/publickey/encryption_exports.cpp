// Zarvo_EncryptWithPublic / Zarvo_DecryptWithPrivate: RSAES-OAEP over the
// caller's text buffer, in place.
#include "base/scratch.h"
#include "cryptolib/tmeganum.h"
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

extern "C" void ZARVO_CALL Zarvo_EncryptWithPublic(char* text, uint32_t textSize,
                                                   const char* publicKeyText, int32_t /*reserved*/,
                                                   uint32_t keyBits, int* error) {
  zarvo::run_export(
      error,
      [&] { return text != nullptr && publicKeyText != nullptr && textSize >= keyBits / 8 + 6; },
      [&](zarvo::CallStatus&) {
        TYarrow generator;
        const uint32_t keyLength = text_length(publicKeyText);
        const uint32_t textLength = text_length(text, textSize);
        ScratchBlock keyScratch(keyLength + 1);
        ScratchBlock dataScratch(textLength + 1);
        const uint32_t d = decode_text(text, textLength, dataScratch);
        const auto key = read_key<TRSAPublicKey>(publicKeyText, keyLength, keyScratch);
        const TMegaNum ciphertext = key.Encriptar(generator, dataScratch.data(), d);
        write_number(ciphertext, text, textSize);
      });
}

extern "C" void ZARVO_CALL Zarvo_DecryptWithPrivate(char* text, const char* privateKeyText,
                                                    int32_t /*reserved*/, int* error) {
  zarvo::run_export(
      error, [&] { return text != nullptr && privateKeyText != nullptr; },
      [&](zarvo::CallStatus&) {
        const uint32_t keyLength = text_length(privateKeyText);
        const uint32_t textLength = text_length(text);
        ScratchBlock keyScratch(keyLength + 1);
        ScratchBlock dataScratch(textLength + 1);
        const uint32_t d = decode_text(text, textLength, dataScratch);
        const TMegaNum ciphertext = read_number(dataScratch, d);
        const auto key = read_key<TRSAPrivateKey>(privateKeyText, keyLength, keyScratch);

        // The data scratch now receives the plaintext; the number was read
        // from the stream's own copy.
        const uint32_t r = key.Desencriptar(ciphertext, dataScratch.data(), textLength);
        // The result goes over the input text, which has textLength + 1
        // bytes with its NUL: when it does not fit, code 3 and the text
        // stays as it was.
        write_text(dataScratch.data(), r, text, uint64_t{textLength} + 1);
      });
}
