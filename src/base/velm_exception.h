// VelmException: the one failure type that travels from the work of an
// export to its boundary.  It is a plain value type with fixed-size text
// fields, so raising it never allocates.
#pragma once

#include <cstdint>

class VelmException {
 public:
  static constexpr int kOriginSize = 4096;
  static constexpr int kMessageSize = 1024;

  // Origin "\t", empty message.
  explicit VelmException(int32_t code) noexcept;
  // The message is cut to fit its field; the origin keeps at most its first
  // 4094 characters and always ends in one tab.  Either text may be null.
  VelmException(const char* message, const char* origin, int32_t code) noexcept;

  int32_t Codigo() const noexcept { return code_; }
  const char* Origen() const noexcept { return origin_; }
  const char* Mensaje() const noexcept { return message_; }

 private:
  char origin_[kOriginSize];
  char message_[kMessageSize];
  int32_t code_;
};
