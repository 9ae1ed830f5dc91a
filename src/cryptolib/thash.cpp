/*
 * Turns a null from the library's allocator into std::bad_alloc, or returns it as is for nothrow.
 */
#include "cryptolib/thash.h"

#include "base/allocation.h"

void* THash::operator new(std::size_t size) {
  void* p = zarvo::allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void* THash::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return zarvo::allocate(size);
}

void THash::operator delete(void* p) noexcept { zarvo::release(p); }

// Runs when a constructor throws after the nothrow new.
void THash::operator delete(void* p, const std::nothrow_t&) noexcept { zarvo::release(p); }
