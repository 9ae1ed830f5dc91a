// Reading the records the public-key exports are given as Base64 texts: a
// key, or one number (a ciphertext or a signature).  Each is read whole
// from a private copy of the decoded bytes, and a copy the stream could
// not take raises code 1 before anything is read from it.
#pragma once

#include <cstdint>

#include "cryptolib/tmeganum.h"
#include "frame/memory_streams.h"
#include "frame/scratch.h"
#include "publickey/texts.h"

namespace zarvo::publickey {

// The key of class Key whose record is the Base64 text of length
// characters at text; block (at least length + 1 bytes) receives the
// decoded record.
template <typename Key>
Key read_key(const char* text, uint32_t length, ScratchBlock& block) {
  const uint32_t k = decode_text(text, length, block);
  TEntradaMemoria stream(block.data(), k);
  require_complete(stream);
  return Key(stream);
}

// The number whose record is the first n bytes of block.
inline TMegaNum read_number(const ScratchBlock& block, uint32_t n) {
  TEntradaMemoria stream(block.data(), n);
  require_complete(stream);
  TMegaNum number;
  number.Cargar(stream);
  return number;
}

}  // namespace zarvo::publickey
