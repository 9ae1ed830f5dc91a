// zarvo hash: SHA-1 or MD5 digests of files or standard input, one line per
// input.  --hex gives the lines sha1sum and md5sum print; --check reads such
// lines back and checks the files they name, as sha1sum -c does.
#include <memory>

#include "commands.h"
#include "common.h"
#include "digest_lines.h"
#include "files.h"
#include "progress.h"

namespace zarvo_cli {
namespace {

// Prints a digest line for each input, or with --check compares the digests in such lines with
// freshly computed ones. add_hash binds the options to a shared HashOptions and leaves a closure
// in the runner, which picks run_check or run_digests after parsing. An input that cannot be read
// or digested is reported and turns the exit status to 1, and the loop goes on with the next.
// check_line judges one line and tallies it in a CheckCounts; run_check turns the tallies of each
// list into warnings and a status.
struct HashOptions {
  Digest digest = Digest::sha1;
  bool digest_given = false;
  bool hex = false;
  bool check = false;
  std::vector<std::string> inputs;
};

// A name as coreutils prints it: one holding a backslash or a newline is
// escaped, and its line starts with a backslash.
std::string escaped_name(const std::string& name, bool& escaped) {
  escaped = name.find_first_of("\\\n") != std::string::npos;
  if (!escaped) return name;
  std::string out;
  for (char c : name) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// The leading backslash tells a reader to unescape the name. A file called a, newline, b gives a
// backslash, the digest, two spaces and a\nb, all on one line.
std::string digest_line(const std::string& digest, const std::string& name) {
  bool escaped = false;
  const std::string shown = escaped_name(name, escaped);
  return (escaped ? "\\" : "") + digest + "  " + shown + "\n";
}

// As coreutils prints it: a name is escaped only when it holds a newline.
std::string result_line(const std::string& name, const std::string& result) {
  // A backslash alone leaves the name as it is here, unlike in digest_line. Once there is a
  // newline, escaped_name doubles the backslashes too.
  if (name.find('\n') == std::string::npos) return name + ": " + result + "\n";
  bool escaped = false;
  return "\\" + escaped_name(name, escaped) + ": " + result + "\n";
}

std::string counted(std::size_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

int run_digests(const HashOptions& options, const Globals& globals) {
  std::vector<std::string> inputs = options.inputs;
  if (inputs.empty()) inputs.push_back("-");
  int status = 0;
  for (const std::string& input : inputs) {
    try {
      std::string text;
      {
        // The inner block ends the Progress before the digest line goes to standard output. When
        // digest_of throws, unwinding destroys it before the handler reports.
        Progress progress("hashing", Progress::reading(input), Progress::regular_size(input),
                          !globals.quiet && !is_stdio(input));
        text = digest_of(input, options.digest);
        progress.finish();
      }
      if (options.hex) text = to_hex(digest_bytes(text));
      write_stdout(digest_line(text, input));
    } catch (const LibraryError& e) {
      report("hash", input + ": " + e.what());
      status = 1;
    } catch (const FileError& e) {
      report("hash", e.what());
      status = 1;
    }
  }
  return status;
}

struct CheckCounts {
  std::size_t lines = 0;      // well-formed lines
  std::size_t malformed = 0;  // lines that are not check lines
  std::size_t failed = 0;     // digests that do not match
  std::size_t unreadable = 0;
};

void check_line(const std::string& line, const HashOptions& options, const Globals& globals,
                CheckCounts& counts) {
  std::optional<DigestLine> entry = parse_digest_line(line);
  std::optional<Digest> algorithm;
  if (entry)
    algorithm = entry->algorithm ? entry->algorithm : algorithm_of_length(entry->digest.size());
  // A line for another algorithm than the one asked for counts as malformed, not as a mismatch:
  // with MD5 asked for, a SHA-1 line is dropped here.
  if (entry && options.digest_given && algorithm != options.digest) entry.reset();
  if (!entry) {
    ++counts.malformed;
    return;
  }
  // Counted before the named file is read, so a list that names only missing files still passes
  // run_check's test for well-formed lines.
  ++counts.lines;
  try {
    // Both sides are raw bytes, so it makes no difference whether the line held Base64 or
    // hexadecimal.
    const bool match = digest_bytes(digest_of(entry->name, *algorithm)) == entry->digest;
    if (!match) ++counts.failed;
    if (!match || !globals.quiet) write_stdout(result_line(entry->name, match ? "OK" : "FAILED"));
  } catch (const LibraryError& e) {
    report("hash", entry->name + ": " + e.what());
    write_stdout(result_line(entry->name, "FAILED open or read"));
    ++counts.unreadable;
  } catch (const FileError& e) {
    report("hash", e.what());
    write_stdout(result_line(entry->name, "FAILED open or read"));
    ++counts.unreadable;
  }
}

int run_check(const HashOptions& options, const Globals& globals) {
  std::vector<std::string> lists = options.inputs;
  if (lists.empty()) lists.push_back("-");
  int status = 0;
  for (const std::string& list : lists) {
    const std::string shown = is_stdio(list) ? "standard input" : list;
    std::vector<uint8_t> text;
    try {
      text = read_input(list, std::size_t{64} << 20);
    } catch (const FileError& e) {
      report("hash", e.what());
      status = 1;
      continue;
    }
    CheckCounts counts;
    std::size_t at = 0;
    // Splits the text at newlines; a last line without one ends at text.size(), and end + 1 then
    // stops the loop. For the four bytes a, newline, newline, b, at goes 0, 2, 3, 5, and the empty
    // line at 2 is skipped without being counted.
    while (at < text.size()) {
      std::size_t end = at;
      while (end < text.size() && text[end] != '\n') ++end;
      const std::string line(text.begin() + static_cast<std::ptrdiff_t>(at),
                             text.begin() + static_cast<std::ptrdiff_t>(end));
      if (!line.empty()) check_line(line, options, globals, counts);
      at = end + 1;
    }
    // Malformed lines affect the status only here, when the list has no well-formed line at all;
    // otherwise they earn a warning and no more.
    if (counts.lines == 0) {
      report("hash", shown + ": no properly formatted checksum lines found");
      status = 1;
      continue;
    }
    if (counts.malformed > 0)
      report("hash", "WARNING: " + counted(counts.malformed, "line is", "lines are") +
                         " improperly formatted");
    if (counts.unreadable > 0)
      report("hash", "WARNING: " + counted(counts.unreadable, "listed file", "listed files") +
                         " could not be read");
    if (counts.failed > 0)
      report("hash",
             "WARNING: " + counted(counts.failed, "computed checksum", "computed checksums") +
                 " did NOT match");
    if (counts.failed > 0 || counts.unreadable > 0) status = 1;
  }
  return status;
}

}  // namespace

// The flags write into *options, and the closures hold copies of the shared_ptr, so the fields
// live on until the runner has run. globals and runner are captured by reference and must live as
// long.
void add_hash(CLI::App& app, const Globals& globals, Runner& runner) {
  auto options = std::make_shared<HashOptions>();
  CLI::App* sub = app.add_subcommand(
      "hash", "Print the SHA-1 or MD5 digest of each FILE (Base64, or hex with --hex)");
  add_digest_option(*sub, options->digest);
  auto* hex = sub->add_flag("--hex", options->hex,
                            "Hexadecimal digests: the same lines as sha1sum and md5sum");
  sub->add_flag("-c,--check", options->check,
                "Read digest lines from each FILE (as hash, sha1sum or md5sum write them) and "
                "check the files they name: 'NAME: OK' or 'NAME: FAILED', exit status 1 on any "
                "failure")
      ->excludes(hex);
  sub->add_option("FILE", options->inputs, "Files to digest ('-' or none: standard input)")
      ->option_text(" ");
  sub->callback([options, sub, &globals, &runner] {
    // SHA-1 is also the default, so the value of digest alone cannot show whether the option was
    // given.
    options->digest_given = sub->count("--algorithm") > 0;
    runner = [options, &globals] {
      return options->check ? run_check(*options, globals) : run_digests(*options, globals);
    };
  });
}

}  // namespace zarvo_cli
