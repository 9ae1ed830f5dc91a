// Allocation failure at every point of the five public-key exports: code 1,
// nothing leaked, and the caller's buffers as the failure rules say (the
// in-place text untouched; of a key pair, at most a complete private key
// text when the failure came after it was written).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cryptolib/tyarrow.h"
#include "failure_points.h"
#include "zarvo.h"

namespace {

constexpr uint32_t kBits = 512;
constexpr std::size_t kRoom = 2048;

struct Pair {
  std::string public_text, private_text;
};

const Pair& pair() {
  static const Pair p = [] {
    std::vector<char> pub(kRoom), priv(kRoom);
    int error = -1;
    Zarvo_MakeKeys(pub.data(), kRoom, priv.data(), kRoom, 0, kBits, &error);
    EXPECT_EQ(error, ZARVO_OK);
    return Pair{pub.data(), priv.data()};
  }();
  return p;
}

// The buffer an in-place export works on: the text, its NUL, then filler.
std::vector<char> buffer(const std::string& text) {
  std::vector<char> buf(kRoom, 'x');
  std::memcpy(buf.data(), text.c_str(), text.size() + 1);
  return buf;
}

// Sweeps one in-place export and returns its output on the clean run.
template <typename Call>
std::string sweep(const std::string& name, const std::string& input, Call call) {
  std::string output;
  for (FailurePoints points(name); points.next();) {
    std::vector<char> buf = buffer(input);
    const std::vector<char> before = buf;
    int error = -1;
    points.arm();
    call(buf.data(), &error);
    if (points.fired()) {
      EXPECT_EQ(error, ZARVO_E_ALLOC) << points.where();
      EXPECT_EQ(buf, before) << points.where();
    } else {
      EXPECT_EQ(error, ZARVO_OK);
      output = buf.data();
    }
  }
  return output;
}

}  // namespace

TEST(AllocationFailure, MakeKeys) {
  for (FailurePoints points("Zarvo_MakeKeys"); points.next();) {
    std::vector<char> pub(kRoom, 'x'), priv(kRoom, 'x');
    const std::vector<char> untouched(kRoom, 'x');
    int error = -1;
    points.arm();
    Zarvo_MakeKeys(pub.data(), kRoom, priv.data(), kRoom, 0, kBits, &error);
    if (points.fired()) {
      EXPECT_EQ(error, ZARVO_E_ALLOC) << points.where();
      EXPECT_EQ(pub, untouched) << points.where();
      // The private key text is written before the public one is made.
      if (priv != untouched) {
        const std::size_t n = std::strlen(priv.data());
        EXPECT_GT(n, 0u) << points.where();
        EXPECT_EQ(priv[0], 'U') << points.where();  // Base64 of the 'S' tag
      }
    } else {
      EXPECT_EQ(error, ZARVO_OK);
      EXPECT_EQ(pub[0], 'U');  // Base64 of the 'P' tag
    }
    EXPECT_EQ(TYarrow::UsuariosRecolector(), 0u) << points.where();
  }
}

TEST(AllocationFailure, EncryptWithPublicAndDecryptWithPrivate) {
  const Pair& keys = pair();
  const std::string message = "c2l4dGVlbiBieXRlIG1zZw==";
  const std::string sealed = sweep("Zarvo_EncryptWithPublic", message, [&](char* text, int* error) {
    Zarvo_EncryptWithPublic(text, kRoom, keys.public_text.c_str(), 0, kBits, error);
  });
  ASSERT_FALSE(sealed.empty());
  const std::string opened = sweep("Zarvo_DecryptWithPrivate", sealed, [&](char* text, int* error) {
    Zarvo_DecryptWithPrivate(text, keys.private_text.c_str(), 0, error);
  });
  EXPECT_EQ(opened, message);
}

TEST(AllocationFailure, EncryptHashAndDecryptHash) {
  const Pair& keys = pair();
  const std::string digest = "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=";
  const std::string signature = sweep("Zarvo_EncryptHash", digest, [&](char* text, int* error) {
    Zarvo_EncryptHash(text, kRoom, keys.private_text.c_str(), 0, kBits, error);
  });
  ASSERT_FALSE(signature.empty());
  const std::string recovered = sweep("Zarvo_DecryptHash", signature, [&](char* text, int* error) {
    Zarvo_DecryptHash(text, keys.public_text.c_str(), 0, error);
  });
  EXPECT_EQ(recovered, digest);
}
