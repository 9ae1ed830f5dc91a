// A progress bar on standard error for long file operations.  The library
// reads the file through its own handle, so a watcher thread finds that
// handle among the process's descriptors and reports how far into the file
// it has got: bytes done, rate and time left.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <thread>

namespace zarvo_cli {

class Progress {
 public:
  // Shows nothing unless enabled, standard error is a terminal and the
  // file is a regular file of at least kThreshold bytes.
  Progress(const std::string& label, const std::string& input, bool enabled);
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress();

  static constexpr uint64_t kThreshold = 8u << 20;

 private:
  void watch(const std::stop_token& stop);

  std::string label_;
  uint64_t size_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::jthread watcher_;
};

}  // namespace zarvo_cli
