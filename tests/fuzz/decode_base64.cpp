// DecodificarBuffer on any text.
//
// The text is exactly as long as the input (no NUL after it), and the
// output buffer has exactly the room the export promises to stay within:
// 3 bytes for every 4 characters.  Checked:
//   - nothing is written past that room, nor past the decoded length;
//   - the caller's error variable is never written (no argument fails);
//   - a rejected text writes nothing and reports a length of 0;
//   - the export accepts exactly what a separate decoder accepts, with the
//     same bytes, and CodificarBuffer gives those bytes back as canonical
//     Base64 of the same symbols.
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "zarvo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  const auto n = static_cast<uint32_t>(size);
  // A block of exactly n characters (never null, even when empty), so that
  // any read past Length is a heap overflow under AddressSanitizer.
  const std::unique_ptr<char[]> block(new char[size]);
  if (size != 0) std::memcpy(block.get(), data, size);
  const std::string text(data, data + size);

  const std::size_t room = std::size_t{3} * n / 4;
  fuzz::Guarded out(room);
  uint32_t decoded = 0xDEADBEEF;
  int error = 7;
  const unsigned char ok = DecodificarBuffer(block.get(), n, out.data(), &decoded, &error);

  FUZZ_REQUIRE(error == 7);
  FUZZ_REQUIRE(ok == 0 || ok == 1);
  FUZZ_REQUIRE(out.guard_intact());

  std::vector<uint8_t> expected;
  const bool valid = fuzz::unbase64(text, expected);
  FUZZ_REQUIRE((ok == 1) == valid);
  if (ok == 0) {
    FUZZ_REQUIRE(decoded == 0);
    FUZZ_REQUIRE(out.untouched_from(0));
    return 0;
  }
  FUZZ_REQUIRE(decoded <= room);
  FUZZ_REQUIRE(decoded == expected.size());
  FUZZ_REQUIRE(out.untouched_from(decoded));
  FUZZ_REQUIRE(decoded == 0 || std::memcmp(out.data(), expected.data(), decoded) == 0);

  // Encode the bytes again: exactly 4*ceil(d/3) characters, no NUL, and
  // the canonical text of what was decoded.
  const std::size_t text_room = 4 * ((std::size_t{decoded} + 2) / 3);
  fuzz::Guarded again(text_room);
  int error2 = 7;
  const uint32_t count = CodificarBuffer(out.data(), decoded, again.chars(), &error2);
  FUZZ_REQUIRE(error2 == 7);
  FUZZ_REQUIRE(count == text_room);
  FUZZ_REQUIRE(again.guard_intact());
  FUZZ_REQUIRE(std::string(again.chars(), count) == fuzz::base64(expected));

  // The symbols of the input and of the canonical text agree, except for
  // the unused low bits of a final partial group.
  std::string symbols, canonical;
  for (char c : text)
    if (fuzz::base64_value(c) >= 0) symbols += c;
  for (uint32_t i = 0; i < count; ++i)
    if (again.chars()[i] != '=') canonical += again.chars()[i];
  FUZZ_REQUIRE(symbols.size() == canonical.size());
  const std::size_t tail = symbols.size() % 4;
  const std::size_t exact = tail == 0 ? symbols.size() : symbols.size() - 1;
  FUZZ_REQUIRE(symbols.compare(0, exact, canonical, 0, exact) == 0);
  if (tail != 0) {
    const int mask = tail == 2 ? 0x30 : 0x3C;
    FUZZ_REQUIRE((fuzz::base64_value(symbols.back()) & mask) ==
                 fuzz::base64_value(canonical.back()));
  }
  return 0;
}
