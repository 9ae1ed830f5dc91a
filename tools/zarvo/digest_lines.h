// The check lines that sha1sum, md5sum and 'zarvo hash' write, read back
// for 'zarvo hash --check'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library.h"

namespace zarvo_cli {

struct DigestLine {
  std::vector<uint8_t> digest;
  std::string name;
  // Set when the line itself tells the algorithm (a "SHA1 (name) = ..."
  // line); otherwise the digest's length does.
  std::optional<Digest> algorithm;
};

// Reads one line (without its newline).  Accepted forms:
//   DIGEST  NAME     and  DIGEST *NAME   (the digest hexadecimal or Base64)
//   \DIGEST  NAME    a name with "\\" and "\n" escapes, as coreutils writes it
//   SHA1 (NAME) = HEX  and  MD5 (NAME) = HEX   (the BSD form, --tag)
// nullopt for anything else.
std::optional<DigestLine> parse_digest_line(const std::string& line);

// The algorithm whose digests have this many bytes, if any.
std::optional<Digest> algorithm_of_length(std::size_t bytes);

}  // namespace zarvo_cli
