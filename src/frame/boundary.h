// The call protocol shared by every export.
//
//   1. A null error pointer: return the failure result at once.
//   2. Store 0 (not for the two Base64 exports, which keep the caller's value).
//   3. Run the argument checks; a failed check stores 3 and returns.
//   4. Run the work.  Whatever it built is owned by RAII holders on its own
//      stack, so by the time an exception reaches the handler below every
//      block is released and every file closed.
//   5. Only then store the exception's code.
//
// No exception ever leaves run_export: VelmException gives its own code,
// std::bad_alloc gives 1, anything else the internal-error code.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "base/codes.h"
#include "base/velm_exception.h"

namespace zarvo {

// Handed to the work so that it can record a code and carry on (a read
// error in a file loop stores 2 and the call finishes its work).
class CallStatus {
 public:
  explicit CallStatus(int* error) noexcept : error_(error) {}
  void report(int code) noexcept { *error_ = code; }

 private:
  int* error_;
};

enum class Reporting {
  store,  // store 0 on entry and the code of any failure
  keep,   // store argument failures only (CodificarBuffer, DecodificarBuffer)
};

template <Reporting mode = Reporting::store, typename Result, typename Checks, typename Work>
Result run_export(int* error, Result failed, Checks&& arguments_ok, Work&& work) noexcept {
  if (error == nullptr) return failed;
  if constexpr (mode == Reporting::store) *error = code::ok;
  if (!arguments_ok()) {
    *error = code::argument;
    return failed;
  }
  int raised;
  try {
    CallStatus status(error);
    return std::forward<Work>(work)(status);
  } catch (const VelmException& e) {
    raised = e.Codigo();
  } catch (const std::bad_alloc&) {
    raised = code::alloc;
  } catch (...) {
    raised = code::internal;
  }
  if constexpr (mode == Reporting::store) *error = raised;
  return failed;
}

// The same for exports that return nothing.
template <Reporting mode = Reporting::store, typename Checks, typename Work>
void run_export(int* error, Checks&& arguments_ok, Work&& work) noexcept {
  run_export<mode>(error, 0, std::forward<Checks>(arguments_ok), [&](CallStatus& status) {
    std::forward<Work>(work)(status);
    return 0;
  });
}

}  // namespace zarvo
