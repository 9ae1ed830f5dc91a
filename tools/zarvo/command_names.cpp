/*
 * Finds the command a mistyped word was probably meant to be. closest_name measures the word
 * against each name with distance and keeps the nearest one within its limits;
 * unknown_command_message adds that name to the error text.
 */
#include "command_names.h"

#include <algorithm>
#include <cctype>

namespace zarvo_cli {
namespace {

// Edit distance counting a swap of neighbours as one edit (optimal string
// alignment), case ignored.
std::size_t distance(const std::string& a, const std::string& b) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  // d[i][j] is the distance between the first i characters of a and the first j of b.
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  auto same = [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  };
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = same(a[i - 1], b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // For "encrpyt" and "encrypt" this fires at i = j = 6 and gives d[4][4] + 1 = 1, where two
      // changes would cost 2.
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

}  // namespace

std::optional<std::string> closest_name(const std::string& word,
                                        const std::vector<std::string>& names) {
  std::optional<std::string> best;
  // One above the largest distance accepted; the strict comparison also keeps the earlier name on
  // a tie.
  std::size_t best_distance = 3;
  for (const std::string& name : names) {
    const std::size_t d = distance(word, name);
    // One edit is accepted in a word of three letters (2 < 3) but not of two (2 < 2 fails).
    if (d < best_distance && 2 * d < word.size()) {
      best = name;
      best_distance = d;
    }
  }
  return best;
}

std::string unknown_command_message(const std::string& word,
                                    const std::vector<std::string>& names) {
  std::string message = "unknown command '" + word + "'";
  if (auto name = closest_name(word, names)) message += " (did you mean '" + *name + "'?)";
  return message;
}

}  // namespace zarvo_cli
