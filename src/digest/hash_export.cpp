// Zarvo_GetHash: the digest of a caller's buffer as Base64 text.
//
// The engine is built on the stack and digests the buffer where it lies in
// one call.  An unknown algorithm number gives the empty digest (a lone
// NUL) without reading the buffer.
#include "base/scratch.h"
#include "cryptolib/thash_md5.h"
#include "cryptolib/thash_sha.h"
#include "digest/digest_text.h"
#include "frame/boundary.h"
#include "zarvo.h"

namespace {

template <typename Engine>
uint32_t digest_buffer(uint8_t* out, const unsigned char* data, uint32_t length) {
  Engine engine;
  engine.ProcesarBuffer(out, data, length);
  return engine.ObtenerTamanoResultado();
}

}  // namespace

extern "C" void ZARVO_CALL Zarvo_GetHash(const unsigned char* data, uint32_t length,
                                         int32_t algorithm, char* text, uint32_t textSize,
                                         int* error) {
  zarvo::run_export(
      error, [&] { return data != nullptr && text != nullptr; },
      [&](zarvo::CallStatus&) {
        zarvo::ScratchBlock digest(zarvo::digest::kBlockSize);
        uint32_t n = 0;
        if (algorithm == zarvo::digest::kSha)
          n = digest_buffer<THashSHA>(digest.data(), data, length);
        else if (algorithm == zarvo::digest::kMd5)
          n = digest_buffer<THashMD5>(digest.data(), data, length);
        zarvo::digest::check_text_size(n, textSize, "Zarvo_GetHash");
        zarvo::digest::write_text(digest.data(), n, text);
      });
}
