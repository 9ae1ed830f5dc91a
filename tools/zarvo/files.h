// Files as the tool uses them.  A new or replaced regular file is written
// without a name in the destination's folder and given its name only when
// complete, so a failed or killed command never leaves a partial file
// behind.  Standard input and output ("-"), devices and FIFOs are read and
// written as streams: nothing passes through a file the user did not name.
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

// Installs the handlers that remove named temporary files when the tool is
// interrupted, and records the umask.  Called once at start.
void init_file_handling();

bool is_stdio(const std::string& path) noexcept;

// How an output file is created.
enum class Visibility {
  normal,   // 0666 less the umask, like any new file
  private_  // 0600 from the moment it exists: keys, recovered secrets, and
            // the files encrypt and decrypt write
};

// A regular file being written in a folder, not yet under its final name.
// On Linux it has no name at all (O_TMPFILE) until commit() links it into
// place, so not even kill -9 leaves anything behind.  Where the file system
// cannot do that, it is a hidden ".NAME.XXXXXX" that a signal handler
// removes on SIGINT, SIGTERM, SIGHUP and SIGPIPE.  Removed when the object
// goes unless committed.
class NewFile {
 public:
  // Creates an empty file with mode 0600 in folder; stem names the hidden
  // file where one is needed, and messages about the file name it shown.
  NewFile(const std::string& folder, const std::string& stem, const std::string& shown);
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile();

  // A path through which the library can open the file for writing.
  const std::string& path() const noexcept { return path_; }
  bool named() const noexcept { return named_; }

  void write(std::span<const uint8_t> bytes);
  // The bytes the file holds so far, whoever wrote them.
  uint64_t size() const noexcept;
  // Tries to add one byte at the file's end, as a write that failed would
  // have: 0 when that works, else the errno that stops it.  Only for a file
  // that will not be committed.
  int probe_write() noexcept;
  // Sets the final mode, flushes, closes and gives the file the name
  // target.  An existing target is replaced only when replace is set.
  void commit(const std::string& target, mode_t mode, bool replace);

 private:
  void remove() noexcept;

  std::string folder_;
  std::string stem_;
  std::string shown_;
  std::string path_;
  int fd_ = -1;
  int slot_ = -1;
  bool named_ = false;
  bool done_ = false;
};

// Where a command's output goes:
//  - "-": standard output, written as it comes;
//  - an existing file that is not a regular file (a character or block
//    device, a FIFO): opened and written directly, without --force, and
//    never replaced;
//  - a symbolic link: followed, and the file it names is the output (the
//    link stays a link); a dangling link's file is created;
//  - otherwise a regular file, new or (with --force) replaced: a NewFile
//    in its folder, moved into place by commit().
class Output {
 public:
  Output(std::string target, Visibility visibility, bool force);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();

  // True when the bytes go straight to standard output, a device or a
  // FIFO: there is no file the library could write by path.
  bool streamed() const noexcept { return !file_; }
  // The path the library should write to; only when !streamed().
  const std::string& path() const;
  void write(std::span<const uint8_t> bytes);
  void write(const std::string& text);
  // The bytes written so far to a file output; 0 when streamed.
  uint64_t size() const noexcept;
  // NewFile::probe_write for a file output; 0 when streamed.
  int probe_write() noexcept;
  // The name on the command line, for messages.
  const std::string& name() const noexcept { return given_; }
  // Moves the finished output into place.
  void commit();

 private:
  std::string given_;   // the name on the command line, for messages
  std::string target_;  // the name after following links
  Visibility visibility_;
  bool force_;
  int fd_ = -1;  // a device or FIFO written directly
  std::unique_ptr<NewFile> file_;
};

// An input file opened for reading ("-": standard input, not reopened).
class Input {
 public:
  explicit Input(const std::string& source);
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input();

  int fd() const noexcept { return fd_; }
  // The name for messages: the path, or "standard input".
  const std::string& name() const noexcept { return name_; }
  // The bytes a regular file holds from where reading starts, nullopt for
  // a pipe, device or terminal.
  std::optional<uint64_t> regular_size() const noexcept { return size_; }
  // Where reading starts: 0, except for standard input already read from.
  uint64_t start() const noexcept { return start_; }

 private:
  int fd_ = -1;
  uint64_t start_ = 0;
  bool own_ = false;
  std::string name_;
  std::optional<uint64_t> size_;
};

// Reads up to out.size() bytes, fewer only at the end of the input.
std::size_t read_full(int fd, std::span<uint8_t> out, const std::string& what);
void write_all(int fd, std::span<const uint8_t> bytes, const std::string& what);

// Reads a whole input ("-" for standard input), refusing more than limit bytes.
std::vector<uint8_t> read_input(const std::string& source, std::size_t limit);
// Reads a key or text file and trims the whitespace around the text.
std::string read_text(const std::string& source, std::size_t limit);
// Messages name the source as shown, when given, instead of by its path:
// the path may be a key typed where a file name belongs.
Secret read_secret_text(const std::string& source, std::size_t limit,
                        const std::string& shown = "");

void write_stdout(std::span<const uint8_t> bytes);
void write_stdout(const std::string& text);

// Refuses raw binary output on a terminal.
void refuse_binary_on_terminal(const std::string& target);

// Refuses, before either is opened, an input and an output ("-": standard
// input, standard output) that are one FIFO or one block device, by any
// names.  Opening a FIFO waits for its other end, so a command that is
// both ends would wait for itself forever; a device would be overwritten
// as it is read.  A regular file may be both (the output replaces it only
// when complete), and so may a character device such as /dev/null.
void refuse_input_as_output(const std::string& input, const std::string& output);

// "path: No such file or directory"
std::string errno_message(const std::string& what);

}  // namespace zarvo_cli
