#include "frame/memory_streams.h"

#include <cstring>

#include "base/allocation.h"
#include "base/codes.h"
#include "base/secure_wipe.h"
#include "base/velm_exception.h"

TSalidaMemoria::~TSalidaMemoria() {
  zarvo::secure_wipe(data, capacity);
  zarvo::release(data);
  data = nullptr;
  length = 0;
  capacity = 0;
}

void TSalidaMemoria::Escribir(const uint8_t* bytes, uint32_t count) {
  if (bytes == nullptr || count == 0) return;
  // Once a write has been dropped the block no longer holds a record; later
  // writes are dropped too, so it keeps the clean prefix written before.
  if (fallido) return;
  if (capacity == 0) {
    data = static_cast<uint8_t*>(zarvo::allocate(kStep));
    if (data == nullptr) {
      fallido = true;
      return;
    }
    capacity = kStep;
    length = 0;
  }
  const uint64_t needed = static_cast<uint64_t>(length) + count;
  if (needed > capacity) {
    const uint64_t steps = (needed - capacity + kStep - 1) / kStep;
    const uint64_t grown = capacity + steps * kStep;
    if (grown > UINT32_MAX) {
      fallido = true;
      return;
    }
    // Move to a new block by hand so that the old one is wiped, not just
    // handed back to the heap with a key record in it.
    auto* bigger = static_cast<uint8_t*>(zarvo::allocate(static_cast<std::size_t>(grown)));
    if (bigger == nullptr) {
      fallido = true;
      return;
    }
    std::memcpy(bigger, data, length);
    zarvo::secure_wipe(data, capacity);
    zarvo::release(data);
    data = bigger;
    capacity = static_cast<uint32_t>(grown);
  }
  std::memcpy(data + length, bytes, count);
  length += count;
}

TEntradaMemoria::TEntradaMemoria(const uint8_t* bytes, uint32_t count) noexcept {
  if (bytes == nullptr || count == 0) return;
  data = static_cast<uint8_t*>(zarvo::allocate(count));
  if (data == nullptr) {
    fallido = true;
    return;
  }
  std::memcpy(data, bytes, count);
  size = count;
}

TEntradaMemoria::~TEntradaMemoria() {
  zarvo::secure_wipe(data, size);
  zarvo::release(data);
  data = nullptr;
  size = 0;
  position = 0;
}

void TEntradaMemoria::Leer(uint8_t* out, uint32_t count) {
  if (out == nullptr || count == 0) return;
  if (static_cast<uint64_t>(position) + count > size) return;
  if (data == nullptr) return;
  std::memcpy(out, data + position, count);
  position += count;
}

namespace zarvo {
void require_complete(const TSalidaMemoria& out) {
  if (out.fallido) throw VelmException(code::alloc);
}
void require_complete(const TEntradaMemoria& in) {
  if (in.fallido) throw VelmException(code::alloc);
}
}  // namespace zarvo
