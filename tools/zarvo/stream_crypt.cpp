#include "stream_crypt.h"

#include <cstring>
#include <vector>

#include "library.h"

namespace zarvo_cli {
namespace {

constexpr std::size_t kBlock = 8;
// Bytes per buffer call: a multiple of the block size, large enough that
// the key set-up each call repeats costs little.
constexpr std::size_t kPiece = 256 * 1024;
// What decryption holds back: the final block and the pad count.
constexpr std::size_t kTail = kBlock + 1;

static_assert(kPiece % kBlock == 0);

// A heap buffer that held plaintext, wiped when it goes.
struct PieceBuffer {
  explicit PieceBuffer(std::size_t size) : bytes(size) {}
  PieceBuffer(const PieceBuffer&) = delete;
  PieceBuffer& operator=(const PieceBuffer&) = delete;
  ~PieceBuffer() { wipe(bytes.data(), bytes.size()); }
  uint8_t* data() { return bytes.data(); }
  std::vector<uint8_t> bytes;
};

void xor_block(uint8_t* into, const uint8_t* chain) {
  for (std::size_t i = 0; i < kBlock; ++i) into[i] ^= chain[i];
}

// Encrypts a run of whole blocks that continues the chain.
void encrypt_run(uint8_t* data, std::size_t length, uint8_t* chain, const Secret& key) {
  if (length == 0) return;
  xor_block(data, chain);
  encrypt_buffer(std::span<uint8_t>(data, length), key);
  std::memcpy(chain, data + length - kBlock, kBlock);
}

void decrypt_run(uint8_t* data, std::size_t length, uint8_t* chain, const Secret& key) {
  if (length == 0) return;
  uint8_t next[kBlock];
  std::memcpy(next, data + length - kBlock, kBlock);
  decrypt_buffer(std::span<uint8_t>(data, length), key);
  xor_block(data, chain);
  std::memcpy(chain, next, kBlock);
}

}  // namespace

std::string not_encrypted_message(const std::string& name) {
  return name +
         ": not an encrypted file (its length or final byte cannot come from the "
         "encrypted-file format)";
}

bool can_be_encrypted_file(uint64_t length, uint8_t last) noexcept {
  if (length == 0) return true;
  const uint64_t body = length - 1;
  return body % kBlock == 0 && last < kBlock && last <= body;
}

void encrypt_stream(const Input& in, const Sink& out, const Secret& key,
                    std::atomic<uint64_t>& read) {
  // A piece, and room after it for up to 7 pad bytes and the pad count.
  PieceBuffer piece(kPiece + kBlock);
  uint8_t chain[kBlock] = {};
  for (;;) {
    const std::size_t n = read_full(in.fd(), std::span<uint8_t>(piece.data(), kPiece), in.name());
    read += n;
    if (n == kPiece) {
      encrypt_run(piece.data(), n, chain, key);
      out(std::span<const uint8_t>(piece.data(), n));
      continue;
    }
    // The end: pad to whole blocks with random bytes, then the pad count.
    const std::size_t pad = (kBlock - n % kBlock) % kBlock;
    random_block(std::span<uint8_t>(piece.data() + n, pad));
    encrypt_run(piece.data(), n + pad, chain, key);
    piece.bytes[n + pad] = static_cast<uint8_t>(pad);
    out(std::span<const uint8_t>(piece.data(), n + pad + 1));
    return;
  }
}

void decrypt_stream(const Input& in, const Sink& out, const Secret& key,
                    std::atomic<uint64_t>& read) {
  PieceBuffer piece(kPiece + kTail);
  uint8_t chain[kBlock] = {};
  std::size_t held = 0;  // bytes waiting at the front of the buffer
  uint64_t total = 0;
  for (;;) {
    const std::size_t n = read_full(
        in.fd(), std::span<uint8_t>(piece.data() + held, piece.bytes.size() - held), in.name());
    read += n;
    total += n;
    held += n;
    if (held == piece.bytes.size()) {
      // Whole blocks from the front; the tail waits for the next piece.
      decrypt_run(piece.data(), kPiece, chain, key);
      out(std::span<const uint8_t>(piece.data(), kPiece));
      std::memmove(piece.data(), piece.data() + kPiece, kTail);
      held = kTail;
      continue;
    }
    if (held == 0) return;  // an empty input is an empty plaintext
    const uint8_t pad = piece.bytes[held - 1];
    const std::size_t body = held - 1;
    // Whole pieces are multiples of the block size, so the checks on the
    // whole input's length also hold for what is left here.
    if (!can_be_encrypted_file(total, pad)) throw FileError(not_encrypted_message(in.name()));
    decrypt_run(piece.data(), body, chain, key);
    out(std::span<const uint8_t>(piece.data(), body - pad));
    return;
  }
}

}  // namespace zarvo_cli
