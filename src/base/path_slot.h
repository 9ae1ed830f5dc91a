// PathSlot: where an engine that chooses a path at run time keeps the path
// forced on it (ForcedPath, forced_path.h), or none for the automatic
// choice.  Read and set without a lock; constant-initialised, so code that
// runs before the engine's own static initialisers sees no path forced.
#pragma once

#include <atomic>
#include <optional>

namespace zarvo {

template <class Path>
class PathSlot {
 public:
  // The forced path, or std::nullopt for the automatic choice.
  std::optional<Path> get() const noexcept {
    const int f = value_.load(std::memory_order_relaxed);
    if (f < 0) return std::nullopt;
    return static_cast<Path>(f);
  }

  // Forces path (std::nullopt: the automatic choice again), unchecked.
  void set(std::optional<Path> path) noexcept {
    value_.store(path ? static_cast<int>(*path) : -1, std::memory_order_relaxed);
  }

  // set(path) where the path is available (or std::nullopt); false, and
  // nothing changed, where it is not.
  bool set_if(std::optional<Path> path, bool (*available)(Path) noexcept) noexcept {
    if (path && !available(*path)) return false;
    set(path);
    return true;
  }

 private:
  std::atomic<int> value_{-1};
};

}  // namespace zarvo
