/*
 * Checks the code, origin and message that an exception reports, both when built and when copied;
 * the origin ends in a tab whatever text was given.
 */
#include "base/velm_exception.h"

#include <gtest/gtest.h>

#include <string>

TEST(VelmException, CodeConstructorHasTabOriginAndNoMessage) {
  VelmException e(5);
  EXPECT_EQ(e.Codigo(), 5);
  EXPECT_STREQ(e.Origen(), "\t");
  EXPECT_STREQ(e.Mensaje(), "");
}

TEST(VelmException, MessageConstructorAppendsTabToOrigin) {
  VelmException e("El buffer debe ser mas grande", "Zarvo_GetHash", 3);
  EXPECT_EQ(e.Codigo(), 3);
  EXPECT_STREQ(e.Origen(), "Zarvo_GetHash\t");
  EXPECT_STREQ(e.Mensaje(), "El buffer debe ser mas grande");
}

TEST(VelmException, NullTextsGiveEmptyMessageAndLoneTab) {
  VelmException e(nullptr, nullptr, 7);
  EXPECT_STREQ(e.Origen(), "\t");
  EXPECT_STREQ(e.Mensaje(), "");
  EXPECT_EQ(e.Codigo(), 7);
}

// The cut leaves room for the tab: 5000 origin characters become 4094 plus the tab, while 2000
// message characters become 1023.
TEST(VelmException, LongTextsAreCutToTheirFields) {
  const std::string origin(5000, 'o');
  const std::string message(2000, 'm');
  VelmException e(message.c_str(), origin.c_str(), 3);
  EXPECT_EQ(std::string(e.Mensaje()), std::string(1023, 'm'));
  EXPECT_EQ(std::string(e.Origen()), std::string(4094, 'o') + "\t");
}

// Byte 22, after 7 + 10 + 5 characters, is 0xF1; without the cast a signed char would compare as
// -15, not 241.
TEST(VelmException, CopiesKeepEveryField) {
  VelmException a("Buffer demasiado peque\xF1o", "Zarvo_GetRandomKey", 3);
  VelmException b = a;
  EXPECT_STREQ(b.Mensaje(), "Buffer demasiado peque\xF1o");
  EXPECT_EQ(static_cast<unsigned char>(b.Mensaje()[22]), 0xF1);
  EXPECT_STREQ(b.Origen(), "Zarvo_GetRandomKey\t");
}
