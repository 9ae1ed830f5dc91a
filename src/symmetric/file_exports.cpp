// Zarvo_EncryptFile and Zarvo_DecryptFile: whole files to and from the
// encrypted-file format under a Base64 key.  The fourth argument is ignored.
//
// Each call acquires, in this order, the source stream, the destination
// stream, the key scratch with the cipher, the chunk scratch and larger
// buffers for the two streams (frame/stream_buffers.h); the holders give
// all of them back on every path.  Every write and the final
// close of the destination are checked (code 2), so a call that reports 0
// has left a complete file.  A destination that was opened is never
// removed: a failed call leaves it as far as it was written.
//
// A destination that is the source itself under any name fails with code 2
// before a byte of it is cut or written, so that the file is left as it
// was instead of being emptied before it is read (frame/file_pair.h).
#include "base/codes.h"
#include "base/scratch.h"
#include "base/velm_exception.h"
#include "frame/boundary.h"
#include "frame/file_holder.h"
#include "frame/file_pair.h"
#include "frame/stream_buffers.h"
#include "symmetric/base64_key.h"
#include "symmetric/encrypted_file_reader.h"
#include "symmetric/encrypted_file_writer.h"
#include "zarvo.h"

using zarvo::CallStatus;
using zarvo::encrypted_file::ReadOutcome;

namespace {

// The frame both exports share: open the source, make sure the destination
// is another file, open it, decode the key, take the chunk scratch and the
// stream buffers, run the direction's loop over them, and close both files
// at the normal end.  A
// read error in the loop stores 2 and the call still finishes; a
// destination whose buffered bytes cannot be written out fails the call.
template <typename Loop>
void transform_file(const char* sourcePath, const char* destinationPath, const char* keyText,
                    int* error, std::size_t scratchSize, Loop loop) {
  zarvo::run_export(
      error,
      [&] { return sourcePath != nullptr && destinationPath != nullptr && keyText != nullptr; },
      [&](CallStatus& status) {
        zarvo::FileHolder source;
        zarvo::FileHolder destination;
        zarvo::open_file_pair(sourcePath, destinationPath, source, destination);
        zarvo::Base64Key key(keyText);
        zarvo::ScratchBlock chunk(scratchSize);
        zarvo::StreamBuffers buffers{&source, &destination};
        if (loop(source, destination, key.cipher(), chunk) == ReadOutcome::read_error)
          status.report(zarvo::code::file);
        source.close();
        if (!destination.close()) throw VelmException(zarvo::code::file);
      });
}

}  // namespace

extern "C" void ZARVO_CALL Zarvo_EncryptFile(const char* sourcePath, const char* destinationPath,
                                             const char* keyText, int32_t /*reserved*/,
                                             int* error) {
  transform_file(sourcePath, destinationPath, keyText, error, zarvo::encrypted_file::kWriterScratch,
                 [](zarvo::FileHolder& source, zarvo::FileHolder& destination, auto& cipher,
                    zarvo::ScratchBlock& chunk) {
                   return zarvo::encrypted_file::write_encrypted_file(
                       source.get(), destination.get(), cipher, chunk.data(), chunk.size());
                 });
}

extern "C" void ZARVO_CALL Zarvo_DecryptFile(const char* sourcePath, const char* destinationPath,
                                             const char* keyText, int32_t /*reserved*/,
                                             int* error) {
  transform_file(sourcePath, destinationPath, keyText, error, zarvo::encrypted_file::kReaderScratch,
                 [](zarvo::FileHolder& source, zarvo::FileHolder& destination, auto& cipher,
                    zarvo::ScratchBlock& chunk) {
                   return zarvo::encrypted_file::read_encrypted_file(
                       source, destination.get(), cipher, chunk.data(), chunk.size());
                 });
}
