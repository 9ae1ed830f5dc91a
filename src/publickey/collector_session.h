// CollectorSession: one start of the library's entropy collector and its
// matching stop, for an export that runs the collector around its work.
//
// The collector is reference-counted, and a start that fails may already
// have counted itself, so the stop is made even then: a failing start
// raises its code only after the matching stop.  Otherwise the destructor
// stops the collector, on the success and on every failure path.
#pragma once

#include "cryptolib/tyarrow.h"

namespace zarvo::publickey {

class CollectorSession {
 public:
  CollectorSession() {
    try {
      TYarrow::LanzarRecolectorEntropia();
    } catch (...) {
      TYarrow::DetenerRecolectorEntropia();
      throw;
    }
  }
  ~CollectorSession() { TYarrow::DetenerRecolectorEntropia(); }

  CollectorSession(const CollectorSession&) = delete;
  CollectorSession& operator=(const CollectorSession&) = delete;
};

}  // namespace zarvo::publickey
