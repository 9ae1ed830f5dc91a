// A progress bar on standard error for long operations: bytes done, rate
// and, where the total is known, time left.  Two sources of the count:
//  - a file the library reads through its own handle: a watcher thread
//    finds that handle among the process's descriptors and reads its
//    offset;
//  - a counter the tool itself advances while it streams.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace zarvo_cli {

class Progress {
 public:
  // Shows nothing unless enabled, standard error is a terminal and the
  // file is a regular file of at least kThreshold bytes.
  Progress(const std::string& label, const std::string& input, bool enabled);
  // Counts through counter.  With a total below kThreshold nothing is
  // shown; without one (a pipe) the bar appears once kThreshold bytes have
  // passed.
  Progress(const std::string& label, const std::atomic<uint64_t>& counter,
           std::optional<uint64_t> total, bool enabled);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();

  static constexpr uint64_t kThreshold = 8u << 20;

 private:
  void watch(const std::stop_token& stop);
  // Bytes done so far, or -1 when not known yet.
  double position(int& cached_fd) const;

  std::string label_;
  std::optional<uint64_t> size_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  const std::atomic<uint64_t>* counter_ = nullptr;
  bool shown_ = false;
  std::jthread watcher_;
};

}  // namespace zarvo_cli
