/*
 * Keeps one status line on standard error up to date from byte counts sampled on a background
 * thread. The constructor starts the thread, which sleeps, samples and redraws until stop() joins
 * it; finish() then draws a last count and the destructor erases the line. No lock guards the
 * fields: draw() runs before the thread starts, on it, or after it is joined, so that order must
 * hold.
 */
#include "progress.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace zarvo_cli {
namespace {

// Divides by 1024 until the number fits its unit, stopping at TiB: 1536 gives "1.5 KiB", padded to
// 11 characters.
std::string human_bytes(double n) {
  static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  while (n >= 1024.0 && unit < 4) {
    n /= 1024.0;
    ++unit;
  }
  // Fixed width, so that the bar does not move as the numbers change.
  char text[32];
  snprintf(text, sizeof text, unit == 0 ? "%7.0f %-3s" : "%7.1f %-3s", n, units[unit]);
  return text;
}

// Rounds to the nearest second before splitting, so 59.6 gives "1:00" and 3725 gives "1:02:05".
std::string clock_text(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  char text[32];
  if (s >= 3600)
    snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  return text;
}

int terminal_width() {
  winsize ws{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 20) return ws.ws_col;
  return 80;
}

// The offset of the open descriptor on the given file, or -1 when none is
// open.  Only this process's descriptors are looked at.
off_t offset_of(dev_t device, ino_t inode, int skip, int& cached_fd) {
  auto matches = [&](int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && st.st_dev == device && st.st_ino == inode;
  };
  // The cached number is checked against device and inode again, since the descriptor may have
  // been closed and its number reused. Seeking by 0 from the current position reads the offset
  // without moving it.
  if (cached_fd >= 0 && matches(cached_fd)) return lseek(cached_fd, 0, SEEK_CUR);
  cached_fd = -1;
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  const int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long fd = strtol(entry->d_name, &end, 10);
    // Passes over "." and "..", the descriptor of this directory scan, the caller's own handle and
    // the three standard streams.
    if (end == entry->d_name || *end != '\0' || fd == own || fd == skip || fd <= STDERR_FILENO)
      continue;
    if (matches(static_cast<int>(fd))) {
      cached_fd = static_cast<int>(fd);
      break;
    }
  }
  closedir(dir);
  return cached_fd >= 0 ? lseek(cached_fd, 0, SEEK_CUR) : -1;
}

}  // namespace

Progress::Sampler Progress::counting(const std::atomic<uint64_t>& counter) {
  // The counter is held by reference and must outlive the sampler. Relaxed order is enough because
  // the count publishes no other data.
  return
      [&counter]() -> std::optional<uint64_t> { return counter.load(std::memory_order_relaxed); };
}

Progress::Sampler Progress::writing(const Output& out) {
  return [&out]() -> std::optional<uint64_t> { return out.size(); };
}

Progress::Sampler Progress::reading(const std::string& path, int skip) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return [] { return std::optional<uint64_t>(); };
  const dev_t device = st.st_dev;
  const ino_t inode = st.st_ino;
  // The descriptor found last time, tried first: only the sampling thread
  // calls the sampler.
  auto cached = std::make_shared<int>(-1);
  // The shared pointer lets every copy of the sampler use the same cached descriptor.
  return [device, inode, skip, cached]() -> std::optional<uint64_t> {
    const off_t offset = offset_of(device, inode, skip, *cached);
    if (offset < 0) return std::nullopt;
    return static_cast<uint64_t>(offset);
  };
}

std::optional<uint64_t> Progress::regular_size(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

Progress::Progress(const std::string& label, Sampler sampler, std::optional<uint64_t> total,
                   bool enabled)
    : label_(label), sampler_(std::move(sampler)), size_(total) {
  // Returning early leaves watcher_ unjoinable, which turns finish() and stop() into no-ops.
  if (!enabled || !isatty(STDERR_FILENO)) return;
  if (size_ && *size_ < kThreshold) return;
  start_ = std::chrono::steady_clock::now();
  // A bar with a total shows at once: nothing is done yet.
  if (size_) draw(0);
  watcher_ = std::jthread([this](std::stop_token stop) { watch(stop); });
}

Progress::~Progress() {
  // The thread must be gone before the erase, or it could draw the line again.
  stop();
  if (!shown_) return;
  fputs("\r\033[K", stderr);  // the bar goes when the work is done
  fflush(stderr);
}

void Progress::stop() {
  if (!watcher_.joinable()) return;
  watcher_.request_stop();
  watcher_.join();
}

void Progress::finish() {
  // Tested before stop(), which leaves the thread unjoinable; a second call therefore draws
  // nothing.
  if (!watcher_.joinable()) return;
  stop();
  std::optional<uint64_t> done = sampler_();
  if (!done && size_) done = size_;
  if (!done || (!size_ && *done < kThreshold)) return;
  draw(static_cast<double>(*done));
}

void Progress::watch(const std::stop_token& stop) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  while (!stop.stop_requested()) {
    // The predicate is always false, so the wait ends only after 250 ms or at once on a stop
    // request. The mutex is there for the wait alone.
    wake.wait_for(lock, stop, std::chrono::milliseconds(250), [] { return false; });
    if (stop.stop_requested()) break;
    const std::optional<uint64_t> done = sampler_();
    if (!done || (!size_ && *done < kThreshold)) continue;
    draw(static_cast<double>(*done));
  }
}

void Progress::draw(double done) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // The average since the start, not the current speed; at the first draw it is 0, and the time
  // left shows as "--:--".
  const double rate = seconds > 0 ? done / seconds : 0;
  std::string line;
  if (size_) {
    const double total = static_cast<double>(*size_);
    const double fraction = total > 0 ? (done > total ? 1.0 : done / total) : 1.0;
    std::string tail =
        "  " + human_bytes(done) + " / " + human_bytes(total) + "  " + human_bytes(rate) + "/s";
    tail += "  " + (rate > 0 ? clock_text((total - done) / rate) : std::string("--:--")) + " left";
    char percent[8];
    snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(fraction * 100));
    // One column stays free at the right edge; the 9 covers the percentage, spaces and brackets.
    // With 80 columns, a 7-letter label and a 53-character tail, room is 80 - 1 - 60 - 9 = 10,
    // just enough for a bar.
    const int room = terminal_width() - 1 - static_cast<int>(label_.size() + tail.size()) - 9;
    std::string bar;
    if (room >= 10) {
      const int width = room > 40 ? 40 : room;
      const int filled = static_cast<int>(fraction * width);
      bar = " [" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(width - filled), '.') + "]";
    }
    line = label_ + " " + percent + bar + tail;
  } else {
    // A pipe: no total, so no bar and no time left.
    line = label_ + "  " + human_bytes(done) + "  " + human_bytes(rate) + "/s";
  }
  fprintf(stderr, "\r\033[K%s", line.c_str());
  fflush(stderr);
  shown_ = true;
}

}  // namespace zarvo_cli
