// The digest engines behind THash: every way of feeding a message gives the
// digest of ProcesarBuffer, which the api tests hold against hashlib; the
// engine's state between messages; the heap engines; the vtable order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "cryptolib/thash_md5.h"
#include "cryptolib/thash_sha.h"
#include "support/vectors.h"

namespace {

template <typename Engine>
std::string one_call(const std::vector<uint8_t>& data) {
  Engine engine;
  uint8_t digest[32];
  engine.ProcesarBuffer(digest, data.data(), static_cast<uint32_t>(data.size()));
  return zarvo_test::to_hex(digest, engine.ObtenerTamanoResultado());
}

template <typename Engine>
class THashEngines : public ::testing::Test {};
using Engines = ::testing::Types<THashSHA, THashMD5>;
TYPED_TEST_SUITE(THashEngines, Engines);

TYPED_TEST(THashEngines, SizesOfBlockAndDigest) {
  TypeParam engine;
  EXPECT_EQ(engine.ObtenerTamanoBloque(), 64u);
  EXPECT_EQ(engine.ObtenerTamanoResultado(), TypeParam::kDigestSize);
}

TYPED_TEST(THashEngines, PiecesBytesAndBlocksGiveTheOneCallDigest) {
  const auto data = zarvo_test::pattern(1000, 3);
  const std::string expected = one_call<TypeParam>(data);
  uint8_t digest[32];

  // Pieces of every size from 1 to 70 with empty pieces between them,
  // through the base class.
  for (uint32_t piece = 1; piece <= 70; ++piece) {
    TypeParam concrete;
    THash& engine = concrete;
    for (uint32_t at = 0; at < data.size(); at += piece) {
      engine.Actualizar(data.data() + at, std::min<uint32_t>(piece, 1000 - at));
      engine.Actualizar(data.data() + at, 0);
    }
    engine.Finalizar(digest);
    EXPECT_EQ(zarvo_test::to_hex(digest, engine.ObtenerTamanoResultado()), expected)
        << "pieces of " << piece;
  }

  // Whole blocks, then the rest byte by byte.
  TypeParam engine;
  const uint32_t block = engine.ObtenerTamanoBloque();
  uint32_t at = 0;
  for (; at + block <= data.size(); at += block) engine.ProcesarBloque(data.data() + at);
  for (; at < data.size(); ++at) engine.ProcesarByte(data[at]);
  engine.Finalizar(digest);
  EXPECT_EQ(zarvo_test::to_hex(digest, engine.ObtenerTamanoResultado()), expected);
}

TYPED_TEST(THashEngines, EachMessageStartsClean) {
  const auto a = zarvo_test::pattern(100, 1);
  const auto b = zarvo_test::pattern(77, 2);
  TypeParam engine;
  uint8_t digest[32];
  const uint32_t n = engine.ObtenerTamanoResultado();

  // Finalizar starts a new message.
  engine.Actualizar(a.data(), 100);
  engine.Finalizar(digest);
  EXPECT_EQ(zarvo_test::to_hex(digest, n), one_call<TypeParam>(a));
  engine.Actualizar(b.data(), 77);
  engine.Finalizar(digest);
  EXPECT_EQ(zarvo_test::to_hex(digest, n), one_call<TypeParam>(b));

  // Inicializar drops what was added; ProcesarBuffer ignores earlier state.
  engine.Actualizar(a.data(), 100);
  engine.Inicializar();
  engine.Actualizar(b.data(), 77);
  engine.Finalizar(digest);
  EXPECT_EQ(zarvo_test::to_hex(digest, n), one_call<TypeParam>(b));
  engine.Actualizar(a.data(), 100);
  engine.ProcesarBuffer(digest, b.data(), 77);
  EXPECT_EQ(zarvo_test::to_hex(digest, n), one_call<TypeParam>(b));

  // Pad ends the message; Finalizar then hands out that digest.
  engine.Actualizar(a.data(), 100);
  engine.Pad();
  engine.Pad();
  engine.Finalizar(digest);
  EXPECT_EQ(zarvo_test::to_hex(digest, n), one_call<TypeParam>(a));
  // Bytes added after Pad begin the next message.
  engine.Actualizar(a.data(), 100);
  engine.Pad();
  engine.Actualizar(b.data(), 77);
  engine.Finalizar(digest);
  EXPECT_EQ(zarvo_test::to_hex(digest, n), one_call<TypeParam>(b));

  // A zero-length piece adds nothing, even from a null pointer.
  engine.Actualizar(nullptr, 0);
  engine.Finalizar(digest);
  EXPECT_EQ(zarvo_test::to_hex(digest, n), one_call<TypeParam>({}));
}

// Heap engines come from the library's heap and are destroyed through the
// base class.
TYPED_TEST(THashEngines, HeapEnginesUseTheLibraryHeap) {
  std::unique_ptr<THash> engine(new (std::nothrow) TypeParam);
  ASSERT_NE(engine, nullptr);
  const auto data = zarvo_test::pattern(64, 9);
  uint8_t digest[32];
  engine->Actualizar(data.data(), 64);
  engine->Finalizar(digest);
  EXPECT_EQ(zarvo_test::to_hex(digest, engine->ObtenerTamanoResultado()),
            one_call<TypeParam>(data));

  zarvo::fault::fail_allocation(1);
  THash* refused = new (std::nothrow) TypeParam;
  EXPECT_EQ(refused, nullptr);
  EXPECT_TRUE(zarvo::fault::allocation_failed());
  zarvo::fault::fail_allocation(1);
  EXPECT_THROW(delete new TypeParam, std::bad_alloc);
  zarvo::fault::fail_allocation(0);
}

#if defined(__GNUC__) && !defined(_MSC_VER)
// In the Itanium C++ ABI a pointer to a virtual member function holds one
// plus the function's byte offset in the vtable; the destructor takes the
// first two slots (complete and deleting).
struct VtableProbe : THashBlocks {
  using THashBlocks::THashBlocks;
  template <typename F>
  static std::size_t slot(F f) {
    std::ptrdiff_t word;
    static_assert(sizeof f >= sizeof word);
    std::memcpy(&word, &f, sizeof word);
    return static_cast<std::size_t>(word - 1) / sizeof(void*);
  }
  static std::size_t transform_slot() { return slot(&VtableProbe::Transform); }
};

TEST(THash, VirtualOperationsAreInTheirFixedOrder) {
  EXPECT_EQ(VtableProbe::slot(&THash::Inicializar), 2u);
  EXPECT_EQ(VtableProbe::slot(&THash::ProcesarByte), 3u);
  EXPECT_EQ(VtableProbe::slot(&THash::ProcesarBloque), 4u);
  EXPECT_EQ(VtableProbe::slot(&THash::Pad), 5u);
  EXPECT_EQ(VtableProbe::slot(&THash::ObtenerTamanoBloque), 6u);
  EXPECT_EQ(VtableProbe::slot(&THash::ObtenerTamanoResultado), 7u);
  EXPECT_EQ(VtableProbe::slot(&THash::Actualizar), 8u);
  EXPECT_EQ(VtableProbe::slot(&THash::Finalizar), 9u);
  EXPECT_EQ(VtableProbe::slot(&THash::ProcesarBuffer), 10u);
  EXPECT_EQ(VtableProbe::transform_slot(), 11u);
}
#endif

}  // namespace
