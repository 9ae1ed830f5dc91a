// Shell completion scripts for bash, zsh and fish, generated from the
// command definitions themselves, so that a new command or option
// completes without anyone editing a script.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace zarvo_cli {

// The script for shell ("bash", "zsh" or "fish"); nullopt for another name.
std::optional<std::string> completion_script(const CLI::App& app, const std::string& shell);

}  // namespace zarvo_cli
