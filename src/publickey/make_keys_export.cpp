// Zarvo_MakeKeys: a new RSA key pair as two Base64 key texts.
#include "cryptolib/tyarrow.h"
#include "frame/boundary.h"
#include "frame/collector_session.h"
#include "publickey/key_texts.h"
#include "zarvo.h"

extern "C" void ZARVO_CALL Zarvo_MakeKeys(char* publicKeyText, uint32_t publicKeySize,
                                          char* privateKeyText, uint32_t privateKeySize,
                                          int32_t /*reserved*/, uint32_t keyBits, int* error) {
  zarvo::run_export(
      error,
      [&] {
        // These are lower bounds only: 1024 bits ask for at least 512 and 1024 bytes, and
        // write_text still checks each actual record against its buffer.
        return publicKeyText != nullptr && privateKeyText != nullptr && keyBits >= 128 &&
               publicKeySize >= keyBits / 2 && privateKeySize >= keyBits;
      },
      [&](zarvo::CallStatus&) {
        // Declared before the generator, so a throw from make_key_texts destroys the generator
        // first; on success stop() runs while it still exists.
        zarvo::CollectorSession collector;
        collector.start();
        TYarrow generator;
        zarvo::publickey::make_key_texts(generator, keyBits, publicKeyText, publicKeySize,
                                         privateKeyText, privateKeySize);
        collector.stop();
      });
}
