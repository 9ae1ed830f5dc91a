// The number record: its exact bytes, and strict reading that refuses every
// record that is not in its one canonical form, without ever asking the
// stream for more than it holds.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "base/codes.h"
#include "base/velm_exception.h"
#include "cryptolib/record_codec.h"
#include "cryptolib/tmeganum.h"
#include "frame/memory_streams.h"
#include "support/vectors.h"

namespace {

using Bytes = std::vector<uint8_t>;

// An input stream over fixed bytes that records any read asking for more
// than is left (a memory stream would refuse it silently).
class StrictEntrada : public TEntrada {
 public:
  explicit StrictEntrada(Bytes bytes) : bytes_(std::move(bytes)) {}
  void Leer(uint8_t* out, uint32_t count) override {
    if (count > Restantes()) {
      overread = true;
      return;
    }
    std::memcpy(out, bytes_.data() + at_, count);
    at_ += count;
  }
  uint32_t Restantes() const override { return static_cast<uint32_t>(bytes_.size() - at_); }
  bool overread = false;

 private:
  Bytes bytes_;
  std::size_t at_ = 0;
};

Bytes saved(const TMegaNum& value) {
  TSalidaMemoria out;
  value.Guardar(out);
  zarvo::require_complete(out);
  return Bytes(out.data, out.data + out.length);
}

TMegaNum from_hex(const std::string& little_endian_hex) {
  const Bytes b = zarvo_test::from_hex(little_endian_hex);
  return TMegaNum(b.data(), static_cast<uint32_t>(b.size()));
}

Bytes record(const Bytes& magnitude, uint32_t length) {
  Bytes r = {'N',
             1,
             static_cast<uint8_t>(length),
             static_cast<uint8_t>(length >> 8),
             static_cast<uint8_t>(length >> 16),
             static_cast<uint8_t>(length >> 24)};
  r.reserve(r.size() + magnitude.size());
  r.insert(r.end(), magnitude.begin(), magnitude.end());
  return r;
}

Bytes record(const Bytes& magnitude) {
  return record(magnitude, static_cast<uint32_t>(magnitude.size()));
}

TEST(NumberRecord, ExactBytes) {
  EXPECT_EQ(saved(TMegaNum()), record({}));
  EXPECT_EQ(saved(from_hex("01")), record({1}));
  EXPECT_EQ(saved(from_hex("ff")), record({0xFF}));
  EXPECT_EQ(saved(from_hex("0001")), record({0, 1}));  // 256
  // Leading zero bytes given to the constructor are not significant.
  EXPECT_EQ(saved(from_hex("3412000000")), record({0x34, 0x12}));
  const Bytes max(2048, 0xFF);
  EXPECT_EQ(saved(TMegaNum(max.data(), 2048)), record(max));
}

TEST(NumberRecord, RoundTrips) {
  for (const uint32_t n : {0u, 1u, 2u, 7u, 8u, 9u, 128u, 255u, 256u, 2047u, 2048u}) {
    Bytes bytes = zarvo_test::pattern(n, n);
    if (n > 0) bytes.back() |= 0x80;
    const TMegaNum value(bytes.data(), n);
    const Bytes r = saved(value);
    TEntradaMemoria in(r.data(), static_cast<uint32_t>(r.size()));
    TMegaNum back = from_hex("07");
    back.Cargar(in);
    EXPECT_EQ(back.Comparar(value), 0) << n << " bytes";
  }
}

TEST(NumberRecord, NumbersTooLongForAnyRecordAreRefused) {
  const Bytes big(2049, 1);
  TSalidaMemoria out;
  try {
    TMegaNum(big.data(), 2049).Guardar(out);
    ADD_FAILURE() << "no exception";
  } catch (const VelmException& e) {
    EXPECT_EQ(e.Codigo(), zarvo::code::malformed_record);
  }
}

TEST(NumberRecord, FailedWriteIsCaughtBeforeTheRecordIsUsed) {
  TSalidaMemoria out;
  zarvo::fault::fail_allocation(1);
  from_hex("0102").Guardar(out);
  zarvo::fault::fail_allocation(0);
  EXPECT_EQ(out.length, 0u);
  EXPECT_THROW(zarvo::require_complete(out), VelmException);
}

// Every record that is not exactly one canonical number record: the
// malformed-record code, the number unchanged, and no read past the end.
TEST(NumberRecord, StrictReading) {
  Bytes garbage = record({1, 2});
  garbage.push_back(0);
  Bytes wrong_tag = record({1});
  wrong_tag[0] = 'P';
  Bytes lower_tag = record({1});
  lower_tag[0] = 'n';
  Bytes version0 = record({1});
  version0[1] = 0;
  Bytes version2 = record({1});
  version2[1] = 2;
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"tag only", {'N'}},
      {"header only", {'N', 1}},
      {"length cut short", {'N', 1, 1, 0, 0}},
      {"magnitude cut short", record({1, 2, 3}, 4)},
      {"length with nothing after it", record({}, 1)},
      {"zero written as one byte", record({0})},
      {"top byte zero", record({1, 0})},
      {"top bytes zero", record({1, 2, 0, 0})},
      {"trailing byte", garbage},
      {"second record after the first",
       [] {
         Bytes two = record({5});
         const Bytes again = record({6});
         two.insert(two.end(), again.begin(), again.end());
         return two;
       }()},
      {"wrong tag", wrong_tag},
      {"lower-case tag", lower_tag},
      {"version 0", version0},
      {"version 2", version2},
      {"longer than any number", record(Bytes(2049, 1))},
      {"length past the end", record({1, 2}, 0xFFFFFFFF)},
      {"length past the limit, not present", record({1}, 2049)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StrictEntrada strict(c.bytes);
    TMegaNum value = from_hex("2a");
    try {
      value.Cargar(strict);
      ADD_FAILURE() << "accepted";
    } catch (const VelmException& e) {
      EXPECT_EQ(e.Codigo(), zarvo::code::malformed_record);
    }
    EXPECT_FALSE(strict.overread);
    EXPECT_EQ(value.Comparar(from_hex("2a")), 0);
    // The memory stream refuses the same bytes the same way.
    TEntradaMemoria in(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    EXPECT_THROW(value.Cargar(in), VelmException);
  }
  // The edges that are valid: zero as length 0, a low zero byte, the
  // longest magnitude.
  for (const Bytes& ok : {record({}), record({0, 1}), record(Bytes(2048, 1))}) {
    StrictEntrada strict(ok);
    TMegaNum value;
    EXPECT_NO_THROW(value.Cargar(strict));
    EXPECT_FALSE(strict.overread);
  }
}

}  // namespace
