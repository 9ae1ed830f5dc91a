// The names of the tool's commands, for messages about a name that is not
// one of them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zarvo_cli {

// The closest of names to word, when close enough to be a likely typing
// error: at most two edits (an insertion, a deletion, a change or two
// neighbours swapped), and fewer than half of the word's letters.
std::optional<std::string> closest_name(const std::string& word,
                                        const std::vector<std::string>& names);

// "unknown command 'encrpyt' (did you mean 'encrypt'?)"
std::string unknown_command_message(const std::string& word, const std::vector<std::string>& names);

}  // namespace zarvo_cli
