/*
 * Copies failure texts into the exception's own arrays, so the caller's strings need not outlive
 * it.
 */
#include "base/velm_exception.h"

#include <cstring>

VelmException::VelmException(int32_t code) noexcept : code_(code) {
  origin_[0] = '\t';
  origin_[1] = '\0';
  message_[0] = '\0';
}

VelmException::VelmException(const char* message, const char* origin, int32_t code) noexcept
    : code_(code) {
  message_[0] = '\0';
  if (message != nullptr) {
    std::size_t n = std::strlen(message);
    if (n > kMessageSize - 1) n = kMessageSize - 1;
    std::memcpy(message_, message, n);
    message_[n] = '\0';
  }
  std::size_t n = 0;
  if (origin != nullptr) {
    n = std::strlen(origin);
    // Two bytes stay free for tab and NUL: a 5000-character origin keeps 4094, with the tab at
    // index 4094.
    if (n > kOriginSize - 2) n = kOriginSize - 2;
    std::memcpy(origin_, origin, n);
  }
  origin_[n] = '\t';
  origin_[n + 1] = '\0';
}
