// CollectorSession: one export call's use of the library's entropy
// collector.  start() starts it and stop() stops it, each at most once; the
// destructor stops it if the call did not, so a failure stops it after the
// call's other stack objects are gone when the session is declared first.
// A start that itself fails still counts as started and is stopped.
#pragma once

#include "cryptolib/tyarrow.h"

namespace zarvo {

class CollectorSession {
 public:
  CollectorSession() noexcept = default;
  ~CollectorSession() { stop(); }
  CollectorSession(const CollectorSession&) = delete;
  CollectorSession& operator=(const CollectorSession&) = delete;

  void start() {
    if (started_) return;
    started_ = true;
    TYarrow::LanzarRecolectorEntropia();
  }

  void stop() noexcept {
    if (!started_) return;
    started_ = false;
    TYarrow::DetenerRecolectorEntropia();
  }

 private:
  bool started_ = false;
};

}  // namespace zarvo
