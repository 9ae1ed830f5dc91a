// The four RSA exports that read key texts, with the key text and the
// ciphertext or signature text both taken from the input.
//
// Input: a mode byte, a 16-bit extra room, a 16-bit keyBits, the key as a
// piece with a 16-bit length, then the text.  Mode bits 0-1 pick the export
// (0 EncryptWithPublic, 1 DecryptWithPrivate, 2 EncryptHash, 3 DecryptHash);
// bit 2 takes the key from the input instead of the fixed key of the
// export's kind; bit 3 uses the key bytes as the key text itself, bit 4 the
// text bytes as the text itself (otherwise the harness writes the Base64 of
// them, so that the fuzzer works on the records).  Checked:
//   - the codes follow the order of the checks: the size check (3), the
//     text that decodes to nothing (5), for the decrypting exports a text
//     that is not a number record (101), the key text that decodes to
//     nothing (5); anything else gives 0 or one of 3, 101, 102, 103;
//   - a failure leaves the whole buffer as it was; a success writes a NUL-
//     terminated canonical Base64 text within the room the export has
//     (textSize, or the input text and its NUL) and nothing after it;
//   - with the fixed keys every success round-trips through the matching
//     export: what is encrypted decrypts, what is decrypted encrypts back
//     to a text that decrypts to it, what is signed recovers, and what is
//     recovered signs to the very same signature.
#include <cstring>
#include <string>
#include <vector>

#include "fixed_rsa_key.h"
#include "harness.h"
#include "zarvo.h"

namespace {

struct Result {
  int code;
  std::string text;
};

constexpr std::size_t kRoom = 4096;

Result sized(void (*call)(char*, uint32_t, const char*, int32_t, uint32_t, int*),
             const std::string& text, const char* key) {
  std::vector<char> buf(kRoom, '\0');
  std::memcpy(buf.data(), text.c_str(), text.size() + 1);
  int error = -1;
  call(buf.data(), kRoom, key, 0, 512, &error);
  return {error, buf.data()};
}

Result in_place(void (*call)(char*, const char*, int32_t, int*), const std::string& text,
                const char* key) {
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  int error = -1;
  call(buf.data(), key, 0, &error);
  return {error, buf.data()};
}

std::vector<uint8_t> decoded(const std::string& text) {
  std::vector<uint8_t> out;
  FUZZ_REQUIRE(fuzz::unbase64(text, out));
  return out;
}

// The number record's one accepted form: 'N', version 1, a length, a
// magnitude without a zero top byte, nothing after it.
bool number_record(const std::vector<uint8_t>& r) {
  if (r.size() < 6 || r[0] != 'N' || r[1] != 1) return false;
  const uint64_t length =
      uint64_t{r[2]} | uint64_t{r[3]} << 8 | uint64_t{r[4]} << 16 | uint64_t{r[5]} << 24;
  if (length > 2048 || r.size() != 6 + length) return false;
  return length == 0 || r.back() != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const uint8_t mode = in.byte();
  const uint16_t room = in.u16();
  const uint16_t key_bits = in.u16();
  const std::vector<uint8_t> key_bytes = in.piece();
  const std::vector<uint8_t> text_bytes = in.rest();

  const int which = mode & 3;
  const bool encrypting = which == 0 || which == 2;
  const bool wants_private = which == 1 || which == 2;
  const bool fixed_key = (mode & 4) == 0;
  const std::string key = fixed_key
                              ? (wants_private ? fuzz::kFixedPrivateKey : fuzz::kFixedPublicKey)
                          : mode & 8 ? std::string(key_bytes.begin(), key_bytes.end()).c_str()
                                     : fuzz::base64(key_bytes);
  const std::string text = mode & 16 ? std::string(text_bytes.begin(), text_bytes.end()).c_str()
                                     : fuzz::base64(text_bytes);

  // The caller's buffer: the text and its NUL, then the extra room of the
  // sizing exports, then guard bytes.
  const std::size_t text_size = text.size() + 1 + (encrypting ? room : 0);
  fuzz::Guarded buf(text_size);
  buf.fill(text.c_str(), text.size() + 1);
  const std::vector<uint8_t> before = buf.contents();

  int error = -1;
  switch (which) {
    case 0:
      Zarvo_EncryptWithPublic(buf.chars(), static_cast<uint32_t>(text_size), key.c_str(), 0,
                              key_bits, &error);
      break;
    case 1:
      Zarvo_DecryptWithPrivate(buf.chars(), key.c_str(), 0, &error);
      break;
    case 2:
      Zarvo_EncryptHash(buf.chars(), static_cast<uint32_t>(text_size), key.c_str(), 0, key_bits,
                        &error);
      break;
    default:
      Zarvo_DecryptHash(buf.chars(), key.c_str(), 0, &error);
      break;
  }
  FUZZ_REQUIRE(buf.guard_intact());

  // The order of the checks decides the code.
  std::vector<uint8_t> input, key_record;
  const bool text_decodes = fuzz::unbase64(text, input) && !input.empty();
  const bool key_decodes = fuzz::unbase64(key, key_record) && !key_record.empty();
  if (encrypting && text_size < key_bits / 8u + 6) {
    FUZZ_REQUIRE(error == ZARVO_E_ARGUMENT);
  } else if (!text_decodes) {
    FUZZ_REQUIRE(error == ZARVO_E_BASE64);
  } else if (!encrypting && !number_record(input)) {
    FUZZ_REQUIRE(error == ZARVO_E_MALFORMED_RECORD);
  } else if (!key_decodes) {
    FUZZ_REQUIRE(error == ZARVO_E_BASE64);
  } else {
    FUZZ_REQUIRE(fuzz::one_of(error, {ZARVO_OK, ZARVO_E_ARGUMENT, ZARVO_E_MALFORMED_RECORD,
                                      ZARVO_E_MESSAGE_TOO_LONG, ZARVO_E_DECRYPT}));
  }
  if (fixed_key) FUZZ_REQUIRE(error != ZARVO_E_MALFORMED_RECORD || !encrypting);

  if (error != ZARVO_OK) {
    FUZZ_REQUIRE(buf.contents() == before);
    return 0;
  }

  // A NUL-terminated canonical Base64 text within the room, and nothing
  // written after its NUL.
  const std::vector<uint8_t> after = buf.contents();
  std::size_t end = 0;
  while (end < after.size() && after[end] != 0) ++end;
  FUZZ_REQUIRE(end < after.size());
  FUZZ_REQUIRE(std::equal(after.begin() + static_cast<long>(end) + 1, after.end(),
                          before.begin() + static_cast<long>(end) + 1));
  const std::string output(buf.chars(), end);
  const std::vector<uint8_t> result = decoded(output);
  FUZZ_REQUIRE(fuzz::base64(result) == output);

  if (!fixed_key) return 0;
  switch (which) {
    case 0: {  // what was encrypted decrypts to the same bytes
      const Result back = in_place(Zarvo_DecryptWithPrivate, output, fuzz::kFixedPrivateKey);
      FUZZ_REQUIRE(back.code == ZARVO_OK);
      FUZZ_REQUIRE(decoded(back.text) == input);
      break;
    }
    case 1: {  // what was decrypted encrypts to a text that decrypts to it
      if (result.empty()) break;
      const Result sealed = sized(Zarvo_EncryptWithPublic, output, fuzz::kFixedPublicKey);
      FUZZ_REQUIRE(sealed.code == ZARVO_OK);
      const Result back = in_place(Zarvo_DecryptWithPrivate, sealed.text, fuzz::kFixedPrivateKey);
      FUZZ_REQUIRE(back.code == ZARVO_OK);
      FUZZ_REQUIRE(back.text == output);
      break;
    }
    case 2: {  // what was signed recovers
      const Result back = in_place(Zarvo_DecryptHash, output, fuzz::kFixedPublicKey);
      FUZZ_REQUIRE(back.code == ZARVO_OK);
      FUZZ_REQUIRE(decoded(back.text) == input);
      break;
    }
    default: {  // what was recovered signs to the very same signature
      if (result.empty()) break;
      const Result signed_again = sized(Zarvo_EncryptHash, output, fuzz::kFixedPrivateKey);
      FUZZ_REQUIRE(signed_again.code == ZARVO_OK);
      FUZZ_REQUIRE(decoded(signed_again.text) == input);
      break;
    }
  }
  return 0;
}
