// A progress bar on standard error for long operations: bytes done, rate
// and, where the total is known, time left.  What counts the bytes is a
// sampler, read four times a second on a thread of its own:
//  - counting(): a counter the tool advances while it streams;
//  - writing(): the size of an output file that the library writes
//    through a handle of its own, read through the tool's handle on it;
//  - reading(): the offset of the handle through which the library reads a
//    file, found among the process's descriptors.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "files.h"

namespace zarvo_cli {

class Progress {
 public:
  // Bytes done so far; nullopt while that cannot be told.
  using Sampler = std::function<std::optional<uint64_t>()>;

  static Sampler counting(const std::atomic<uint64_t>& counter);
  // The output must outlive the sampler; it is read only while the
  // library writes it.
  static Sampler writing(const Output& out);
  // skip is a descriptor the tool itself holds open on the file (-1:
  // none); the first other descriptor found on the file is followed.
  static Sampler reading(const std::string& path, int skip = -1);

  // The size of path when it is a regular file.
  static std::optional<uint64_t> regular_size(const std::string& path);

  // Constructed before the work starts.  Shows nothing unless enabled and
  // standard error is a terminal.  With a total below kThreshold nothing
  // is shown; with one, the bar appears at once, at 0 %.  Without a total
  // (a pipe) the count appears once kThreshold bytes have passed.
  Progress(const std::string& label, Sampler sampler, std::optional<uint64_t> total, bool enabled);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  // Takes the bar off the screen.
  ~Progress();

  // Called when the work is done: stops the sampling and draws the last
  // count, which is the total when the sampler can no longer tell (the
  // library has closed the file it read).
  void finish();

  static constexpr uint64_t kThreshold = 8u << 20;

 private:
  void watch(const std::stop_token& stop);
  void draw(double done);
  void stop();

  std::string label_;
  Sampler sampler_;
  std::optional<uint64_t> size_;
  std::chrono::steady_clock::time_point start_;
  bool shown_ = false;
  std::jthread watcher_;
};

}  // namespace zarvo_cli
