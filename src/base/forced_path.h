// ForcedPath: an engine's path forced for one scope, for tests and
// benchmarks.  Each engine that chooses a path at run time (the Montgomery
// engine, the random streams' AES) has a force function taking the path,
// or std::nullopt for the automatic choice again, and returning false,
// changing nothing, when the path is not available; it names this template
// over its Path and that function.
#pragma once

#include <optional>

namespace zarvo {

template <class Path, bool (*Force)(std::optional<Path>) noexcept>
class ForcedPath {
 public:
  explicit ForcedPath(Path path) noexcept : ok_(Force(path)) {}
  ~ForcedPath() { Force(std::nullopt); }
  ForcedPath(const ForcedPath&) = delete;
  ForcedPath& operator=(const ForcedPath&) = delete;

  // Whether the path was available, and so is the one taken.
  bool ok() const noexcept { return ok_; }

 private:
  bool ok_;
};

}  // namespace zarvo
