/*
 * Generates one RSA key pair, saves each key to a memory record and hands the finished record to
 * write_text, which encodes it into the caller's buffer.
 */
#include "publickey/key_texts.h"

#include "cryptolib/trsa_private_key.h"
#include "cryptolib/trsa_public_key.h"
#include "frame/memory_streams.h"
#include "publickey/texts.h"

namespace zarvo::publickey {

void make_key_texts(TRandGen& generator, uint32_t keyBits, char* publicKeyText,
                    uint32_t publicKeySize, char* privateKeyText, uint32_t privateKeySize) {
  const TRSAPrivateKey privateKey(generator, keyBits, false, 0.9999, nullptr);
  const TRSAPublicKey publicKey(privateKey.N(), privateKey.E());
  TSalidaMemoria privateRecord;
  TSalidaMemoria publicRecord;

  privateKey.Guardar(privateRecord);
  // Checked before encoding, so a record cut short is never written out as a key text.
  require_complete(privateRecord);
  write_text(privateRecord.data, privateRecord.length, privateKeyText, privateKeySize);

  publicKey.Guardar(publicRecord);
  require_complete(publicRecord);
  write_text(publicRecord.data, publicRecord.length, publicKeyText, publicKeySize);
}

}  // namespace zarvo::publickey
