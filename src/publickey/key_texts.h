// The work of Zarvo_MakeKeys once its arguments have been checked: generate
// a pair and write the private key text, then the public key text.
#pragma once

#include <cstdint>

#include "base/trandgen.h"

namespace zarvo::publickey {

// Generates a key pair of keyBits bits from generator and writes both key
// texts.  The private text is written first and is complete when the
// public one then does not fit (code 3) or its record fails.  A text that
// does not fit raises code 3 without writing to its buffer.
void make_key_texts(TRandGen& generator, uint32_t keyBits, char* publicKeyText,
                    uint32_t publicKeySize, char* privateKeyText, uint32_t privateKeySize);

}  // namespace zarvo::publickey
