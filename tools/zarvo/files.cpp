#include "files.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <span>

namespace zarvo_cli {
namespace {

mode_t g_umask = 022;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Named temporary files that exist right now, so that an interrupted
// command can remove them from its signal handler.  Slots are claimed
// before a file is created and released after it is gone or renamed; the
// handler only reads them.
constexpr int kSlots = 8;
char g_paths[kSlots][PATH_MAX];
volatile sig_atomic_t g_used[kSlots];

int claim_slot(const std::string& path) noexcept {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i] == 0) {
      std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
      g_used[i] = 1;
      return i;
    }
  }
  return -1;
}

void rewrite_slot(int slot, const std::string& path) noexcept {
  if (slot < 0) return;
  g_used[slot] = 0;
  std::memcpy(g_paths[slot], path.c_str(), path.size() + 1);
  g_used[slot] = 1;
}

void release_slot(int slot) noexcept {
  if (slot >= 0) g_used[slot] = 0;
}

extern "C" void remove_temporaries(int signal_number) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i] != 0) unlink(g_paths[i]);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folder_of(const std::string& target) {
  const auto slash = target.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : target.substr(0, slash);
}

// The name a chain of symbolic links ends at; target itself when it is no
// link.  The last name need not exist (a dangling link).
std::string follow_links(const std::string& target) {
  std::string path = target;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    if (hops == 40) {
      errno = ELOOP;
      throw FileError(errno_message(target));
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) throw FileError(errno_message(target));
    link.resize(static_cast<std::size_t>(n));
    path = link.starts_with('/') ? link : folder_of(path) + "/" + link;
  }
}

// Reads fd to its end in pieces, handing each to take.  The piece buffer is
// wiped on the way out: it may have held a secret.
template <typename Take>
void for_each_piece(int fd, const std::string& what, Take take) {
  uint8_t piece[65536];
  struct Wiper {
    uint8_t* p;
    ~Wiper() { wipe(p, sizeof piece); }
  } wiper{piece};
  for (;;) {
    const ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(errno_message(what));
    }
    if (n == 0) return;
    take(std::span<const uint8_t>(piece, static_cast<std::size_t>(n)));
  }
}

// Reads fd to its end into out, refusing more than limit bytes.
void read_all(int fd, std::vector<uint8_t>& out, std::size_t limit, const std::string& what) {
  for_each_piece(fd, what, [&](std::span<const uint8_t> bytes) {
    if (out.size() + bytes.size() > limit)
      throw FileError(what + ": input longer than " + std::to_string(limit) + " bytes");
    out.insert(out.end(), bytes.begin(), bytes.end());
  });
}

// shown names the source in messages; empty: its path.
void read_into(const std::string& source, std::size_t limit, std::vector<uint8_t>& out,
               const std::string& shown) {
  if (is_stdio(source)) {
    read_all(STDIN_FILENO, out, limit, shown.empty() ? "standard input" : shown);
    return;
  }
  const std::string& what = shown.empty() ? source : shown;
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) throw FileError(errno_message(what));
  read_all(in.get(), out, limit, what);
}

std::string trimmed(const std::vector<uint8_t>& bytes) {
  std::size_t begin = 0;
  std::size_t end = bytes.size();
  auto space = [](uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (begin < end && space(bytes[begin])) ++begin;
  while (end > begin && space(bytes[end - 1])) --end;
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                     bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

std::string exists_message(const std::string& given) {
  return given + ": already exists (use --force to replace it)";
}

// A fresh hidden name in folder for stem; the caller creates or links it.
std::string hidden_name(const std::string& folder, const std::string& stem) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char noise[6];
  if (::getentropy(noise, sizeof noise) != 0) throw FileError(errno_message("getentropy"));
  std::string name = folder + "/." + stem + ".";
  for (unsigned char c : noise) name += letters[c % (sizeof letters - 1)];
  return name;
}

}  // namespace

void init_file_handling() {
  g_umask = ::umask(0);
  ::umask(g_umask);
  struct sigaction action {};
  action.sa_handler = remove_temporaries;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaction(s, &action, nullptr);
}

bool is_stdio(const std::string& path) noexcept { return path == "-"; }

std::string errno_message(const std::string& what) { return what + ": " + strerror(errno); }

NewFile::NewFile(const std::string& folder, const std::string& stem, const std::string& shown)
    : folder_(folder.empty() ? "." : folder), stem_(stem), shown_(shown) {
  // A file without a name, reachable by the library through /proc.
  fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd_ >= 0) {
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    if (::access(path_.c_str(), F_OK) == 0) return;
    ::close(fd_);  // no /proc: the library could not reach it
    fd_ = -1;
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    throw FileError(errno_message(folder_));
  }
  // The file system cannot make one: a hidden file with a name.
  std::string pattern = folder_ + "/." + stem_ + ".XXXXXX";
  // Claim a slot for the pattern's length first: mkostemp only changes the
  // six X's, and the slot is rewritten with the real name below.
  slot_ = claim_slot(pattern);
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600
  if (fd_ < 0) {
    release_slot(slot_);
    slot_ = -1;
    throw FileError(errno_message(folder_));
  }
  path_ = pattern;
  named_ = true;
  rewrite_slot(slot_, path_);
}

NewFile::~NewFile() { remove(); }

void NewFile::remove() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (named_ && !done_) ::unlink(path_.c_str());
  done_ = true;
  release_slot(slot_);
  slot_ = -1;
}

// Messages name the file as the user gave it, never its /proc path.
void NewFile::write(std::span<const uint8_t> bytes) { write_all(fd_, bytes, shown_); }

uint64_t NewFile::size() const noexcept {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

int NewFile::probe_write() noexcept {
  static const uint8_t zero = 0;
  if (fd_ < 0) return EBADF;
  const ssize_t n = ::pwrite(fd_, &zero, 1, static_cast<off_t>(size()));
  return n == 1 ? 0 : (n < 0 ? errno : EIO);
}

void NewFile::commit(const std::string& target, mode_t mode, bool replace) {
  const std::string& shown = shown_;
  if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) throw FileError(errno_message(shown));
  if (!named_) {
    // linkat through /proc gives the file its name and refuses an
    // existing one.  To replace a file it is first linked under a hidden
    // name and renamed over the target.
    if (::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno != EEXIST) throw FileError(errno_message(shown));
      if (!replace) throw FileError(exists_message(shown));
      for (;;) {
        std::string hidden = hidden_name(folder_, stem_);
        slot_ = claim_slot(hidden);
        if (::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          path_ = hidden;
          named_ = true;
          break;
        }
        const int failure = errno;
        release_slot(slot_);
        slot_ = -1;
        if (failure != EEXIST) {
          errno = failure;
          throw FileError(errno_message(shown));
        }
      }
    } else {
      done_ = true;
    }
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw FileError(errno_message(shown));
  if (done_) return;
  if (replace) {
    if (::rename(path_.c_str(), target.c_str()) != 0) throw FileError(errno_message(shown));
  } else if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) !=
             0) {
    // Some file systems cannot rename without replacing; a hard link
    // refuses an existing name just as well.
    if (errno != EINVAL && errno != ENOSYS) {
      if (errno == EEXIST) throw FileError(exists_message(shown));
      throw FileError(errno_message(shown));
    }
    if (::link(path_.c_str(), target.c_str()) != 0) {
      if (errno == EEXIST) throw FileError(exists_message(shown));
      throw FileError(errno_message(shown));
    }
    ::unlink(path_.c_str());
  }
  done_ = true;
  release_slot(slot_);
  slot_ = -1;
}

Output::Output(std::string target, Visibility visibility, bool force)
    : given_(std::move(target)), visibility_(visibility), force_(force) {
  if (is_stdio(given_)) return;
  target_ = follow_links(given_);
  struct stat st {};
  if (::stat(target_.c_str(), &st) != 0) {
    if (errno != ENOENT) throw FileError(errno_message(given_));
  } else if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    throw FileError(errno_message(given_));
  } else if (!S_ISREG(st.st_mode)) {
    // A device or a FIFO takes the bytes as they come; replacing it would
    // turn it into a regular file.  Opening a FIFO waits for its reader.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw FileError(errno_message(given_));
    struct stat opened {};
    if (::fstat(fd_, &opened) != 0 || S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      throw FileError(given_ + ": changed while it was being opened");
    }
    return;
  } else if (!force_) {
    // Checked before any work is done; commit() refuses to replace a file
    // that appears in the meantime.
    throw FileError(exists_message(given_));
  }
  file_ = std::make_unique<NewFile>(folder_of(target_), base_name(target_), given_);
}

Output::~Output() {
  if (fd_ >= 0) ::close(fd_);
}

const std::string& Output::path() const {
  if (!file_) throw std::logic_error("a streamed output has no path");
  return file_->path();
}

void Output::write(std::span<const uint8_t> bytes) {
  if (file_)
    file_->write(bytes);
  else if (fd_ >= 0)
    write_all(fd_, bytes, given_);
  else
    write_stdout(bytes);
}

void Output::write(const std::string& text) {
  write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

uint64_t Output::size() const noexcept { return file_ ? file_->size() : 0; }

int Output::probe_write() noexcept { return file_ ? file_->probe_write() : 0; }

void Output::commit() {
  if (fd_ >= 0) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw FileError(errno_message(given_));
    return;
  }
  if (!file_) return;
  const mode_t mode = visibility_ == Visibility::private_ ? 0600 : (0666 & ~g_umask);
  file_->commit(target_, mode, force_);
}

Input::Input(const std::string& source) {
  if (is_stdio(source)) {
    fd_ = STDIN_FILENO;
    name_ = "standard input";
  } else {
    fd_ = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw FileError(errno_message(source));
    own_ = true;
    name_ = source;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    const std::string message = errno_message(name_);
    if (own_) ::close(fd_);
    throw FileError(message);
  }
  if (S_ISDIR(st.st_mode)) {
    if (own_) ::close(fd_);
    errno = EISDIR;
    throw FileError(errno_message(name_));
  }
  if (S_ISREG(st.st_mode)) {
    // Standard input may have been read from already: what is left counts.
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    start_ = at > 0 && at <= st.st_size ? static_cast<uint64_t>(at) : 0;
    size_ = static_cast<uint64_t>(st.st_size) - start_;
  }
}

Input::~Input() {
  if (own_) ::close(fd_);
}

std::size_t read_full(int fd, std::span<uint8_t> out, const std::string& what) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(errno_message(what));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void write_all(int fd, std::span<const uint8_t> bytes, const std::string& what) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(errno_message(what));
    }
    done += static_cast<std::size_t>(n);
  }
}

std::vector<uint8_t> read_input(const std::string& source, std::size_t limit) {
  std::vector<uint8_t> out;
  read_into(source, limit, out, "");
  return out;
}

std::string read_text(const std::string& source, std::size_t limit) {
  std::vector<uint8_t> bytes = read_input(source, limit);
  return trimmed(bytes);
}

Secret read_secret_text(const std::string& source, std::size_t limit, const std::string& shown) {
  // Reserved up front, so that no reallocation leaves a copy behind.
  std::vector<uint8_t> bytes;
  bytes.reserve(limit);
  struct Wiper {
    std::vector<uint8_t>& b;
    ~Wiper() { wipe(b.data(), b.size()); }
  } wiper{bytes};
  read_into(source, limit, bytes, shown);
  return Secret(trimmed(bytes));
}

void write_stdout(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
      std::fflush(stdout) != 0)
    throw FileError(errno_message("standard output"));
}

void write_stdout(const std::string& text) {
  write_stdout(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void refuse_binary_on_terminal(const std::string& target) {
  if (is_stdio(target) && ::isatty(STDOUT_FILENO))
    throw UsageError("refusing to write binary data to a terminal (use -o FILE)");
}

void refuse_input_as_output(const std::string& input, const std::string& output) {
  // stat and fstat open nothing: a FIFO is looked at without waiting.
  auto identify = [](const std::string& name, int stdio_fd, struct stat& st) {
    return is_stdio(name) ? ::fstat(stdio_fd, &st) == 0 : ::stat(name.c_str(), &st) == 0;
  };
  struct stat in {};
  struct stat out {};
  if (!identify(input, STDIN_FILENO, in) || !identify(output, STDOUT_FILENO, out)) return;
  if (in.st_dev != out.st_dev || in.st_ino != out.st_ino) return;
  if (!S_ISFIFO(in.st_mode) && !S_ISBLK(in.st_mode)) return;
  const std::string kind = S_ISFIFO(in.st_mode) ? "a FIFO" : "a device";
  const std::string in_name = is_stdio(input) ? "standard input" : input;
  const std::string out_name = is_stdio(output) ? "standard output" : output;
  std::string message = in_name + ": " + kind + " cannot be both the input and the output";
  if (out_name != in_name) message += " (" + out_name + " is the same file)";
  throw UsageError(message);
}

}  // namespace zarvo_cli
