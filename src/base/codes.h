// The codes every failure carries.  Codes 0 to 5 belong to the call frame,
// 100 and up to the library layer; zarvo.h documents each one.
#pragma once

#include "zarvo.h"

namespace zarvo::code {

inline constexpr int ok = ZARVO_OK;
inline constexpr int alloc = ZARVO_E_ALLOC;
inline constexpr int file = ZARVO_E_FILE;
inline constexpr int argument = ZARVO_E_ARGUMENT;
inline constexpr int block_size = ZARVO_E_BLOCK_SIZE;
inline constexpr int base64 = ZARVO_E_BASE64;

inline constexpr int invalid_key = ZARVO_E_INVALID_KEY;
inline constexpr int malformed_record = ZARVO_E_MALFORMED_RECORD;
inline constexpr int message_too_long = ZARVO_E_MESSAGE_TOO_LONG;
inline constexpr int decrypt = ZARVO_E_DECRYPT;
inline constexpr int key_generation = ZARVO_E_KEY_GENERATION;
inline constexpr int entropy = ZARVO_E_ENTROPY;
inline constexpr int internal = ZARVO_E_INTERNAL;

}  // namespace zarvo::code
