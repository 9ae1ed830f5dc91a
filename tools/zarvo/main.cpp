// zarvo: the command-line front end of the Zarvo library.
//
// Exit status: 0 success, 1 the operation failed (a library error, printed
// with its code and meaning, or a file the tool cannot read or write),
// 2 the command line is wrong.
#include <stdio.h>

#include <CLI/CLI.hpp>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "command_names.h"
#include "commands.h"
#include "files.h"
#include "help_format.h"
#include "library.h"

#ifndef ZARVO_TOOL_VERSION
#define ZARVO_TOOL_VERSION "0"
#endif

namespace {

// Commands whose extra arguments are never repeated in a message: one of
// them may be a key text typed where it does not belong.
bool takes_keys(const std::string& name) {
  return name == "zarvo encrypt" || name == "zarvo decrypt";
}

// The long option names an application takes, with their dashes.
std::vector<std::string> long_options(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  }
  return names;
}

// "unknown option '--kye-file' (did you mean '--key-file'?)" for the first
// extra argument that is a long option with a near name, so that a typing
// slip is told as a misspelt command is.  Only the name before any '=' is
// repeated: what follows may be a key.
std::optional<std::string> misspelt_option(const CLI::App& app, const CLI::App& top) {
  std::vector<std::string> names = long_options(app);
  for (const std::string& name : long_options(top)) names.push_back(name);
  for (const std::string& arg : top.remaining(true)) {
    if (!arg.starts_with("--") || arg.size() < 4) continue;
    const std::string word = arg.substr(0, arg.find('='));
    if (auto near = zarvo_cli::closest_name(word, names))
      return "unknown option '" + word + "' (did you mean '" + *near + "'?)";
  }
  return std::nullopt;
}

// Points at the help of the subcommand the command line chose, if any.
std::string failure_message(const CLI::App* app, const CLI::Error& e) {
  const CLI::App* top = app;
  std::string name = app->get_name();
  while (!app->get_subcommands().empty()) {
    app = app->get_subcommands().front();
    name += " " + app->get_name();
  }
  std::string what = e.what();
  const bool extras = dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr;
  if (auto misspelt = extras ? misspelt_option(*app, *top) : std::nullopt)
    what = *misspelt;
  else if (extras && takes_keys(name))
    what =
        "unexpected argument, not repeated here in case it is a key: the key is never taken "
        "from the command line (use --key-file or --key-env)";
  return "zarvo: " + what + "\nRun '" + name + " --help' for more information.\n";
}

// CLI11 answers a first word that names no command, and an unknown option
// before the command, with "A subcommand is required".  This looks first
// and says what is wrong.
std::optional<std::string> leading_argument_problem(const CLI::App& app, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") return std::nullopt;
    if (arg.size() > 1 && arg[0] == '-') {
      if (arg == "-h" || arg == "--help" || arg == "--version") return std::nullopt;
      if (arg == "-q" || arg == "--quiet") continue;
      const std::string word = arg.substr(0, arg.find('='));
      std::string message = "unknown option '" + word + "'";
      if (word.starts_with("--")) {
        if (auto near = zarvo_cli::closest_name(word, long_options(app)))
          message += " (did you mean '" + *near + "'?)";
      }
      return message;
    }
    for (const std::string& name : zarvo_cli::command_names(app)) {
      if (name == arg) return std::nullopt;
    }
    return zarvo_cli::unknown_command_message(arg, zarvo_cli::command_names(app));
  }
  std::string names;
  for (const std::string& name : zarvo_cli::command_names(app))
    names += (names.empty() ? "" : ", ") + name;
  return "no command given (one of " + names + ")";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zarvo_cli;
  init_file_handling();

  CLI::App app{
      "Digests, random keys, Blowfish file encryption, RSA keys, sealing and "
      "signatures, Base64: the Zarvo library from the command line.",
      "zarvo"};
  // Set first: the subcommands take the formatter they find.
  app.formatter(std::make_shared<WrappingFormatter>(help_width()));
  app.set_version_flag(
      "--version", std::string("zarvo " ZARVO_TOOL_VERSION " (library ") + library_version() + ")");
  app.require_subcommand(1);
  app.fallthrough();  // --quiet may follow the subcommand
  app.failure_message(failure_message);

  Globals globals;
  app.add_flag("-q,--quiet", globals.quiet,
               "No progress bar or notes on standard error; 'hash --check' prints only failures");

  Runner runner;
  add_hash(app, globals, runner);
  add_random(app, globals, runner);
  add_key(app, globals, runner);
  add_encrypt_decrypt(app, globals, runner);
  add_keygen(app, globals, runner);
  add_seal_open(app, globals, runner);
  add_sign_recover(app, globals, runner);
  add_base64(app, globals, runner);
  add_help(app, globals, runner);
  add_completion(app, globals, runner);
  app.footer(
      "Run 'zarvo help COMMAND' or 'zarvo COMMAND --help' for the options of a command.  '-' "
      "stands for standard input or output.  Exit status: 0 success, 1 failure, 2 usage error.");

  if (auto problem = leading_argument_problem(app, argc, argv)) {
    fprintf(stderr, "zarvo: %s\nRun 'zarvo --help' for the list of commands.\n", problem->c_str());
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end parsing with a success code.
    return app.exit(e) == 0 ? 0 : 2;
  }

  const std::string command = app.get_subcommands().front()->get_name();
  try {
    return runner();
  } catch (const UsageError& e) {
    fprintf(stderr, "zarvo: %s: %s\nRun 'zarvo %s --help' for more information.\n", command.c_str(),
            e.what(), command.c_str());
    return 2;
  } catch (const std::exception& e) {
    fprintf(stderr, "zarvo: %s: %s\n", command.c_str(), e.what());
    return 1;
  }
}
