// Text that must not outlive its use: key texts and recovered secrets are
// wiped from memory when they go.
#pragma once

#include <string>

namespace zarvo_cli {

void wipe(void* data, std::size_t size) noexcept;

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string text) : text_(std::move(text)) {}
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  Secret(Secret&& other) noexcept : text_(std::move(other.text_)) { other.clear(); }
  Secret& operator=(Secret&& other) noexcept {
    if (this != &other) {
      clear();
      text_ = std::move(other.text_);
      other.clear();
    }
    return *this;
  }
  ~Secret() { clear(); }

  const std::string& text() const noexcept { return text_; }
  std::string& text() noexcept { return text_; }
  const char* c_str() const noexcept { return text_.c_str(); }

  void clear() noexcept {
    wipe(text_.data(), text_.size());
    text_.clear();
  }

 private:
  std::string text_;
};

}  // namespace zarvo_cli
