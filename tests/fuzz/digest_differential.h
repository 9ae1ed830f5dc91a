// The body of the two digest harnesses (digest_sha1.cpp, digest_md5.cpp).
//
// Input: one byte that picks how the message is cut, then the message.
// Checked, on every path of the engine that this processor runs (each
// forced in turn) and on the SHA-NI kernel's stand-in for SHA-1:
//   - the message given in pieces (sizes drawn from the first byte, empty
//     pieces among them) gives nettle's digest of the whole, and OpenSSL's
//     where it is at hand;
//   - Zarvo_GetHash gives the Base64 of the same digest, and writes nothing
//     past its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nettle/nettle-meta.h>
#if defined(ZARVO_FUZZ_OPENSSL)
#include <openssl/evp.h>
#endif

#include "harness.h"
#include "zarvo.h"

namespace fuzz {

// Piece sizes from a small generator seeded by the input's first byte:
// 0 to 4 * seed + 3 bytes each, so that some inputs go byte by byte and
// others in runs of many blocks.
template <typename Engine>
std::vector<uint8_t> digest_in_pieces(const uint8_t* data, std::size_t n, uint8_t seed) {
  Engine engine;
  uint32_t state = 0x9E3779B9u ^ seed;
  const uint32_t max_piece = 4u * seed + 3u;
  std::size_t at = 0;
  while (at < n) {
    state = state * 1664525u + 1013904223u;
    std::size_t k = (state >> 8) % (max_piece + 1);
    if (k > n - at) k = n - at;
    engine.Actualizar(data + at, static_cast<uint32_t>(k));
    at += k;
  }
  std::vector<uint8_t> digest(Engine::kDigestSize);
  engine.Finalizar(digest.data());
  return digest;
}

// Zarvo_GetHash's text of the message, checked against `digest`.
inline void check_export(const uint8_t* data, std::size_t n, int32_t algorithm,
                         const std::vector<uint8_t>& digest) {
  const std::size_t room = 4 * ((digest.size() + 2) / 3) + 1;
  Guarded text(room + 8);
  int error = 7;
  static const uint8_t empty = 0;
  Zarvo_GetHash(n == 0 ? &empty : data, static_cast<uint32_t>(n), algorithm,
                reinterpret_cast<char*>(text.data()), static_cast<uint32_t>(room + 8), &error);
  FUZZ_REQUIRE(error == 0);
  FUZZ_REQUIRE(text.guard_intact());
  FUZZ_REQUIRE(text.data()[room - 1] == 0);
  FUZZ_REQUIRE(text.untouched_from(room));
  std::vector<uint8_t> decoded;
  FUZZ_REQUIRE(
      unbase64(std::string(reinterpret_cast<const char*>(text.data()), room - 1), decoded));
  FUZZ_REQUIRE(decoded == digest);
}

// One input of a digest harness: its first byte picks the pieces, the rest
// is the message.  False for an input out of range (empty, or over 64 KiB).
struct Message {
  const uint8_t* data;
  std::size_t n;
  uint8_t seed;
};

inline bool split_input(const uint8_t* input, std::size_t size, Message& m) {
  if (size == 0 || size > (1u << 16)) return false;
  m = {input + 1, size - 1, input[0]};
  return true;
}

// The whole check of one message for one digest: nettle's digest of it
// (and OpenSSL's, where at hand, the same), then the message in pieces on
// every path each_path forces, then Zarvo_GetHash.
template <typename Engine, typename EachPath>
void check_digest(const Message& m, const nettle_hash& oracle,
                  [[maybe_unused]] const char* openssl_name, int32_t algorithm,
                  EachPath each_path) {
  std::vector<uint8_t> ctx(oracle.context_size);
  std::vector<uint8_t> expected(oracle.digest_size);
  oracle.init(ctx.data());
  oracle.update(ctx.data(), m.n, m.data);
  oracle.digest(ctx.data(), expected.size(), expected.data());
#if defined(ZARVO_FUZZ_OPENSSL)
  std::vector<uint8_t> evp(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  const EVP_MD* md = EVP_get_digestbyname(openssl_name);
  FUZZ_REQUIRE(md != nullptr);
  FUZZ_REQUIRE(EVP_Digest(m.data, m.n, evp.data(), &length, md, nullptr) == 1);
  evp.resize(length);
  FUZZ_REQUIRE(evp == expected);
#endif

  each_path([&](const std::string&) {
    FUZZ_REQUIRE(digest_in_pieces<Engine>(m.data, m.n, m.seed) == expected);
  });
  check_export(m.data, m.n, algorithm, expected);
}

}  // namespace fuzz
