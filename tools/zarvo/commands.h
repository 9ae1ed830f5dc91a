// The subcommands.  Each add_* function declares one subcommand and its
// options on the application; when the command line names it, the chosen
// subcommand's work is stored in the Runner that main() calls after parsing.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace zarvo_cli {

struct Globals {
  bool quiet = false;
};

// Returns the exit status: 0 success, 1 failure.  Usage errors are thrown.
using Runner = std::function<int()>;

void add_hash(CLI::App& app, const Globals& globals, Runner& runner);
void add_random(CLI::App& app, const Globals& globals, Runner& runner);
void add_key(CLI::App& app, const Globals& globals, Runner& runner);
void add_encrypt_decrypt(CLI::App& app, const Globals& globals, Runner& runner);
void add_keygen(CLI::App& app, const Globals& globals, Runner& runner);
void add_seal_open(CLI::App& app, const Globals& globals, Runner& runner);
void add_sign_recover(CLI::App& app, const Globals& globals, Runner& runner);
void add_base64(CLI::App& app, const Globals& globals, Runner& runner);
void add_help(CLI::App& app, const Globals& globals, Runner& runner);
void add_completion(CLI::App& app, const Globals& globals, Runner& runner);

// The names of the subcommands, in the order they were added.
std::vector<std::string> command_names(const CLI::App& app);
// The subcommand of that name, or null.
const CLI::App* find_command(const CLI::App& app, const std::string& name);

}  // namespace zarvo_cli
