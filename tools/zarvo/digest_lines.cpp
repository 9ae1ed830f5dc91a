/*
 * Reads one line of a checksum list into its digest, its file name and, where the line tells it,
 * the algorithm. parse_digest_line removes a trailing carriage return and the leading backslash
 * that marks an escaped name, then tries tagged_line, and only after that the plain form of
 * digest, space, mode character and name. A part that does not parse makes the whole result
 * nullopt.
 */
#include "digest_lines.h"

namespace zarvo_cli {
namespace {

// These lengths are how a plain line's algorithm is recognised, so they must differ from each
// other.
constexpr std::size_t kSha1Bytes = 20;
constexpr std::size_t kMd5Bytes = 16;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::vector<uint8_t>> from_hex(const std::string& text) {
  // An empty text is refused, so a missing digest never passes as one of zero bytes.
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_value(text[i]);
    const int low = hex_value(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "a9" gives 10 << 4 | 9 = 169.
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return bytes;
}

// A digest as hexadecimal or as the library's Base64 text.
std::optional<std::vector<uint8_t>> digest_of_text(const std::string& text) {
  // Hexadecimal goes first because its digits are also Base64 letters. Padded Base64 of 20 or 16
  // bytes ends in '=', which from_hex refuses, so the two forms do not collide.
  if (auto hex = from_hex(text)) return hex;
  if (text.size() % 4 != 0 || text.find_first_of(" \t") != std::string::npos) return std::nullopt;
  return base64_decode(text);
}

std::optional<std::string> unescaped(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '\\') {
      out += name[i];
      continue;
    }
    // Steps on to the character after the backslash; a backslash at the very end is malformed.
    if (++i == name.size()) return std::nullopt;
    if (name[i] == '\\')
      out += '\\';
    else if (name[i] == 'n')
      out += '\n';
    else
      return std::nullopt;
  }
  return out;
}

std::optional<DigestLine> tagged_line(const std::string& line, bool escaped) {
  for (const auto& [tag, algorithm] :
       {std::pair<std::string, Digest>{"SHA1 (", Digest::sha1}, {"MD5 (", Digest::md5}}) {
    if (!line.starts_with(tag)) continue;
    // The last match is used, so a name that itself contains ") = " stays whole.
    const std::size_t close = line.rfind(") = ");
    // Keeps the length close - tag.size() below from wrapping around.
    if (close == std::string::npos || close < tag.size()) return std::nullopt;
    auto digest = from_hex(line.substr(close + 4));
    std::optional<std::string> name = line.substr(tag.size(), close - tag.size());
    if (escaped) name = unescaped(*name);
    if (!digest || !name || name->empty()) return std::nullopt;
    return DigestLine{*digest, *name, algorithm};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Digest> algorithm_of_length(std::size_t bytes) {
  if (bytes == kSha1Bytes) return Digest::sha1;
  if (bytes == kMd5Bytes) return Digest::md5;
  return std::nullopt;
}

std::optional<DigestLine> parse_digest_line(const std::string& whole) {
  std::string line = whole;
  // Lets lists with CRLF line ends be read.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const bool escaped = line.starts_with('\\');
  if (escaped) line.erase(0, 1);
  if (auto tagged = tagged_line(line, escaped)) return tagged;
  // The first space ends the digest, so the name may contain spaces.
  const std::size_t space = line.find(' ');
  if (space == std::string::npos || space + 1 >= line.size()) return std::nullopt;
  // Two spaces (text mode) or a space and '*' (binary mode): the same here.
  if (line[space + 1] != ' ' && line[space + 1] != '*') return std::nullopt;
  auto digest = digest_of_text(line.substr(0, space));
  std::optional<std::string> name = line.substr(space + 2);
  if (escaped) name = unescaped(*name);
  // A digest of any length other than 20 or 16 bytes is refused here, so algorithm_of_length
  // succeeds for each plain line returned.
  if (!digest || !name || name->empty() || !algorithm_of_length(digest->size()))
    return std::nullopt;
  return DigestLine{*digest, *name, std::nullopt};
}

}  // namespace zarvo_cli
