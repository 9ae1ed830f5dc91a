// The exports that take a text buffer's size (Zarvo_EncryptWithPublic and
// Zarvo_EncryptHash) measure the input text inside that buffer only.  Each
// buffer here is a heap block of exactly textSize bytes, so that a read
// past it is caught by AddressSanitizer and valgrind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "api/rsa_support.h"

using namespace rsa_test;

namespace {

using Export = void (*)(char*, uint32_t, const char*, int32_t, uint32_t, int*);

}  // namespace

TEST(RsaInputText, TheTextMustEndInsideItsBuffer) {
  const PythonKey& key = python_key(1024);
  struct Entry {
    const char* name;
    Export call;
    const std::string& key_text;
  } exports[] = {
      {"Zarvo_EncryptWithPublic", Zarvo_EncryptWithPublic, key.public_text},
      {"Zarvo_EncryptHash", Zarvo_EncryptHash, key.private_text},
  };
  // 180 'A's decode to 135 zero bytes, more than either export takes from
  // a 1024-bit key: once the text is measured the call stores 102, which
  // shows that a NUL in the last byte is inside the buffer.
  constexpr uint32_t kSize = 181;
  struct Case {
    const char* name;
    bool nul_in_last_byte;
    int code;
  } cases[] = {
      {"no NUL within textSize", false, ZARVO_E_ARGUMENT},
      {"the NUL in the last byte", true, ZARVO_E_MESSAGE_TOO_LONG},
  };
  for (const auto& e : exports) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(e.name) + ": " + c.name);
      const auto buffer = std::make_unique<char[]>(kSize);
      std::memset(buffer.get(), 'A', kSize);
      if (c.nul_in_last_byte) buffer[kSize - 1] = '\0';
      const auto before = std::make_unique<char[]>(kSize);
      std::memcpy(before.get(), buffer.get(), kSize);
      int error = -1;
      e.call(buffer.get(), kSize, e.key_text.c_str(), 0, 1024, &error);
      EXPECT_EQ(error, c.code);
      EXPECT_EQ(std::memcmp(buffer.get(), before.get(), kSize), 0);
    }
  }
}
