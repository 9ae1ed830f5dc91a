// Zarvo_GetRandomKey: a random key of a given bit length as Base64 text.
//
// The key bytes are not drawn directly: n fresh bytes make the base B, a
// random exponent of Bits / 2 bits is drawn, and the key is the n-byte
// little-endian form of B^e mod M for the fixed prime M (cryptolib/key_power.h, which
// computes it in bounded memory for any Bits).  Since M has 1024 bits, a
// longer key holds the power in its first 128 bytes and zeros after them; a
// Blowfish key reads only its first 72 bytes, which are therefore always
// the random ones.
#include "random/random_key.h"

#include "base/codes.h"
#include "base/scratch.h"
#include "base/velm_exception.h"
#include "cryptolib/base64.h"
#include "cryptolib/key_power.h"
#include "cryptolib/tyarrow.h"
#include "frame/boundary.h"
#include "frame/collector_session.h"
#include "frame/text_room.h"
#include "zarvo.h"

namespace zarvo::random {

void check_key_text_size(uint32_t n, uint32_t text_size) {
  if (!text_fits(n, text_size))
    throw VelmException(kTooSmall, "Zarvo_GetRandomKey", code::argument);
}

}  // namespace zarvo::random

extern "C" int32_t ZARVO_CALL Zarvo_GetRandomKey(char* text, uint32_t textSize, uint32_t bits,
                                                 int* error) {
  return zarvo::run_export(
      error, int32_t{0}, [&] { return text != nullptr; },
      [&](zarvo::CallStatus&) -> int32_t {
        // Declared first: a failure stops the collector once the key
        // scratch and the power's working numbers are gone.
        zarvo::CollectorSession collector;
        collector.start();
        const uint32_t n = bits >> 3;
        const uint32_t e = bits >> 1;
        zarvo::random::check_key_text_size(n, textSize);
        zarvo::ScratchBlock key(static_cast<std::size_t>(n) + 1);

        TYarrow generator;
        zarvo::random::streamed_key_power(generator, zarvo::random::kKeyModulus, n, e, key.data());

        const uint32_t count = Base64_CodificarBuffer(key.data(), n, text);
        text[count] = '\0';
        collector.stop();
        return static_cast<int32_t>(count);
      });
}
