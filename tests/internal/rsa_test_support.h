// Helpers of the RSA layer tests: generators with known behaviour and
// records written field by field.
#pragma once

#include <nettle/yarrow.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/codes.h"
#include "base/trandgen.h"
#include "base/velm_exception.h"
#include "cryptolib/record_codec.h"
#include "cryptolib/tmeganum.h"
#include "frame/memory_streams.h"

namespace rsa_test {

// The same bytes for the same seed, so that generated keys repeat.
class SeededGenerator : public TRandGen {
 public:
  explicit SeededGenerator(uint8_t seed) {
    yarrow256_init(&ctx_, 0, nullptr);
    uint8_t s[32] = {seed};
    yarrow256_seed(&ctx_, sizeof s, s);
  }
  void ObtenerBloque(uint8_t* buffer, uint32_t n) override {
    yarrow256_random(&ctx_, n, buffer);
    drawn += n;
  }
  uint64_t drawn = 0;

 private:
  yarrow256_ctx ctx_;
};

// Serves `budget` bytes, then raises `code` on every further draw.
class FailingGenerator : public TRandGen {
 public:
  FailingGenerator(uint64_t budget, int code) : inner_(7), budget_(budget), code_(code) {}
  void ObtenerBloque(uint8_t* buffer, uint32_t n) override {
    if (n > budget_) throw VelmException(code_);
    budget_ -= n;
    inner_.ObtenerBloque(buffer, n);
  }

 private:
  SeededGenerator inner_;
  uint64_t budget_;
  int code_;
};

// A generator that hands out fixed bytes, then zeros.
class FixedGenerator : public TRandGen {
 public:
  explicit FixedGenerator(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  void ObtenerBloque(uint8_t* buffer, uint32_t n) override {
    for (uint32_t i = 0; i < n; ++i) buffer[i] = pos_ < bytes_.size() ? bytes_[pos_++] : 0;
  }

 private:
  std::vector<uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// A record with the given tag and numbers, written by the record codec.
inline std::vector<uint8_t> key_record(uint8_t tag,
                                       std::initializer_list<const TMegaNum*> numbers) {
  TSalidaMemoria out;
  zarvo::record::write_header(out, tag);
  for (const TMegaNum* x : numbers) zarvo::record::write_number(out, x->get());
  return std::vector<uint8_t>(out.data, out.data + out.length);
}

inline int code_of(auto&& f) {
  try {
    f();
  } catch (const VelmException& e) {
    return e.Codigo();
  }
  return 0;
}

}  // namespace rsa_test
