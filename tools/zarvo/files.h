// Files as the tool uses them: outputs are written to a temporary file in
// the destination's folder and renamed into place only when complete, so a
// failed command never leaves a partial file behind; standard input and
// output ("-") pass through private temporary files where the library
// needs a path.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "secret.h"

namespace zarvo_cli {

// A failure of the tool's own file handling (not of the library).
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command line the tool cannot carry out as given.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Installs the handlers that remove temporary files when the tool is
// interrupted, and records the umask.  Called once at start.
void init_file_handling();

bool is_stdio(const std::string& path) noexcept;

// How an output file is created.
enum class Visibility {
  normal,   // 0666 less the umask, like any new file
  private_  // 0600 from the moment it exists: keys and recovered secrets
};

// A temporary file, removed when the object goes unless committed.
class TempFile {
 public:
  // Creates an empty file with mode 0600 in folder.
  TempFile(const std::string& folder, const std::string& stem);
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  const std::string& path() const noexcept { return path_; }
  int fd() const noexcept { return fd_; }

  void write(std::span<const uint8_t> bytes);
  // Sets the final mode, flushes, closes and renames the file to target.
  // An existing target is replaced only when replace is set.
  void commit(const std::string& target, mode_t mode, bool replace);
  // Copies the file to standard output and removes it.
  void copy_to_stdout();

 private:
  void remove() noexcept;

  std::string path_;
  int fd_ = -1;
  int slot_ = -1;
  bool done_ = false;
};

// Where a command's output goes.  A file is written through a temporary
// file beside it and renamed into place by commit(); standard output gets
// the bytes written at once, or, when the library needs a path, a private
// temporary file that commit() copies out.
class Output {
 public:
  Output(std::string target, Visibility visibility, bool force);

  // The path the library should write to.
  const std::string& path();
  void write(std::span<const uint8_t> bytes);
  void write(const std::string& text);
  // Moves the finished output into place.
  void commit();

 private:
  std::string target_;
  Visibility visibility_;
  bool force_;
  std::unique_ptr<TempFile> temp_;
};

// Standard input, kept in memory when it ends within memory_limit bytes,
// otherwise copied whole to a private temporary file.
struct Spooled {
  std::vector<uint8_t> memory;
  std::unique_ptr<TempFile> file;

  Spooled() = default;
  Spooled(Spooled&&) = default;
  Spooled& operator=(Spooled&&) = default;
  ~Spooled() { wipe(memory.data(), memory.size()); }
};
Spooled spool_stdin(std::size_t memory_limit);

// An input the library reads by path: a file is used where it is; standard
// input is first copied to a private temporary file.
class InputPath {
 public:
  explicit InputPath(const std::string& source);
  const std::string& path() const noexcept { return path_; }

 private:
  Spooled spool_;
  std::string path_;
};

// Reads a whole input ("-" for standard input), refusing more than limit bytes.
std::vector<uint8_t> read_input(const std::string& source, std::size_t limit);
// Reads a key or text file and trims the whitespace around the text.
std::string read_text(const std::string& source, std::size_t limit);
Secret read_secret_text(const std::string& source, std::size_t limit);

void write_stdout(std::span<const uint8_t> bytes);
void write_stdout(const std::string& text);

// Refuses raw binary output on a terminal.
void refuse_binary_on_terminal(const std::string& target);

// Size of a regular file, nullopt for anything else.
std::optional<uint64_t> regular_file_size(const std::string& path);

// "path: No such file or directory"
std::string errno_message(const std::string& what);

}  // namespace zarvo_cli
