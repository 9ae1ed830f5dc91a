// The records the public-key exports take and give as Base64 texts: a key,
// or one number (a ciphertext or a signature).  Each is read whole from a
// private copy of the decoded bytes, and a copy the stream could not take
// raises code 1 before anything is read from it; a number's record that
// could not be written whole raises code 1 before any text is written.
#pragma once

#include <cstdint>

#include "base/scratch.h"
#include "cryptolib/tmeganum.h"
#include "frame/memory_streams.h"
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

// Writes the Base64 text of number's record and a NUL into text, which has
// room bytes; when they do not fit, code 3 and nothing written.
inline void write_number(const TMegaNum& number, char* text, uint64_t room) {
  TSalidaMemoria record;
  number.Guardar(record);
  require_complete(record);
  write_text(record.data, record.length, text, room);
}

}  // namespace zarvo::publickey
