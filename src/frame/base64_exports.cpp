// CodificarBuffer / DecodificarBuffer: the Base64 coder, exported as it is.
// Unlike the other exports these keep the caller's error variable on
// success and on raised failures; only argument failures store 3.
#include "cryptolib/base64.h"
#include "frame/boundary.h"
#include "zarvo.h"

using zarvo::CallStatus;
using zarvo::Reporting;

extern "C" uint32_t ZARVO_CALL CodificarBuffer(const unsigned char* data, uint32_t length,
                                               char* text, int* error) {
  return zarvo::run_export<Reporting::keep>(
      error, uint32_t{0},
      [&] {
        // A longer input would have a text whose length does not fit the
        // 32-bit count.
        return data != nullptr && text != nullptr && length <= zarvo::kBase64MaxEncodable;
      },
      [&](CallStatus&) { return Base64_CodificarBuffer(data, length, text); });
}

extern "C" unsigned char ZARVO_CALL DecodificarBuffer(const char* text, uint32_t length,
                                                      unsigned char* data, uint32_t* decodedLength,
                                                      int* error) {
  return zarvo::run_export<Reporting::keep>(
      error, static_cast<unsigned char>(0),
      [&] { return text != nullptr && data != nullptr && decodedLength != nullptr; },
      [&](CallStatus&) {
        return static_cast<unsigned char>(
            Base64_DecodificarBuffer(text, length, data, decodedLength) ? 1 : 0);
      });
}
