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

// Temporary files that exist right now, so that an interrupted command can
// remove them from its signal handler.  Slots are claimed before a file is
// created and released after it is gone; the handler only reads them.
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

std::string temp_folder() {
  const char* dir = getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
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

void read_into(const std::string& source, std::size_t limit, std::vector<uint8_t>& out) {
  if (is_stdio(source)) {
    read_all(STDIN_FILENO, out, limit, "standard input");
    return;
  }
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) throw FileError(errno_message(source));
  read_all(in.get(), out, limit, source);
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

TempFile::TempFile(const std::string& folder, const std::string& stem) {
  std::string pattern = (folder.empty() ? "." : folder) + "/." + stem + ".XXXXXX";
  // Claim a slot for the pattern's length first: mkstemp only changes the
  // six X's, and the slot is rewritten with the real name below.
  slot_ = claim_slot(pattern);
  fd_ = mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600
  if (fd_ < 0) {
    release_slot(slot_);
    throw FileError(errno_message(folder.empty() ? "." : folder));
  }
  path_ = pattern;
  if (slot_ >= 0) {
    g_used[slot_] = 0;
    std::memcpy(g_paths[slot_], path_.c_str(), path_.size() + 1);
    g_used[slot_] = 1;
  }
}

TempFile::~TempFile() { remove(); }

void TempFile::remove() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!done_ && !path_.empty()) {
    ::unlink(path_.c_str());
    done_ = true;
  }
  release_slot(slot_);
  slot_ = -1;
}

void TempFile::write(std::span<const uint8_t> bytes) { write_all(fd_, bytes, path_); }

void TempFile::commit(const std::string& target, mode_t mode, bool replace) {
  if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) throw FileError(errno_message(path_));
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw FileError(errno_message(path_));
  if (replace) {
    if (::rename(path_.c_str(), target.c_str()) != 0) throw FileError(errno_message(target));
  } else if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) !=
             0) {
    // Some file systems cannot rename without replacing; a hard link
    // refuses an existing name just as well.
    if (errno != EINVAL && errno != ENOSYS) {
      if (errno == EEXIST) throw FileError(target + ": already exists (use --force to replace it)");
      throw FileError(errno_message(target));
    }
    if (::link(path_.c_str(), target.c_str()) != 0) {
      if (errno == EEXIST) throw FileError(target + ": already exists (use --force to replace it)");
      throw FileError(errno_message(target));
    }
    ::unlink(path_.c_str());
  }
  done_ = true;
  release_slot(slot_);
  slot_ = -1;
}

void TempFile::copy_to_stdout() {
  // The library wrote through its own handle; read from the start.
  Fd in(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) throw FileError(errno_message(path_));
  uint8_t piece[65536];
  for (;;) {
    const ssize_t n = ::read(in.get(), piece, sizeof piece);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(errno_message(path_));
    }
    if (n == 0) break;
    write_stdout(std::span<const uint8_t>(piece, static_cast<std::size_t>(n)));
  }
  wipe(piece, sizeof piece);
  remove();
}

namespace {
std::string folder_of(const std::string& target) {
  const auto slash = target.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : target.substr(0, slash);
}
}  // namespace

Output::Output(std::string target, Visibility visibility, bool force)
    : target_(std::move(target)), visibility_(visibility), force_(force) {
  if (is_stdio(target_)) return;
  // Checked before any work is done; commit() refuses to replace a file
  // that appears in the meantime.
  struct stat st {};
  if (!force_ && ::lstat(target_.c_str(), &st) == 0)
    throw FileError(target_ + ": already exists (use --force to replace it)");
  temp_ = std::make_unique<TempFile>(folder_of(target_), base_name(target_));
}

const std::string& Output::path() {
  if (!temp_) temp_ = std::make_unique<TempFile>(temp_folder(), "zarvo-out");
  return temp_->path();
}

void Output::write(std::span<const uint8_t> bytes) {
  if (is_stdio(target_) && !temp_)
    write_stdout(bytes);
  else
    temp_->write(bytes);
}

void Output::write(const std::string& text) {
  write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void Output::commit() {
  if (is_stdio(target_)) {
    if (temp_) temp_->copy_to_stdout();
    return;
  }
  const mode_t mode = visibility_ == Visibility::private_ ? 0600 : (0666 & ~g_umask);
  temp_->commit(target_, mode, force_);
}

Spooled spool_stdin(std::size_t memory_limit) {
  Spooled spooled;
  for_each_piece(STDIN_FILENO, "standard input", [&](std::span<const uint8_t> bytes) {
    if (!spooled.file && spooled.memory.size() + bytes.size() <= memory_limit) {
      spooled.memory.insert(spooled.memory.end(), bytes.begin(), bytes.end());
      return;
    }
    if (!spooled.file) {
      spooled.file = std::make_unique<TempFile>(temp_folder(), "zarvo-stdin");
      spooled.file->write(spooled.memory);
      wipe(spooled.memory.data(), spooled.memory.size());
      spooled.memory.clear();
    }
    spooled.file->write(bytes);
  });
  if (!spooled.file && memory_limit == 0) {
    // An empty input still needs a file when a path is asked for.
    spooled.file = std::make_unique<TempFile>(temp_folder(), "zarvo-stdin");
  }
  return spooled;
}

InputPath::InputPath(const std::string& source) {
  if (!is_stdio(source)) {
    // Checked here for a clear message; the library would only say that a
    // file cannot be opened.
    Fd probe(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (probe.get() < 0) throw FileError(errno_message(source));
    path_ = source;
    return;
  }
  spool_ = spool_stdin(0);
  path_ = spool_.file->path();
}

std::vector<uint8_t> read_input(const std::string& source, std::size_t limit) {
  std::vector<uint8_t> out;
  read_into(source, limit, out);
  return out;
}

std::string read_text(const std::string& source, std::size_t limit) {
  std::vector<uint8_t> bytes = read_input(source, limit);
  return trimmed(bytes);
}

Secret read_secret_text(const std::string& source, std::size_t limit) {
  // Reserved up front, so that no reallocation leaves a copy behind.
  std::vector<uint8_t> bytes;
  bytes.reserve(limit);
  struct Wiper {
    std::vector<uint8_t>& b;
    ~Wiper() { wipe(b.data(), b.size()); }
  } wiper{bytes};
  read_into(source, limit, bytes);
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

std::optional<uint64_t> regular_file_size(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

}  // namespace zarvo_cli
