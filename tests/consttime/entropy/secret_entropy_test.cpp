// The private operation with the generator's own state secret.  This binary
// defines getrandom(), so every byte the library takes from the operating
// system comes back marked undefined under valgrind's memcheck: the
// process-wide generator, each thread's generator and every blinding factor
// drawn from them are secret from their first bit.  The keys themselves are
// made by a seeded generator and stay defined, so any report here is a
// branch or a memory index on the generator's state or on the blinding.
// CTest runs it only under memcheck; outside valgrind it still checks the
// results.
#include <gmp.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <valgrind/memcheck.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "consttime/marks.h"
#include "cryptolib/base64.h"
#include "cryptolib/rsa/montgomery/powm_engine.h"
#include "cryptolib/tmeganum.h"
#include "cryptolib/trsa_cipher.h"
#include "cryptolib/trsa_private_key.h"
#include "cryptolib/tyarrow.h"
#include "frame/memory_streams.h"
#include "internal/rsa_test_support.h"
#include "zarvo.h"

// The library's only entropy source, undefined as it arrives.
extern "C" ssize_t getrandom(void* buffer, size_t n, unsigned int flags) {
  const long got = syscall(SYS_getrandom, buffer, n, flags);
  if (got > 0) VALGRIND_MAKE_MEM_UNDEFINED(buffer, static_cast<std::size_t>(got));
  return static_cast<ssize_t>(got);
}

namespace {

namespace powm = zarvo::rsa::powm;

using consttime::reveal;

struct Key {
  std::unique_ptr<TRSAPrivateKey> key;
  std::string text;  // the private key text the exports take
};

// Whole limbs, a top limb holding one byte, and a larger size.
constexpr uint32_t kKeyBits[] = {1032, 2048, 2056};

const Key& key(uint32_t bits) {
  static std::vector<std::pair<uint32_t, Key>> keys;
  for (auto& [b, k] : keys)
    if (b == bits) return k;
  rsa_test::SeededGenerator seeded(static_cast<uint8_t>(bits));
  Key k;
  k.key = std::make_unique<TRSAPrivateKey>(seeded, bits, false, 0.9999, nullptr);
  TSalidaMemoria out;
  k.key->Guardar(out);
  k.text.resize(zarvo::base64_length(out.length));
  k.text.resize(Base64_CodificarBuffer(out.data, out.length, k.text.data()));
  keys.emplace_back(bits, std::move(k));
  return keys.back().second;
}

std::string base64(const std::vector<uint8_t>& bytes) {
  std::string text(zarvo::base64_length(bytes.size()), '\0');
  text.resize(
      Base64_CodificarBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), text.data()));
  return text;
}

}  // namespace

class SecretEntropy : public ::testing::TestWithParam<powm::Path> {
 protected:
  void SetUp() override {
    if (!forced_.ok())
      GTEST_SKIP() << "the " << powm::name(GetParam())
                   << " path is not available on this CPU (or valgrind's view of it)";
  }

 private:
  const consttime::ForcedPath forced_{GetParam()};
};

// OAEP decryption and signing through the key, each drawing a new blinding
// pair from the library's generator.
TEST_P(SecretEntropy, DecryptionAndSigning) {
  for (const uint32_t bits : kKeyBits) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    const TRSAPrivateKey& k = *key(bits).key;
    rsa_test::SeededGenerator seeded(1);
    const std::vector<uint8_t> message = {'s', 'e', 'c', 'r', 'e', 't'};
    const TMegaNum c = k.Encriptar(seeded, message.data(), 6);
    uint8_t out[256] = {};
    const uint32_t length = k.Desencriptar(c, out, sizeof out);
    reveal(out, sizeof out);
    ASSERT_EQ(length, 6u);
    EXPECT_EQ(std::memcmp(out, message.data(), 6), 0);

    TYarrow generator;
    const std::vector<uint8_t> digest(20, 0x5A);
    const TMegaNum signature =
        TRSACipher(k).Encriptar(generator, digest.data(), static_cast<uint32_t>(digest.size()));
    const TRSADecipher decipher(k.N(), k.E());
    EXPECT_EQ(decipher.Desencriptar(signature, out, sizeof out), 20u);
    EXPECT_EQ(std::memcmp(out, digest.data(), 20), 0);
  }
}

// Zarvo_EncryptHash as a caller makes it: the key read from its text, a
// generator of its own, the signature written as text.
TEST_P(SecretEntropy, HashSigningExport) {
  for (const uint32_t bits : kKeyBits) {
    SCOPED_TRACE(std::to_string(bits) + " bits");
    const Key& k = key(bits);
    const std::vector<uint8_t> digest(20, 0xA5);
    std::vector<char> text(bits / 8 * 2 + 64, '\0');
    const std::string in = base64(digest);
    std::memcpy(text.data(), in.c_str(), in.size() + 1);
    int error = -1;
    Zarvo_EncryptHash(text.data(), static_cast<uint32_t>(text.size()), k.text.c_str(), 0, bits,
                      &error);
    reveal(text.data(), text.size());
    ASSERT_EQ(error, ZARVO_OK);
    const std::string public_text = [&] {
      TSalidaMemoria out;
      static_cast<const TRSAPublicKey&>(*k.key).Guardar(out);
      return base64(std::vector<uint8_t>(out.data, out.data + out.length));
    }();
    Zarvo_DecryptHash(text.data(), public_text.c_str(), 0, &error);
    ASSERT_EQ(error, ZARVO_OK);
    EXPECT_EQ(std::string(text.data()), in);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, SecretEntropy,
                         ::testing::Values(powm::Path::gmp, powm::Path::mulx, powm::Path::ifma),
                         [](const ::testing::TestParamInfo<powm::Path>& param) {
                           return std::string(powm::name(param.param));
                         });
