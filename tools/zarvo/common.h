// Small pieces the subcommands share.
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <span>
#include <string>

#include "library.h"
#include "secret.h"

namespace zarvo_cli {

// Largest key, ciphertext or signature text the tool reads: far above the
// text of a 16384-bit private key.
inline constexpr std::size_t kTextLimit = 1 << 16;

// What -o says when its command has nothing more to say.
inline constexpr const char* kOutputDescription = "Output file ('-': standard output)";

// Prints "zarvo: <command>: <message>" on standard error.
void report(const std::string& command, const std::string& message);
// True for a regular file that users other than its owner can read.
bool key_file_readable_by_others(const std::string& path);

std::string to_hex(std::span<const uint8_t> bytes);

// Adds -a/--algorithm (sha1 or md5).
CLI::Option* add_digest_option(CLI::App& sub, Digest& digest);

// Adds -o/--output FILE, for the file a command writes; the description
// says what goes there when it is more than "Output file".
CLI::Option* add_output_option(CLI::App& sub, std::string& output,
                               const std::string& description = kOutputDescription);
// Adds -f/--force, which lets -o replace an existing file.
CLI::Option* add_force_flag(CLI::App& sub, bool& force,
                            const std::string& description = "Replace an existing output file");

// The digest text of a file, or of standard input for "-".
std::string digest_of(const std::string& source, Digest digest);

// Decodes a digest text the library produced.
std::vector<uint8_t> digest_bytes(const std::string& text);

// Key files named by --public-key and --private-key (or the option given
// as option).  Messages name the option, not the path.  A file that holds
// another kind of key is refused with what it holds and, in elsewhere, the
// command line that takes that kind ("a public key goes to 'zarvo recover
// -p'"), before the library sees it.
std::string read_public_key(const std::string& command, const std::string& path,
                            const std::string& elsewhere,
                            const std::string& option = "--public-key");
Secret read_private_key(const std::string& command, const std::string& path,
                        const std::string& elsewhere, const std::string& option = "--private-key");

}  // namespace zarvo_cli
