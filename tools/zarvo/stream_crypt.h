// The encrypted-file format over streams: standard input and output, pipes,
// FIFOs and devices, in constant memory and without any temporary file.
// The library's file functions need paths they can reopen and, when
// decrypting, seek in; these work with its buffer functions instead.
//
// Each buffer call starts from a zero IV, so the CBC chain is carried from
// one piece to the next here: the last ciphertext block of a piece is XORed
// into the first block of the next, before encrypting it or after
// decrypting it.  The output is the format the file functions write and
// read: for a plaintext whose length is a multiple of 8 it is byte for byte
// what Zarvo_EncryptFile writes; otherwise only the random pad bytes, and so
// the last block, differ.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "files.h"
#include "secret.h"

namespace zarvo_cli {

using Sink = std::function<void(std::span<const uint8_t>)>;

// Reads in to its end and hands the encrypted file to out, piece by piece.
// read counts the input bytes consumed so far, for a progress bar.
void encrypt_stream(const Input& in, const Sink& out, const Secret& key,
                    std::atomic<uint64_t>& read);

// The reverse.  The last 9 bytes read are held back until the input ends:
// they are the final block and the pad count.  An input that cannot be an
// encrypted file is found only at its end, after the plaintext before its
// final block has been handed on; the FileError then says so.
void decrypt_stream(const Input& in, const Sink& out, const Secret& key,
                    std::atomic<uint64_t>& read);

// "NAME: not an encrypted file (...)"
std::string not_encrypted_message(const std::string& name);

// True when a file of length bytes whose last byte is last can be an
// encrypted file: its length less one is a multiple of 8, the pad count is
// below 8 and no more than the bytes before it.  An empty file passes.
bool can_be_encrypted_file(uint64_t length, uint8_t last) noexcept;

}  // namespace zarvo_cli
