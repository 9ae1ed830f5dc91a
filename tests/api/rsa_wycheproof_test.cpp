// Every case of Wycheproof's RSAES-OAEP SHA-1 / MGF1-SHA-1 set through
// Zarvo_DecryptWithPrivate.  tests/oracle/rsa_wycheproof.py turns the set
// into key and ciphertext texts and decides each expected code (its
// docstring lists the rules, including the one for `acceptable` cases).
#include <gtest/gtest.h>

#include "api/rsa_support.h"

using namespace rsa_test;

TEST(RsaWycheproof, OaepSha1CasesGiveExactlyTheExpectedOutcome) {
  std::string key;
  int cases = 0;
  for (const auto& f : read_fields("rsa_wycheproof_oaep.txt")) {
    if (f[0] == "key") {
      key = f[1];
      continue;
    }
    ASSERT_EQ(f.size(), 5u);
    const std::string& id = f[1];
    const int expected = std::stoi(f[2]);
    const Outcome d = decrypt(f[4], key);
    EXPECT_EQ(d.code, expected) << "tcId " << id;
    if (expected == ZARVO_OK)
      EXPECT_EQ(unb64(d.text), from_hex(f[3])) << "tcId " << id;
    else
      EXPECT_EQ(d.text, f[4]) << "tcId " << id;
    EXPECT_TRUE(d.guard_intact) << "tcId " << id;
    ++cases;
  }
  EXPECT_EQ(cases, 36);
}
