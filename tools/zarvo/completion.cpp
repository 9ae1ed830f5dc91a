/*
 * Reads a CLI11 app into plain Flag and Command records and renders them as the text of a bash,
 * zsh or fish script. completion_script drives it: flags_of and commands_of do the reading, and
 * then one renderer works from the records alone, without touching CLI11 again. Values links the
 * two halves: flag_of and positional_of choose a kind of value, and each renderer translates that
 * kind into its shell's own action. A new kind therefore has to be handled in bash_values, in
 * zsh_action and in fish. Nothing is printed or kept between calls.
 */
#include "completion.h"

#include <sstream>
#include <vector>

namespace zarvo_cli {
namespace {

// What the word after an option, or a positional argument, completes to.
enum class Values { none, number, files, variables, choices, commands, shells };

// The names keep their dashes, which bash and zsh use as they are and fish strips. choices is
// filled only when values is Values::choices.
struct Flag {
  std::vector<std::string> names;  // "-a", "--algorithm"
  std::string description;
  Values values = Values::none;  // none: a flag without a value
  std::vector<std::string> choices;
};

// There is room for one kind of positional, so when a subcommand declares several, the last one
// decides.
struct Command {
  std::string name;
  std::string description;
  std::vector<Flag> flags;
  Values positional = Values::none;
};

// Offered as the values of a SHELL argument; keep it in step with the names completion_script
// compares against.
const std::vector<std::string> kShells = {"bash", "zsh", "fish"};

// An empty text gives no parts, and a separator at the very end adds no empty part: "a|b|" gives a
// and b.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// A value is told by the option's placeholder: FILE a file, NAME an
// environment variable, a|b a choice; anything else (a number) completes
// to nothing.
Flag flag_of(const CLI::Option* option) {
  Flag flag;
  for (const std::string& s : option->get_snames()) flag.names.push_back("-" + s);
  for (const std::string& l : option->get_lnames()) flag.names.push_back("--" + l);
  flag.description = option->get_description();
  // Returning here leaves values at none, which tells the renderers that the next word does not
  // belong to this option.
  if (option->get_expected_max() == 0) return flag;  // a flag
  const std::string text = option->get_option_text();
  if (text == "FILE") {
    flag.values = Values::files;
  } else if (text == "NAME") {
    flag.values = Values::variables;
  } else if (text.find('|') != std::string::npos) {
    // The placeholder doubles as the list: "sha1|md5" becomes the choices sha1 and md5.
    flag.values = Values::choices;
    flag.choices = split(text, '|');
  } else {
    flag.values = Values::number;  // nothing to offer
  }
  return flag;
}

Values positional_of(const CLI::Option* option) {
  // The match is exact, and an unknown name falls through to files. A new positional that is not a
  // path needs a line here.
  const std::string name = option->get_name();
  if (name == "COMMAND") return Values::commands;
  if (name == "SHELL") return Values::shells;
  if (name == "COUNT") return Values::number;
  return Values::files;
}

std::vector<Flag> flags_of(const CLI::App& app) {
  std::vector<Flag> flags;
  for (const CLI::Option* option : app.get_options()) {
    // Drops the app's purely positional arguments; one that also has a dashed name stays.
    if (!option->get_positional() || !option->get_snames().empty() || !option->get_lnames().empty())
      flags.push_back(flag_of(option));
  }
  return flags;
}

std::vector<Command> commands_of(const CLI::App& app) {
  std::vector<Command> commands;
  // The filter that accepts everything matters: without one, CLI11 returns only the subcommands
  // parsed from the current command line.
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    Command command{sub->get_name(), sub->get_description(), {}, Values::none};
    for (const CLI::Option* option : sub->get_options()) {
      if (option->get_snames().empty() && option->get_lnames().empty())
        command.positional = positional_of(option);
      else
        command.flags.push_back(flag_of(option));
    }
    commands.push_back(command);
  }
  return commands;
}

std::string joined(const std::vector<std::string>& words, const std::string& separator = " ") {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : separator) + w;
  return out;
}

// Inside single quotes.
std::string single_quoted(const std::string& text) {
  // A quote cannot stand inside single quotes, so the string is closed, an escaped quote added and
  // the string reopened: don't becomes 'don'\''t'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<std::string> command_list(const std::vector<Command>& commands) {
  std::vector<std::string> names;
  for (const Command& c : commands) names.push_back(c.name);
  return names;
}

// Gives one complete assignment to COMPREPLY without a terminator, because bash() puts it both
// before "; return ;;" and on a line of its own.
std::string bash_values(Values values, const std::vector<std::string>& choices,
                        const std::vector<std::string>& commands) {
  switch (values) {
    case Values::files:
      return "COMPREPLY=($(compgen -f -- \"$cur\"))";
    case Values::variables:
      return "COMPREPLY=($(compgen -v -- \"$cur\"))";
    case Values::choices:
      return "COMPREPLY=($(compgen -W " + single_quoted(joined(choices)) + " -- \"$cur\"))";
    case Values::commands:
      return "COMPREPLY=($(compgen -W " + single_quoted(joined(commands)) + " -- \"$cur\"))";
    case Values::shells:
      return "COMPREPLY=($(compgen -W " + single_quoted(joined(kShells)) + " -- \"$cur\"))";
    case Values::none:
    case Values::number:
      break;
  }
  return "COMPREPLY=()";
}

std::string bash(const std::vector<Flag>& globals, const std::vector<Command>& commands) {
  const std::vector<std::string> names = command_list(commands);
  std::vector<std::string> global_names;
  for (const Flag& f : globals)
    global_names.insert(global_names.end(), f.names.begin(), f.names.end());
  std::ostringstream out;
  // The scan stops before the word under the cursor, so a half-typed command still gets the list
  // of commands and global options. The first earlier word without a leading dash counts as the
  // command.
  out << "# bash completion for zarvo\n"
         "_zarvo() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "  local command= i\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    case ${COMP_WORDS[i]} in\n"
         "      -*) ;;\n"
         "      *) command=${COMP_WORDS[i]}; break ;;\n"
         "    esac\n"
         "  done\n"
         "  if [[ -z $command ]]; then\n"
         "    COMPREPLY=($(compgen -W "
      << single_quoted(joined(names) + " " + joined(global_names)) << " -- \"$cur\"))\n"
      << "    return\n"
         "  fi\n"
         "  case $command in\n";
  // After the command only the global options that still mean something.
  std::vector<std::string> inherited;
  for (const std::string& n : global_names) {
    if (n != "-h" && n != "--help" && n != "--version") inherited.push_back(n);
  }
  for (const Command& c : commands) {
    // Started afresh for each command, so that one command's options are not offered after
    // another.
    std::vector<std::string> all = inherited;
    out << "    " << c.name << ")\n      case $prev in\n";
    for (const Flag& f : c.flags) {
      all.insert(all.end(), f.names.begin(), f.names.end());
      // Without a case of its own, such a flag lets the next word complete as an option or a
      // positional.
      if (f.values == Values::none) continue;
      // Yields a line such as -a|--algorithm) COMPREPLY=(...); return ;; where the return keeps an
      // option's value from reaching the fallback written below.
      out << "        " << joined(f.names, "|") << ") " << bash_values(f.values, f.choices, names)
          << "; return ;;\n";
    }
    out << "      esac\n"
        << "      if [[ $cur == -* ]]; then\n"
        << "        COMPREPLY=($(compgen -W " << single_quoted(joined(all)) << " -- \"$cur\"))\n"
        << "      else\n"
        << "        " << bash_values(c.positional, {}, names) << "\n"
        << "      fi\n"
        << "      ;;\n";
  }
  out << "  esac\n"
         "}\n"
         "complete -o filenames -o bashdefault -F _zarvo zarvo\n";
  return out.str();
}

// For zsh's _arguments: ':' '[' ']' and '\' escaped.
std::string zsh_text(const std::string& text) {
  // _arguments reads these characters as syntax, so "Digest: sha1" must arrive as "Digest\: sha1".
  // Shell quoting is separate and is applied afterwards by single_quoted.
  std::string out;
  for (char c : text) {
    if (c == ':' || c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string zsh_action(Values values, const std::vector<std::string>& choices) {
  switch (values) {
    case Values::files:
      return "_files";
    // The quotes in this action survive because zsh_spec passes the whole entry through
    // single_quoted.
    case Values::variables:
      return "_parameters -g '*export*'";
    case Values::choices:
      return "(" + joined(choices) + ")";
    case Values::commands:
      return "_zarvo_commands";
    case Values::shells:
      return "(" + joined(kShells) + ")";
    case Values::none:
    case Values::number:
      break;
  }
  // To _arguments a lone space means that a value is expected but there are no matches to offer.
  return " ";
}

// One _arguments entry: '(-a --algorithm)'{-a,--algorithm}'[Digest]:value:(sha1 md5)'
std::string zsh_spec(const Flag& f) {
  std::string tail = "[" + zsh_text(f.description) + "]";
  if (f.values != Values::none) tail += ":value:" + zsh_action(f.values, f.choices);
  if (f.names.size() == 1) return single_quoted(f.names[0] + tail);
  // The braces stay outside the quotes so that zsh expands them into one entry per name. The list
  // in parentheses stops both names from being offered once either is present.
  return single_quoted("(" + joined(f.names) + ")") + "{" + joined(f.names, ",") + "}" +
         single_quoted(tail);
}

std::string zsh(const std::vector<Flag>& globals, const std::vector<Command>& commands) {
  std::ostringstream out;
  out << "#compdef zarvo\n"
         "# zsh completion for zarvo\n"
         "_zarvo_commands() {\n"
         "  local -a commands\n"
         "  commands=(\n";
  // _describe splits at the first colon, so a command name must not contain one.
  for (const Command& c : commands)
    out << "    " << single_quoted(c.name + ":" + c.description) << "\n";
  out << "  )\n"
         "  _describe -t commands 'zarvo command' commands\n"
         "}\n"
         "_zarvo() {\n"
         "  local curcontext=$curcontext state line\n"
         "  _arguments -C \\\n";
  for (const Flag& f : globals) out << "    " << zsh_spec(f) << " \\\n";
  // The double colon narrows $words to the command and what follows it, so the inner _arguments
  // call treats the command as its program name.
  out << "    '1:command:_zarvo_commands' \\\n"
         "    '*::argument:->argument'\n"
         "  [[ $state == argument ]] || return\n"
         "  case $line[1] in\n";
  for (const Command& c : commands) {
    std::vector<std::string> specs;
    for (const Flag& f : c.flags) specs.push_back(zsh_spec(f));
    // A number is taken once, other positionals any number of times. The action goes between plain
    // quotes, which works because positional_of never returns variables, the one kind whose action
    // contains quotes.
    if (c.positional == Values::number)
      specs.push_back("':number: '");
    else if (c.positional != Values::none)
      specs.push_back("'*:argument:" + zsh_action(c.positional, {}) + "'");
    out << "    " << c.name << ")\n      _arguments \\\n        " << joined(specs, " \\\n        ")
        << "\n";
    out << "      ;;\n";
  }
  // When autoloaded, the file's body runs as the first call of _zarvo and has to pass that call
  // on; when sourced, it only registers the function.
  out << "  esac\n"
         "}\n"
         "if [[ $zsh_eval_context[-1] == loadautofunc ]]; then\n"
         "  _zarvo \"$@\"\n"
         "else\n"
         "  compdef _zarvo zarvo\n"
         "fi\n";
  return out.str();
}

std::string fish(const std::vector<Flag>& globals, const std::vector<Command>& commands) {
  const std::vector<std::string> names = command_list(commands);
  std::ostringstream out;
  // Turns file names off for the whole command; the rules that want them switch them back on with
  // -F.
  out << "# fish completion for zarvo\n"
         "complete -c zarvo -f\n";
  auto flag_line = [&](const std::string& condition, const Flag& f) {
    out << "complete -c zarvo -n " << single_quoted(condition);
    for (const std::string& n : f.names) {
      // "--algorithm" is written as -l algorithm and "-a" as -s a.
      if (n.starts_with("--"))
        out << " -l " << n.substr(2);
      else
        out << " -s " << n.substr(1);
    }
    switch (f.values) {
      case Values::files:
        out << " -r -F";
        break;
      case Values::variables:
        // -x demands a value and rules out files; set -n -x lists the names of exported variables.
        out << " -x -a '(set -n -x)'";
        break;
      case Values::choices:
        out << " -x -a " << single_quoted(joined(f.choices));
        break;
      case Values::number:
        out << " -x";
        break;
      default:
        break;
    }
    out << " -d " << single_quoted(f.description) << "\n";
  };
  // Global options are offered only until a subcommand has been typed, whereas the bash script
  // repeats most of them after it.
  for (const Flag& f : globals) flag_line("__fish_use_subcommand", f);
  for (const Command& c : commands)
    out << "complete -c zarvo -n __fish_use_subcommand -a " << c.name << " -d "
        << single_quoted(c.description) << "\n";
  for (const Command& c : commands) {
    const std::string condition = "__fish_seen_subcommand_from " + c.name;
    for (const Flag& f : c.flags) flag_line(condition, f);
    // A number or no positional writes no rule, so the -f at the top keeps file names away.
    if (c.positional == Values::files)
      out << "complete -c zarvo -n " << single_quoted(condition) << " -F\n";
    else if (c.positional == Values::commands)
      out << "complete -c zarvo -n " << single_quoted(condition) << " -a "
          << single_quoted(joined(names)) << "\n";
    else if (c.positional == Values::shells)
      out << "complete -c zarvo -n " << single_quoted(condition) << " -a "
          << single_quoted(joined(kShells)) << "\n";
  }
  return out.str();
}

}  // namespace

// The app is read at the time of the call, so its options and subcommands must all have been added
// by then. Shell names are case-sensitive.
std::optional<std::string> completion_script(const CLI::App& app, const std::string& shell) {
  const std::vector<Flag> globals = flags_of(app);
  const std::vector<Command> commands = commands_of(app);
  if (shell == "bash") return bash(globals, commands);
  if (shell == "zsh") return zsh(globals, commands);
  if (shell == "fish") return fish(globals, commands);
  return std::nullopt;
}

}  // namespace zarvo_cli
