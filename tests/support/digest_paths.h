// The digest engine's paths for tests: each SHA-1 and MD5 path this
// processor runs, forced in turn, and a message fed to THashSHA or THashMD5
// in pieces of random sizes.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/forced_path.h"
#include "cryptolib/digest/md5_blocks.h"
#include "cryptolib/digest/sha1_blocks.h"
#include "cryptolib/thash_md5.h"
#include "cryptolib/thash_sha.h"

namespace zarvo_test {

using ForcedSha1 = zarvo::ForcedPath<zarvo::sha1::Path, zarvo::sha1::force>;
using ForcedMd5 = zarvo::ForcedPath<zarvo::md5::Path, zarvo::md5::force>;

// Calls f(name) with each path of the algorithm that this processor runs
// forced; the names of the paths it lacks are added to `missing`.
template <typename F>
void each_sha1_path(F f, std::vector<std::string>* missing = nullptr) {
  for (const auto path : zarvo::sha1::kPaths) {
    ForcedSha1 forced(path);
    if (!forced.ok()) {
      if (missing) missing->push_back(zarvo::sha1::name(path));
      continue;
    }
    f(std::string("sha1/") + zarvo::sha1::name(path));
  }
}

template <typename F>
void each_md5_path(F f) {
  for (const auto path : zarvo::md5::kPaths) {
    ForcedMd5 forced(path);
    if (forced.ok()) f(std::string("md5/") + zarvo::md5::name(path));
  }
}

// The digest of data given to the engine in pieces of 0 to max_piece bytes
// drawn from rng, an empty piece now and then among them.
template <typename Engine>
std::vector<uint8_t> digest_in_pieces(const uint8_t* data, std::size_t n, std::mt19937& rng,
                                      uint32_t max_piece) {
  Engine engine;
  std::uniform_int_distribution<uint32_t> piece(0, max_piece);
  std::size_t at = 0;
  while (at < n) {
    const uint32_t k = static_cast<uint32_t>(std::min<std::size_t>(piece(rng), n - at));
    engine.Actualizar(data + at, k);
    at += k;
  }
  std::vector<uint8_t> digest(Engine::kDigestSize);
  engine.Finalizar(digest.data());
  return digest;
}

template <typename Engine>
std::vector<uint8_t> digest_in_one(const uint8_t* data, std::size_t n) {
  Engine engine;
  std::vector<uint8_t> digest(Engine::kDigestSize);
  engine.ProcesarBuffer(digest.data(), data, static_cast<uint32_t>(n));
  return digest;
}

}  // namespace zarvo_test
