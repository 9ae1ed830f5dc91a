// Streams that fail on plan, for the fault tests (see file_faults.h).  They
// are glibc cookie streams over a plain descriptor, so the standard
// library's own buffering, end-of-file and error indicators behave exactly
// as over a real file.
#include "frame/file_faults.h"

#if defined(ZARVO_FAULT_INJECTION) && defined(__GLIBC__)
// The hooks over glibc's cookie streams.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace zarvo::fault {
namespace {

constexpr int64_t kNever = -1;

std::atomic<int64_t> read_limit{kNever};
std::atomic<int64_t> write_limit{kNever};
std::atomic<bool> close_fails{false};
std::atomic<unsigned long> injected{0};

struct Cookie {
  int fd;
  int64_t limit;  // bytes that may still pass, kNever for no limit
  bool close_fails;
};

// A read past the limit fails once nothing more may pass; a short read
// before it is an ordinary short read.
ssize_t cookie_read(void* p, char* buf, std::size_t size) {
  auto& c = *static_cast<Cookie*>(p);
  if (c.limit == 0) {
    ++injected;
    errno = EIO;
    return -1;
  }
  if (c.limit != kNever && static_cast<uint64_t>(c.limit) < size)
    size = static_cast<std::size_t>(c.limit);
  const ssize_t n = ::read(c.fd, buf, size);
  if (n > 0 && c.limit != kNever) c.limit -= n;
  return n;
}

// A write that crosses the limit puts the bytes up to it in the file and
// comes back short, as a full device does.  (A cookie's write reports an
// error by writing fewer bytes than asked, never by a negative count.)
ssize_t cookie_write(void* p, const char* buf, std::size_t size) {
  auto& c = *static_cast<Cookie*>(p);
  const bool cut = c.limit != kNever && static_cast<uint64_t>(c.limit) < size;
  const std::size_t allowed = cut ? static_cast<std::size_t>(c.limit) : size;
  std::size_t done = 0;
  while (done < allowed) {
    const ssize_t n = ::write(c.fd, buf + done, allowed - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (c.limit != kNever) c.limit -= static_cast<int64_t>(done);
  if (cut) {
    ++injected;
    errno = ENOSPC;
  }
  return static_cast<ssize_t>(done);
}

int cookie_seek(void* p, off64_t* offset, int whence) {
  auto& c = *static_cast<Cookie*>(p);
  const off64_t at = ::lseek64(c.fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int cookie_close(void* p) {
  auto* c = static_cast<Cookie*>(p);
  int result = ::close(c->fd);
  if (c->close_fails) {
    ++injected;
    errno = EIO;
    result = -1;
  }
  delete c;
  return result;
}

}  // namespace

void fail_reads_after(uint64_t bytes) noexcept { read_limit = static_cast<int64_t>(bytes); }
void fail_writes_after(uint64_t bytes) noexcept { write_limit = static_cast<int64_t>(bytes); }
void fail_close() noexcept { close_fails = true; }

void clear_file_faults() noexcept {
  read_limit = kNever;
  write_limit = kNever;
  close_fails = false;
  injected = 0;
}

unsigned long file_faults_injected() noexcept { return injected; }

namespace {

// Whether a stream opened now with mode would carry a fault.
bool armed(const char* mode) noexcept {
  const bool writing = mode[0] == 'w';
  return (writing ? write_limit.load() : read_limit.load()) != kNever ||
         (writing && close_fails.load());
}

}  // namespace

std::FILE* open_descriptor(int fd, const char* mode) noexcept {
  if (!armed(mode)) return ::fdopen(fd, mode);
  const bool writing = mode[0] == 'w';
  const int64_t limit = writing ? write_limit.load() : read_limit.load();
  auto* cookie = new (std::nothrow) Cookie{fd, limit, writing && close_fails.load()};
  if (cookie == nullptr) return nullptr;
  const cookie_io_functions_t io{cookie_read, cookie_write, cookie_seek, cookie_close};
  std::FILE* f = fopencookie(cookie, mode, io);
  if (f == nullptr) delete cookie;
  return f;
}

std::FILE* open_file(const char* path, const char* mode) noexcept {
  if (!armed(mode)) return std::fopen(path, mode);
  const int flags = mode[0] == 'w' ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
  const int fd = ::open(path, flags | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = open_descriptor(fd, mode);
  if (f == nullptr) ::close(fd);
  return f;
}

}  // namespace zarvo::fault

#elif defined(ZARVO_FAULT_INJECTION)
// Elsewhere the hooks arm nothing and files open as usual.
namespace zarvo::fault {
void fail_reads_after(uint64_t) noexcept {}
void fail_writes_after(uint64_t) noexcept {}
void fail_close() noexcept {}
void clear_file_faults() noexcept {}
unsigned long file_faults_injected() noexcept { return 0; }
std::FILE* open_file(const char* path, const char* mode) noexcept { return std::fopen(path, mode); }
std::FILE* open_descriptor(int fd, const char* mode) noexcept {
#if defined(_WIN32)
  return _fdopen(fd, mode);
#else
  return fdopen(fd, mode);
#endif
}
}  // namespace zarvo::fault
#endif
