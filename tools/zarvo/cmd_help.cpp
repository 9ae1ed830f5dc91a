// zarvo help [COMMAND]: the tool's help, or that of one command, as --help
// prints it.
#include <memory>

#include "command_names.h"
#include "commands.h"
#include "files.h"

namespace zarvo_cli {

std::vector<std::string> command_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(sub->get_name());
  return names;
}

const CLI::App* find_command(const CLI::App& app, const std::string& name) {
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (sub->get_name() == name) return sub;
  }
  return nullptr;
}

void add_help(CLI::App& app, const Globals&, Runner& runner) {
  auto topic = std::make_shared<std::string>();
  CLI::App* sub = app.add_subcommand("help", "Print this help, or the help of COMMAND");
  sub->add_option("COMMAND", *topic, "The command to describe")->option_text(" ");
  sub->callback([&app, topic, &runner] {
    runner = [&app, topic] {
      // Through the formatter: App::help() would describe the command
      // chosen on this command line, which is help itself.
      const auto formatter = app.get_formatter();
      if (topic->empty()) {
        write_stdout(formatter->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal));
        return 0;
      }
      const CLI::App* command = find_command(app, *topic);
      if (command == nullptr) throw UsageError(unknown_command_message(*topic, command_names(app)));
      write_stdout(formatter->make_help(command, app.get_name() + " " + command->get_name(),
                                        CLI::AppFormatMode::Normal));
      return 0;
    };
  });
}

}  // namespace zarvo_cli
