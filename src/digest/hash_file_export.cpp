// Zarvo_GetHashFromFile: the digest of a file as Base64 text.
//
// The file is read once, front to back, in pieces of 8192 bytes, so memory
// use does not depend on its size; nothing in the loop counts bytes, so
// files of any size digest alike.  The engine lives on the heap and is used
// only through THash.  A read error stores 2 and stops reading, and the
// digest of every byte read so far is still finished and written.
#include <memory>
#include <new>

#include "base/codes.h"
#include "base/scratch.h"
#include "base/velm_exception.h"
#include "cryptolib/thash_md5.h"
#include "cryptolib/thash_sha.h"
#include "digest/digest_text.h"
#include "frame/boundary.h"
#include "frame/file_holder.h"
#include "frame/file_read.h"
#include "zarvo.h"

namespace {

// The engine for an algorithm number, or null for an unknown one.
std::unique_ptr<THash> make_engine(int32_t algorithm) {
  THash* engine = nullptr;
  if (algorithm == zarvo::digest::kSha)
    engine = new (std::nothrow) THashSHA;
  else if (algorithm == zarvo::digest::kMd5)
    engine = new (std::nothrow) THashMD5;
  else
    return nullptr;
  if (engine == nullptr) throw VelmException(zarvo::code::alloc);
  return std::unique_ptr<THash>(engine);
}

}  // namespace

extern "C" void ZARVO_CALL Zarvo_GetHashFromFile(const char* path, int32_t algorithm, char* text,
                                                 uint32_t textSize, int* error) {
  zarvo::run_export(
      error, [&] { return path != nullptr && text != nullptr; },
      [&](zarvo::CallStatus& status) {
        zarvo::FileHolder file;
        file.open(path, "rb");
        zarvo::ScratchBlock piece(zarvo::digest::kBlockSize);
        zarvo::ScratchBlock digest(zarvo::digest::kBlockSize);
        std::unique_ptr<THash> engine = make_engine(algorithm);
        uint32_t n = 0;
        if (engine) {
          std::FILE* f = file.get();
          for (;;) {
            const std::size_t k = zarvo::read_piece(f, piece.data(), zarvo::digest::kPieceSize);
            engine->Actualizar(piece.data(), static_cast<uint32_t>(k));
            if (k == zarvo::digest::kPieceSize) continue;
            if (zarvo::read_at_end(f)) break;
            if (zarvo::read_failed(f)) {
              status.report(zarvo::code::file);
              break;
            }
          }
          engine->Finalizar(digest.data());
          n = engine->ObtenerTamanoResultado();
        }
        zarvo::digest::check_text_size(n, textSize, "Zarvo_GetHashFromFile");
        zarvo::digest::write_text(digest.data(), n, text);
      });
}
