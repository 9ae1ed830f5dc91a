// THash: the library's message-digest interface.
//
// A digest engine takes a message in any number of pieces and gives its
// digest.  The virtual operations are declared in this order, which is the
// order of the vtable:
//
//   deleting destructor, Inicializar, ProcesarByte, ProcesarBloque, Pad,
//   ObtenerTamanoBloque, ObtenerTamanoResultado, Actualizar, Finalizar,
//   ProcesarBuffer, Transform
//
// Engines made with new take their memory from the library's own heap
// (base/allocation.h); `new (std::nothrow)` gives null when it is short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

class THash {
 public:
  THash() noexcept = default;
  virtual ~THash() = default;
  THash(const THash&) = delete;
  THash& operator=(const THash&) = delete;

  // Starts a new message, dropping whatever was added.
  virtual void Inicializar() = 0;
  // Adds one byte.
  virtual void ProcesarByte(uint8_t byte) = 0;
  // Adds one whole block of ObtenerTamanoBloque() bytes.
  virtual void ProcesarBloque(const uint8_t* block) = 0;
  // Ends the message: pads it, appends its length and computes the digest,
  // which the engine keeps for Finalizar.  Bytes added after Pad begin a
  // new message.
  virtual void Pad() = 0;
  // The size of the blocks the compression function works on, in bytes.
  virtual uint32_t ObtenerTamanoBloque() const = 0;
  // The size of the digest, in bytes.
  virtual uint32_t ObtenerTamanoResultado() const = 0;
  // Adds n bytes; n = 0 adds nothing (data may then be null).
  virtual void Actualizar(const uint8_t* data, uint32_t n) = 0;
  // Writes the digest of everything added (padding first unless Pad already
  // ran) as ObtenerTamanoResultado() bytes, then starts a new message.
  virtual void Finalizar(uint8_t* digest) = 0;
  // The digest of the n bytes at data, in one call; any earlier state is
  // dropped.
  virtual void ProcesarBuffer(uint8_t* digest, const uint8_t* data, uint32_t n) = 0;

  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* p) noexcept;
  static void operator delete(void* p, const std::nothrow_t&) noexcept;

 protected:
  // The step every added byte passes through: feeds n bytes to the running
  // compression.
  virtual void Transform(const uint8_t* data, std::size_t n) = 0;
};
