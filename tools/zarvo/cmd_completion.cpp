// zarvo completion SHELL: the completion script for bash, zsh or fish.
// The build writes all three with it, and cmake --install puts them where
// each shell looks.
#include <memory>

#include "commands.h"
#include "common.h"
#include "completion.h"
#include "files.h"

namespace zarvo_cli {

void add_completion(CLI::App& app, const Globals&, Runner& runner) {
  struct Options {
    std::string shell;
    std::string output = "-";
    bool force = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* sub = app.add_subcommand("completion", "Print the completion script for SHELL");
  sub->add_option("SHELL", options->shell, "bash, zsh or fish")->required()->option_text(" ");
  add_output_option(*sub, options->output);
  add_force_flag(*sub, options->force);
  sub->footer(
      "bash: save it as ~/.local/share/bash-completion/completions/zarvo.  zsh: as _zarvo in a "
      "folder of $fpath.  fish: as ~/.config/fish/completions/zarvo.fish.");
  sub->callback([&app, options, &runner] {
    runner = [&app, options] {
      const auto script = completion_script(app, options->shell);
      if (!script)
        throw UsageError("unknown shell '" + options->shell + "' (choose bash, zsh or fish)");
      Output out(options->output, Visibility::normal, options->force);
      out.write(*script);
      out.commit();
      return 0;
    };
  });
}

}  // namespace zarvo_cli
