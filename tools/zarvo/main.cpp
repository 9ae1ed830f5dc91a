// zarvo: the command-line front end of the Zarvo library.
//
// Exit status: 0 success, 1 the operation failed (a library error, printed
// with its code and meaning, or a file the tool cannot read or write),
// 2 the command line is wrong.
#include <stdio.h>

#include <CLI/CLI.hpp>
#include <exception>
#include <string>

#include "commands.h"
#include "files.h"
#include "library.h"

#ifndef ZARVO_TOOL_VERSION
#define ZARVO_TOOL_VERSION "0"
#endif

namespace {

// Points at the help of the subcommand the command line chose, if any.
std::string failure_message(const CLI::App* app, const CLI::Error& e) {
  std::string name = app->get_name();
  while (!app->get_subcommands().empty()) {
    app = app->get_subcommands().front();
    name += " " + app->get_name();
  }
  return "zarvo: " + std::string(e.what()) + "\nRun '" + name + " --help' for more information.\n";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zarvo_cli;
  init_file_handling();

  CLI::App app{
      "Digests, random keys, Blowfish file encryption, RSA keys, sealing and "
      "signatures, Base64: the Zarvo library from the command line.",
      "zarvo"};
  app.set_version_flag(
      "--version", std::string("zarvo " ZARVO_TOOL_VERSION " (library ") + library_version() + ")");
  app.require_subcommand(1);
  app.fallthrough();  // --quiet may follow the subcommand
  app.failure_message(failure_message);

  Globals globals;
  app.add_flag("-q,--quiet", globals.quiet, "No progress bar or notes on standard error");

  Runner runner;
  add_hash(app, globals, runner);
  add_random(app, globals, runner);
  add_key(app, globals, runner);
  add_encrypt_decrypt(app, globals, runner);
  add_keygen(app, globals, runner);
  add_seal_open(app, globals, runner);
  add_sign_recover(app, globals, runner);
  add_base64(app, globals, runner);
  app.footer(
      "Run 'zarvo COMMAND --help' for the options of a command.  '-' stands for standard\n"
      "input or output.  Exit status: 0 success, 1 failure, 2 usage error.");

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
